/*
 * Keeps the remote-setup toggle's check, icon and enabled state in step with the remote-setup
 * window, which it opens and closes only through the Window callbacks. A click on the toggle uses
 * the site of the wall's selected plane. The menu path unarchives the tree row's connection target
 * and opens the window with the main window as sender. Either way, the toggle ends checked only
 * when the window opened.
 */
#include "ViewControllers/MainWindow/RemoteSetupToggle.h"

#include <QAbstractButton>

#include "Foundation/Assert.h"
#include "Foundation/Log.h"
#include "Resources/Resources.h"
#include "ViewControllers/SiteTree/ChildNode.h"
#include "ViewControllers/SiteTree/SiteTreeViewController.h"
#include "ViewControllers/Store/ConnectionTargetArchive.h"
#include "ViewControllers/Store/SiteInfo.h"
#include "ViewControllers/Wall/VideoViewController.h"
#include "ViewControllers/Wall/WallControllerPorts.h"

namespace zelvo {

RemoteSetupToggle::RemoteSetupToggle(QAbstractButton& button, VideoViewController& wall, SiteTreeViewController& tree,
                                     WallMainWindowPort& mainWindow, QObject& sender, Window window)
    : button_(button), wall_(wall), tree_(tree), mainWindow_(mainWindow), sender_(sender), window_(std::move(window)) {}

void RemoteSetupToggle::showState(bool open) {
  button_.setIcon(
      iconResource(open ? QStringLiteral("toolbar_setup_clicked") : QStringLiteral("toolbar_setup_normal")));
}

void RemoteSetupToggle::connectSetup() {
  if (!button_.isChecked()) {
    if (window_.close) window_.close();
    showState(false);
    return;
  }
  const std::shared_ptr<SiteInfo> site = wall_.siteInfoForSelectedPlane();
  // No site, no show callback, or a show that did not open all fall through to the reset below.
  if (site && window_.show && window_.show(&button_, site)) {
    showState(true);
    return;
  }
  // Nothing opened: the toggle must not say it did.
  button_.setChecked(false);
  showState(false);
  updateButtonState();
}

void RemoteSetupToggle::connectSetupFromMenu() {
  const std::shared_ptr<ChildNode> node = tree_.selectedNode();
  SiteTreeCore& tree = tree_.core();
  if (!node || !tree.hasConnectionTarget(*node)) return;
  if (tree.nodeType(node.get()) == SectionFavorite) return;
  // A node with index 0 is used as the site itself; any other node is replaced by its parent.
  const std::shared_ptr<BaseNode> site = node->index() == 0 ? std::static_pointer_cast<BaseNode>(node) : node->parent();
  if (!site || site->data().isEmpty()) return;
  connectSetupFromConnectionTarget(site->data());
}

void RemoteSetupToggle::connectSetupFromConnectionTarget(const QByteArray& data) {
  const std::shared_ptr<ConnectionTarget> target = unarchiveConnectionTarget(data);
  if (!target) {
    zelvoLog("RemoteSetupToggle: no connection target to set up");
    return;
  }
  const struct { int type; } connectionTarget{target->type()};
  ZELVO_PRECONDITION(connectionTarget.type != ConnectionTargetTypeFavorite);
  // What the store holds now, not the row's copy.
  const std::shared_ptr<SiteInfo> site = mainWindow_.siteInfoForConnection(std::dynamic_pointer_cast<SiteInfo>(target));
  // Stops quietly when the store has no such site or the login request fails.
  if (!site || !mainWindow_.requestLoginInfoForSiteInfo(site)) return;
  if (!window_.show || !window_.show(&sender_, site)) return;
  // The toggle may be disabled because the selected plane has no client, so it is enabled first.
  button_.setEnabled(true);
  button_.setChecked(true);
  showState(true);
}

void RemoteSetupToggle::remoteSetupWindowWillClose() {
  button_.setChecked(false);
  showState(false);
  updateButtonState();
}

void RemoteSetupToggle::updateButtonState() {
  // While checked, the toggle keeps its state so it can always be turned off. Callers therefore
  // uncheck it before they call this.
  if (button_.isChecked()) return;
  button_.setEnabled(wall_.networkClientForSelectedPlane() != nullptr);
}

}  // namespace zelvo
