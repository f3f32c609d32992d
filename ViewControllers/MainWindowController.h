#pragma once
// The main window: the site tree on the left, the video wall in the middle, the site panel
// on the right, a toolbar with connection, layout, information and volume items, and the
// menus. Makes the child controllers and wires them, the interface, the wall and the
// recorder clients together, asks for login details, and asks the questions of the address
// book (AddressBook). The jobs of their own are in classes of their own: the layout menu
// and the wall's sequence (LayoutMenuController, WallSequencer), the volume
// (VolumeControl), the remote-setup toggle (RemoteSetupToggle), the address book's actions
// with their undo (AddressBookActions), the tree that follows the book
// (SiteTreeBookListener), and the site panel's colour controls (ColorControls), whose
// change the window hands to the wall.
//
// Made at launch with its child controllers; its form loads at showWindow(), after the
// store was given, because loading fills the tree from the store. The form makes the
// wall, the split view, the site tree and the site panel. Without a store the
// store's actions are disabled. Main thread only.

#include <QMainWindow>
#include <QPointer>
#include <QRectF>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ViewControllers/MainWindow/ToolbarInfoViewController.h"
#include "ViewControllers/SitePanel/SitePanelController.h"
#include "ViewControllers/Store/AddressBook.h"
#include "ViewControllers/Store/StoreErrorPresenter.h"
#include "ViewControllers/Wall/VideoViewController.h"
#include "ViewControllers/Wall/VideoViewScreen.h"
#include "ViewControllers/Wall/WallControllerPorts.h"

class QAbstractButton;
class QAction;

namespace Ui {
class MainWindowController;
}

namespace zelvo {

class AddressBookActions;
class ChildNode;
class DVRInfoView;
class LayoutMenuController;
class LogViewController;
class RemoteSetupToggle;
class RemoteSetupWindowController;
class PanelWallAdapter;
class Favorite;
class LoginWindowController;
class MainWindowPanes;
class MainWindowController;
class ManagedObject;
class ManagedObjectContext;
class ManagedObjectModel;
class Site;
class SiteSetupDialog;
class ServiceDiscoveryBackend;
class SiteTreeBookListener;
class SiteTreeViewController;
class ThreePaneSplitView;
class TimerFactory;
class VideoView;
class VolumeControl;
class WallPagesPort;
struct StoreError;

// The pieces the main window drives but does not make itself: the site panel, the toolbar
// information strip and the remote-setup window, and the process-wide services. Each may be
// missing; what needs it then does nothing.
struct MainWindowComponents {
  // The wall's connections, decoders, sound and timers; left empty, the process's.
  VideoViewController::Collaborators wall{};
  VideoViewScreenFactory screenFactory = makeKitVideoViewScreen;
  // The timers of the wall's sequence; null: Qt's on the main thread.
  TimerFactory* sequenceTimers = nullptr;
  // The discovery backend of the site tree; null: the Avahi daemon.
  std::function<std::unique_ptr<ServiceDiscoveryBackend>()> discoveryBackend;
  // The audio gain (0 to 1) of the shared player.
  std::function<float()> gain;
  std::function<void(float)> adjustGain;

  // The preference values; their changes come through the preference slots below.
  WallPreferencesPort* preferences = nullptr;

  // Told as well when the site panel shows a page (2: the log) and when the toolbar strip
  // is reset (tests).
  std::function<void(int page)> selectSitePanel;
  std::function<void()> resetToolbarInfo;
  // The remote-setup window: shows it connected to the site (false when it did not open)
  // and closes it; by default the window controller's own. The window reports its closing
  // to the toolbar's toggle (remoteSetupWindowWillClose()).
  std::function<bool(QObject* sender, const std::shared_ptr<SiteInfo>& site)> showRemoteSetup;
  std::function<void()> closeRemoteSetup;

  // Store errors (a failed save, a failed fetch); the default is a message box.
  std::function<void(const StoreError&)> presentError;
  // The remove question; true for "YES". The default is a window-modal alert.
  std::function<bool(QWidget* window)> confirmRemove;
};

class MainWindowController : public QMainWindow, public WallMainWindowPort, public ToolbarInfoViewDelegate {
  Q_OBJECT

 public:
  explicit MainWindowController(MainWindowComponents components = {}, QWidget* parent = nullptr);
  ~MainWindowController() override;

  // The store, given by the application delegate before showWindow.
  void setManagedObjectContext(std::shared_ptr<ManagedObjectContext> context);
  void setManagedObjectModel(std::shared_ptr<const ManagedObjectModel> model);
  const std::shared_ptr<ManagedObjectContext>& managedObjectContext() const { return context_; }
  AddressBook& addressBook() const { return *addressBook_; }
  // Add Site, Edit Site, Remove Site, Add Favorite and a favourite's rename, with the undo
  // stack that takes them back (the application gives the store's).
  AddressBookActions& addressBookActions() const { return *addressBookActions_; }

  // Loads the form (once) and shows the window.
  void showWindow();

  // What the application asks before it quits: true when it may end now. Also run when the
  // window is closed; a refusal keeps the window open.
  void setTerminationCheck(std::function<bool()> check) { terminationCheck_ = std::move(check); }
  // An open rename in the tree ends and is committed (the editor's text is taken as it
  // stands, so this cannot fail).
  void commitEditing();
  // Closes the window once the application has decided to quit (no second question).
  void closeWithoutCheck();

  // WallMainWindowPort.
  bool requestLoginInfoForSiteInfo(const std::shared_ptr<SiteInfo>& site) override;
  void updateSiteFromSiteInfo(const std::shared_ptr<SiteInfo>& site, const CameraInfoArray& cameras) override;
  void camerasReported(const std::shared_ptr<SiteInfo>& site, const CameraInfoArray& cameras) override {
    updateSiteFromSiteInfo(site, cameras);
  }
  std::shared_ptr<SiteInfo> siteInfoForConnection(const std::shared_ptr<SiteInfo>& target) override;
  bool isLoginRequiredForSiteInfo(const SiteInfo& site) const;
  // Removed sites that no undo can reach and no favourite names leave the store with
  // their passwords: at start, and at quit (the undo history goes first).
  void purgeRemovedSites();

  // Children and outlets: the dialogs and sheets from the window's making, the rest (the
  // site tree and the site panel among them, which the form makes) once it has loaded.
  SiteTreeViewController* siteTreeViewController() const { return siteTreeViewController_; }
  LoginWindowController* loginWindowController() const { return loginWindow_; }
  SiteSetupDialog* siteSetupDialog() const { return siteSetupDialog_; }
  RemoteSetupWindowController* remoteSetupWindow() const { return remoteSetupWindow_.get(); }
  // Gives another window of the program the Quit command with its shortcut (once the
  // window has loaded), so Ctrl+Q quits from there as from this window's menu.
  void carryQuit(QWidget* window) const;
  ToolbarInfoViewController* toolbarInfoViewController() const { return toolbarInfoViewController_; }
  LogViewController* logViewController() const { return logViewController_; }
  DVRInfoView* dvrInfoView() const { return dvrInfoView_; }
  VideoView* videoView() const { return videoView_; }
  VideoViewController* videoViewController() const { return videoViewController_.get(); }
  MainWindowPanes* panes() const { return panes_.get(); }
  ThreePaneSplitView* splitView() const { return splitView_; }
  Ui::MainWindowController* ui() const { return ui_.get(); }
  // The layout menu, the page segments and the sequence; null before the form has loaded.
  LayoutMenuController* layoutMenu() const { return layoutMenu_.get(); }
  // The toolbar's remote-setup toggle; null before the form has loaded.
  RemoteSetupToggle* remoteSetupToggle() const { return remoteSetupToggle_.get(); }
  // The toolbar's volume; null before the form has loaded.
  VolumeControl* volumeControl() const { return volumeControl_; }

  // Store operations.
  // Delete: the wall's selected plane when the wall has the focus, else Remove Site.
  void performDelete();
  bool hasSameSiteName(const QString& name, const QUrl& objectID) const;
  void saveAction();

  // Window actions.
  void connectSelected();
  void disconnectAll();
  // The site panel's colour controls show the selected plane's colours, or nothing when
  // it has no client.
  void updateColorControls();
  void toolbarInfoViewWarningClicked() override;
  void copy();

  // Pane operations.
  void collapseSplitSiteTree();
  void expandSplitSiteTree();
  void collapseSplitSitePanel();
  void expandSplitSitePanel();

  // Whether the menu item or toolbar action may run now (the menus' validation).
  bool validateAction(const QAction* action) const;
  // The wall can be stored as a favourite, as the star shows: some plane is bound.
  bool canAddFavorite() const;

  // Every action's enabled state from the current selection, plane and clients.
  void validateActions();

  // The preferences changed (the application connects the preferences window): the
  // running sequence takes the new interval; the wall reads the reconnection and the
  // aspect ratio again.
  void sequenceIntervalChanged(int seconds);
  void autoReconnectPreferenceChanged();
  void keepAspectRatioPreferenceChanged();

 signals:
  // The menus' Preferences and Quit: the application's to handle.
  void preferencesRequested();
  void quitRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void awakeFromNib();
  // Each action's enabled state, computed from the tree's selection, the wall and its focus.
  std::vector<std::pair<QAction*, bool>> actionStates() const;
  void setUpCustomViews();
  void wireActions();
  void registerObserver();
  void settingToolbarItem();
  void siteSelectionChanged();
  void videoViewSelectedPlaneChanged();
  void videoViewLayoutChanged();
  void videoViewControllerSelectedNetworkClientStateChanged(VideoViewControllerNetworkClientState state);
  void videoViewControllerPlaneBound();
  void videoViewControllerPlaneUnbound();

  // Store steps.
  bool hasStore() const { return addressBook_->hasStore(); }

  // Every holder of a site's facts hears its change, in this order: the wall (whose
  // records the others read), the strip, the panel, the tree.
  void observeAddressBook();

  std::shared_ptr<ChildNode> selectedNode() const;
  // The lasting notice above the tree while changes are not being saved.
  void showStoreNotice(const std::optional<StoreError>& failing);

  MainWindowComponents components_;
  std::shared_ptr<ManagedObjectContext> context_;
  std::shared_ptr<const ManagedObjectModel> model_;
  // Before the address book, which reports to them: the tree's listener once the form
  // has loaded.
  std::unique_ptr<StoreErrorPresenter> storeErrors_;
  std::unique_ptr<SiteTreeBookListener> treeListener_;
  std::unique_ptr<AddressBook> addressBook_;
  // Gone before the book it acts on.
  std::unique_ptr<AddressBookActions> addressBookActions_;
  std::unique_ptr<Ui::MainWindowController> ui_;

  // Child controllers, made with the window controller (Qt children of it), but for the
  // site tree and the site panel, which the form makes.
  SiteTreeViewController* siteTreeViewController_ = nullptr;
  LoginWindowController* loginWindow_ = nullptr;
  SiteSetupDialog* siteSetupDialog_ = nullptr;
  std::unique_ptr<RemoteSetupWindowController> remoteSetupWindow_;
  ToolbarInfoViewController* toolbarInfoViewController_ = nullptr;
  SitePanelController* sitePanelController_ = nullptr;
  LogViewController* logViewController_ = nullptr;
  DVRInfoView* dvrInfoView_ = nullptr;
  std::unique_ptr<PanelWallAdapter> panelWall_;

  VideoView* videoView_ = nullptr;
  std::unique_ptr<VideoViewController> videoViewController_;
  ThreePaneSplitView* splitView_ = nullptr;
  std::unique_ptr<MainWindowPanes> panes_;
  QRectF leftViewFrame_;
  QRectF rightViewFrame_;
  // The wall's pages as the layout menu turns them, then the menu, which goes first.
  std::unique_ptr<WallPagesPort> wallPages_;
  std::unique_ptr<LayoutMenuController> layoutMenu_;
  std::unique_ptr<RemoteSetupToggle> remoteSetupToggle_;
  VolumeControl* volumeControl_ = nullptr;
  QWidget* toolbarInfoView_ = nullptr;
  std::vector<QMetaObject::Connection> viewConnections_;
  std::function<bool()> terminationCheck_;
  bool loaded_ = false;
  bool closing_ = false;
};

}  // namespace zelvo
