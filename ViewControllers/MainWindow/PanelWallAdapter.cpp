/*
 * Puts the wall controller behind the port that the site panel and the toolbar strip use. Every
 * query and command about the selected plane goes straight to the controller, and the controller's
 * state-change signal is relayed as the port's own signal.
 */
#include "ViewControllers/MainWindow/PanelWallAdapter.h"

#include "ViewControllers/SitePanel/LiveClientPanelAdapter.h"
#include "ViewControllers/Wall/VideoViewController.h"

namespace zelvo {

PanelWallAdapter::PanelWallAdapter(VideoViewController& controller) : controller_(controller) {
  // This connects signal to signal: each emission by the controller re-emits the port's signal
  // from this object.
  connect(&controller, &VideoViewController::selectedNetworkClientStateChanged, this,
          &PanelWallPort::selectedNetworkClientStateChanged);
}

VideoViewSignals& PanelWallAdapter::viewSignals() const { return controller_.videoView().viewSignals(); }

// Each call wraps the plane's client in a new panel adapter. It returns null when there is no
// plane client or the client is not a LiveClient.
std::shared_ptr<PanelClientPort> PanelWallAdapter::networkClientForSelectedPlane() const {
  const std::shared_ptr<LiveClientPort> port = controller_.networkClientForSelectedPlane();
  if (!port) return nullptr;
  const std::shared_ptr<LiveClient> client = std::dynamic_pointer_cast<LiveClient>(port->networkClient());
  // A plane's client always has its connection; a stand-in without one shows nothing.
  if (!client) return nullptr;
  return std::make_shared<LiveClientPanelAdapter>(client);
}

std::shared_ptr<SiteInfo> PanelWallAdapter::siteInfoForSelectedPlane() const {
  return controller_.siteInfoForSelectedPlane();
}

int64_t PanelWallAdapter::cameraForSelectedPlane() const { return controller_.cameraForSelectedPlane(); }

std::vector<std::shared_ptr<SiteInfo>> PanelWallAdapter::allSiteInfosForSelectedPlane() const {
  return controller_.allSiteInfosForSelectedPlane();
}

void PanelWallAdapter::closeSelectedPlane() { controller_.closeSelectedPlane(); }
void PanelWallAdapter::reconnectSelectedPlane() { controller_.reconnectSelectedPlane(); }

std::optional<std::string> PanelWallAdapter::loginRefusalForSelectedPlane() const {
  return controller_.loginRefusalForSelectedPlane();
}

std::optional<std::string> PanelWallAdapter::disconnectionForSelectedPlane() const {
  return controller_.disconnectionForSelectedPlane();
}

}  // namespace zelvo
