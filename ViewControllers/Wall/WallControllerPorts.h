#pragma once
// What the wall's controller asks of the main window and of the preferences; both
// are wired by the main window once it exists. Main thread only.

#include <QString>
#include <QVariant>
#include <memory>

#include "Network/Live/LiveClient.h"
#include "ViewControllers/Wall/WallPreferencesPort.h"

namespace zelvo {

class SiteInfo;

class WallMainWindowPort {
 public:
  virtual ~WallMainWindowPort() = default;
  // Whether to go on connecting the site; may ask the operator for login details
  // (and so run a modal dialog) and change the record.
  virtual bool requestLoginInfoForSiteInfo(const std::shared_ptr<SiteInfo>& site) = 0;
  // The stored site follows the record and the recorder's camera list.
  virtual void updateSiteFromSiteInfo(const std::shared_ptr<SiteInfo>& site, const CameraInfoArray& cameras) = 0;
  // A client on the wall announced its camera list: one of the sites it serves, with the
  // camera count its recorder gave, and the list. A window that keeps the sites makes the
  // stored site follow it (as updateSiteFromSiteInfo); by default nothing follows.
  virtual void camerasReported(const std::shared_ptr<SiteInfo>& site, const CameraInfoArray& cameras) {
    (void)site;
    (void)cameras;
  }
  // What a dropped or connected target is connected with: for a site of the address book
  // a fresh record of what the store holds now (with the target's camera index), so that
  // no copy the target carried can send the wall to another recorder; the target itself
  // when it names no stored site; null when its site was removed.
  virtual std::shared_ptr<SiteInfo> siteInfoForConnection(const std::shared_ptr<SiteInfo>& target) { return target; }
};

}  // namespace zelvo
