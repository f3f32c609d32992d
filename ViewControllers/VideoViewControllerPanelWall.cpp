/*
 * Adapts the wall's VideoViewController to the site panel's PanelWallPort. Every query and command
 * about the selected plane is forwarded to the controller. The controller's client-state signal is
 * relayed as the port's own signal. The selected plane's live client is rewrapped as a panel
 * client. The controller is held by reference, so it must outlive this adapter.
 */
#include "ViewControllers/VideoViewControllerPanelWall.h"

#include "ViewControllers/SitePanel/LiveClientPanelPort.h"
#include "ViewControllers/Wall/VideoViewController.h"

namespace zelvo {

VideoViewControllerPanelWall::VideoViewControllerPanelWall(VideoViewController& controller) : controller_(controller) {
  // Relayed signal to signal, so panel code connects to this object and never to the controller
  // itself.
  connect(&controller, &VideoViewController::selectedNetworkClientStateChanged, this,
          &PanelWallPort::selectedNetworkClientStateChanged);
}

VideoViewSignals& VideoViewControllerPanelWall::viewSignals() const { return controller_.videoView().viewSignals(); }

std::shared_ptr<PanelClientPort> VideoViewControllerPanelWall::networkClientForSelectedPlane() const {
  const std::shared_ptr<LiveClientPort> port = controller_.networkClientForSelectedPlane();
  if (!port) return nullptr;
  // A connection that is not a LiveClient is treated as no client at all.
  const std::shared_ptr<LiveClient> client = std::dynamic_pointer_cast<LiveClient>(port->networkClient());
  // A plane's client always has its connection; a stand-in without one shows nothing.
  if (!client) return nullptr;
  // A new adapter is made on each call, so two calls about the same client return different
  // pointers.
  return std::make_shared<LiveClientPanelPort>(client);
}

std::shared_ptr<SiteInfo> VideoViewControllerPanelWall::siteInfoForSelectedPlane() const {
  return controller_.siteInfoForSelectedPlane();
}

int64_t VideoViewControllerPanelWall::cameraForSelectedPlane() const { return controller_.cameraForSelectedPlane(); }

std::vector<std::shared_ptr<SiteInfo>> VideoViewControllerPanelWall::allSiteInfosForSelectedPlane() const {
  return controller_.allSiteInfosForSelectedPlane();
}

void VideoViewControllerPanelWall::closeSelectedPlane() { controller_.closeSelectedPlane(); }
void VideoViewControllerPanelWall::reconnectSelectedPlane() { controller_.reconnectSelectedPlane(); }

std::optional<std::string> VideoViewControllerPanelWall::loginRefusalForSelectedPlane() const {
  return controller_.loginRefusalForSelectedPlane();
}

std::optional<std::string> VideoViewControllerPanelWall::timeOutForSelectedPlane() const {
  return controller_.timeOutForSelectedPlane();
}

}  // namespace zelvo
