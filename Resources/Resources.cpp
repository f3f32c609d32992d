#include "Resources/Resources.h"

#include <QPixmap>
#include <mutex>

// A resource file in a static library is linked only when something names it: this does.
static void initResources() { Q_INIT_RESOURCE(Resources); }

namespace zelvo {

void registerResources() {
  static std::once_flag registered;
  std::call_once(registered, initResources);
}

QImage imageResource(const QString& name, const QString& type) {
  registerResources();
  return QImage(QStringLiteral(":/images/%1.%2").arg(name, type));
}

QIcon iconResource(const QString& name) {
  QIcon icon;
  const QImage normal = imageResource(name, QStringLiteral("png"));
  if (!normal.isNull()) icon.addPixmap(QPixmap::fromImage(normal));
  const QImage doubled = imageResource(name + QStringLiteral("@2x"), QStringLiteral("png"));
  if (!doubled.isNull()) {
    QPixmap pixmap = QPixmap::fromImage(doubled);
    pixmap.setDevicePixelRatio(2.0);
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace zelvo
