/*
 * Builds the connection target for a site. The constructor seeds default titles CAM1 to CAM16, and
 * makeSiteInfo copies a stored site row's fields, then lays its camera titles over those defaults
 * in a shared map keyed by the decimal camera number. Two helpers pick SiteInfo pointers out of
 * std::any attachments.
 */
#include "ViewControllers/Store/SiteInfo.h"

#include "ViewControllers/Store/SiteRow.h"

namespace zelvo {

namespace {
constexpr int DefaultTitleCount = 16;
}

SiteInfo::SiteInfo() : ConnectionTarget(ConnectionTargetTypeSite), camTitles_(std::make_shared<CameraTitleMap>()) {
  // Keys are decimal strings, so camera 3 maps "3" to "CAM3"; cameraTitleAtIndex looks titles up
  // in the same form.
  for (int n = 1; n <= DefaultTitleCount; ++n) camTitles_->insert(QString::number(n), QStringLiteral("CAM%1").arg(n));
}

std::shared_ptr<SiteInfo> SiteInfo::makeSiteInfo(const SiteRow& site) {
  auto info = create();
  info->setSiteID(site.objectURI());
  info->setName(site.name());
  info->setAddress(site.address());
  info->setPort(site.port());
  info->setUser(site.user());
  info->setPassword(site.password());
  info->setAutoLogin(site.autoLogin());
  info->setIndex(site.index());
  info->setSensorCount(site.sensorCount());
  info->setAlarmCount(site.alarmCount());
  info->setCameraCount(site.cameraCount());
  info->setAutoDetect(site.autoDetect());
  info->setDvrInfo(site.dvrInfo());
  info->setAudioCount(site.audioCount());
  // Only numbered cameras replace a default, and a camera 20 adds a key beyond the sixteen.
  info->setCameraTitles(site.cameraRows());
  return info;
}

QStringList SiteInfo::mutableKeys() const {
  static const QStringList keys{
      QStringLiteral("siteID"),     QStringLiteral("name"),        QStringLiteral("address"),
      QStringLiteral("port"),       QStringLiteral("autoLogin"),   QStringLiteral("user"),
      QStringLiteral("password"),   QStringLiteral("index"),       QStringLiteral("sensorCount"),
      QStringLiteral("alarmCount"), QStringLiteral("cameraCount"), QStringLiteral("autoDetect"),
      QStringLiteral("dvrInfo"),    QStringLiteral("versionInfo"), QStringLiteral("audioCount"),
      QStringLiteral("camTitles")};
  return keys;
}

void SiteInfo::setCameraTitles(const std::vector<std::shared_ptr<SiteCameraRow>>& cameras) {
  for (const auto& camera : cameras) {
    if (!camera) continue;
    auto index = camera->cameraIndex();
    // A row without a number has no key to go under; an empty title stays empty.
    if (!index) continue;
    // Recreated when the shared pointer is empty, so the insert never dereferences null.
    if (!camTitles_) camTitles_ = std::make_shared<CameraTitleMap>();
    camTitles_->insert(QString::number(*index), camera->title().value_or(QString()));
  }
}

QString SiteInfo::cameraTitleAtIndex(qint64 n) const {
  if (!camTitles_) return QString();
  return camTitles_->value(QString::number(n));
}

std::vector<std::shared_ptr<SiteInfo>> attachedSites(const std::vector<std::any>& attachments) {
  std::vector<std::shared_ptr<SiteInfo>> sites;
  for (const std::any& attachment : attachments)
    if (const auto* site = std::any_cast<std::shared_ptr<SiteInfo>>(&attachment); site && *site) sites.push_back(*site);
  return sites;
}

std::shared_ptr<SiteInfo> lastAttachedSite(const std::vector<std::any>& attachments) {
  if (attachments.empty()) return nullptr;
  // Only the last attachment is looked at, so the result is null when it is not a SiteInfo, even
  // if an earlier one is.
  const auto* site = std::any_cast<std::shared_ptr<SiteInfo>>(&attachments.back());
  return site ? *site : nullptr;
}

}  // namespace zelvo
