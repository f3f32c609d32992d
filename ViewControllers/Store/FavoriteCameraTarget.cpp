/*
 * The archive keys of a favourite camera record, built once and shared by every call.
 */
#include "ViewControllers/Store/FavoriteCameraTarget.h"

namespace zelvo {

QStringList FavoriteCameraTarget::mutableKeys() {
  static const QStringList keys{QStringLiteral("camera"), QStringLiteral("siteInfo")};
  return keys;
}

}  // namespace zelvo
