/*
 * The archive keys of a favourite record, built once, in the same order as encodeFavorite writes
 * them.
 */
#include "ViewControllers/Store/FavoriteTarget.h"

namespace zelvo {

QStringList FavoriteTarget::mutableKeys() const {
  static const QStringList keys{QStringLiteral("name"), QStringLiteral("favoriteID"),
                                QStringLiteral("favoriteCameras")};
  return keys;
}

}  // namespace zelvo
