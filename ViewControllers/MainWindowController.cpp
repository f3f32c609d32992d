/*
 * Builds and runs the main window. The constructor fills in default gain, error, confirmation and
 * remote-setup hooks for any the caller left empty, and makes the child controllers. The form,
 * custom views and wiring wait for the first showWindow(), which runs setUpCustomViews() and then
 * awakeFromNib(). setManagedObjectContext() replaces the address book, which is observed again
 * once the window is loaded, and store failures reach a dialog and the tree's notice through
 * StoreErrorPresenter. Menu actions, toolbar buttons and the tree's context menu all check
 * validateAction() against the enable table from actionStates(), and validateActions() applies
 * that same table to the widgets.
 */
#include "ViewControllers/MainWindowController.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <algorithm>

#include "Decoder/AudioPlayer.h"
#include "Foundation/Assert.h"
#include "Foundation/Log.h"
#include "Resources/Resources.h"
#include "ViewControllers/Dialogs/LoginWindowController.h"
#include "ViewControllers/Dialogs/PreferenceController.h"
#include "ViewControllers/Dialogs/SiteSetupDialog.h"
#include "ViewControllers/MainWindow/AddressBookActions.h"
#include "ViewControllers/MainWindow/LayoutMenuController.h"
#include "ViewControllers/MainWindow/MainWindowPanes.h"
#include "ViewControllers/MainWindow/PanelWallAdapter.h"
#include "ViewControllers/MainWindow/RemoteSetupToggle.h"
#include "ViewControllers/MainWindow/ThreePaneSplitView.h"
#include "ViewControllers/MainWindow/VolumeControl.h"
#include "ViewControllers/RemoteSetup/RemoteSetupWindowController.h"
#include "ViewControllers/SitePanel/ColorControls.h"
#include "ViewControllers/SitePanel/DVRInfoView.h"
#include "ViewControllers/SitePanel/LogViewController.h"
#include "ViewControllers/SitePanel/PTZPresetLabelWindow.h"
#include "ViewControllers/SiteTree/ChildNode.h"
#include "ViewControllers/SiteTree/SiteTreeBookListener.h"
#include "ViewControllers/SiteTree/SiteTreeViewController.h"
#include "ViewControllers/Store/ConnectionTargetArchive.h"
#include "ViewControllers/Store/Favorite.h"
#include "ViewControllers/Store/FavoriteCamera.h"
#include "ViewControllers/Store/FavoriteCameraTarget.h"
#include "ViewControllers/Store/FavoriteTarget.h"
#include "ViewControllers/Store/ManagedObjectContext.h"
#include "ViewControllers/Store/Site.h"
#include "ViewControllers/Store/SiteCamera.h"
#include "ViewControllers/Store/SiteInfo.h"
#include "ViewControllers/Store/StoreError.h"
#include "ViewControllers/Wall/VideoView.h"
#include "ui_MainWindowController.h"

namespace zelvo {

namespace {

// The window is at least this wide, so that the wall's divider (at most 566 from the right
// edge) always stays right of the tree's (at most 333).
constexpr int kMinimumWindowWidth = 900;

// An unset flag counts as no.
bool isYes(const std::optional<bool>& flag) { return flag.value_or(false); }

// A form's place taken by a widget made elsewhere: same name, frame, and place in its
// parent's layout.
void replaceWidget(QWidget* placeholder, QWidget* widget) {
  // Read before anything changes, because the placeholder is deleted at the end.
  QWidget* parent = placeholder->parentWidget();
  const bool hidden = placeholder->isHidden();
  widget->setObjectName(placeholder->objectName());
  // Reparenting hides the widget, so the visibility copied from the placeholder is restored at the
  // end.
  widget->setParent(parent);
  widget->setGeometry(placeholder->geometry());
  widget->setSizePolicy(placeholder->sizePolicy());
  // Only a placeholder that sits in its parent's layout is swapped there. The returned layout item
  // is deleted, and the placeholder itself is deleted below.
  if (parent && parent->layout() && parent->layout()->indexOf(placeholder) >= 0)
    delete parent->layout()->replaceWidget(placeholder, widget);
  widget->setVisible(!hidden);
  delete placeholder;
}

// The wall's pages as the layout menu turns them.
class VideoViewPaging : public WallPagesPort {
 public:
  // Holds the view by reference, so the view must outlive this paging object.
  explicit VideoViewPaging(VideoView& view) : view_(view) {}
  VideoViewLayout layout() const override { return view_.layout(); }
  void setLayout(VideoViewLayout layout) override { view_.setLayout(layout); }
  bool canChangeToPreviousLayout() const override { return view_.canChangeToPreviousLayout(); }
  bool canChangeToNextLayout() const override { return view_.canChangeToNextLayout(); }
  void changeToPreviousLayout() override { view_.changeToPreviousLayout(); }
  void changeToNextLayout() override { view_.changeToNextLayout(); }
  void turnToNextBoundPage() override { view_.changeToNextLayoutWithRotation(true, true); }

 private:
  VideoView& view_;
};

}  // namespace

MainWindowController::MainWindowController(MainWindowComponents components, QWidget* parent)
    : QMainWindow(parent), components_(std::move(components)) {
  setObjectName(QStringLiteral("MainWindowController"));
  // Default hooks act on the shared audio player; a supplied hook takes its place.
  if (!components_.gain) components_.gain = [] { return AudioPlayer::sharedPlayer().gain(); };
  if (!components_.adjustGain)
    components_.adjustGain = [](float gain) { AudioPlayer::sharedPlayer().adjustGain(gain); };
  if (!components_.presentError) {
    // The box is parented to this window only while it is visible; otherwise it stands alone.
    // exec() blocks until it is dismissed.
    components_.presentError = [this](const StoreError& error) {
      QMessageBox box(QMessageBox::Critical, QStringLiteral("Zelvo"), error.description, QMessageBox::Ok,
                      isVisible() ? this : nullptr);
      box.setInformativeText(error.failureReason);
      box.setDetailedText(error.detail);
      box.setWindowModality(Qt::WindowModal);
      box.exec();
    };
  }
  if (!components_.confirmRemove) {
    // Only a click on YES gives true; NO, or any other way of closing the box, gives false.
    components_.confirmRemove = [](QWidget* window) {
      QMessageBox box(QMessageBox::Warning, QStringLiteral("Zelvo"), tr("Are you sure to remove?"),
                      QMessageBox::NoButton, window);
      QPushButton* yes = box.addButton(tr("YES"), QMessageBox::AcceptRole);
      box.addButton(tr("NO"), QMessageBox::RejectRole);
      box.setDefaultButton(yes);
      box.setWindowModality(Qt::WindowModal);
      box.exec();
      return box.clickedButton() == yes;
    };
  }

  // Made before setManagedObjectContext below, whose address book reports errors and saves through
  // it.
  storeErrors_ = std::make_unique<StoreErrorPresenter>(
      [this](const StoreError& error) { components_.presentError(error); },
      [this](const std::optional<StoreError>& failing) { showStoreNotice(failing); });

  // The child controllers, in the order the window needs them.
  loginWindow_ = new LoginWindowController(this);
  // The name check reads addressBook_ when the dialog runs, not when it is built.
  siteSetupDialog_ = new SiteSetupDialog(
      [this](const QString& name, const QUrl& objectID) { return hasSameSiteName(name, objectID); }, this);
  // The built-in remote setup window is made only when no show hook was supplied, and its close
  // hook is set with it.
  if (!components_.showRemoteSetup) {
    remoteSetupWindow_ = std::make_unique<RemoteSetupWindowController>();
    // Tells the toolbar toggle about the close only once setUpCustomViews has made the toggle.
    connect(remoteSetupWindow_.get(), &RemoteSetupWindowController::windowWillClose, this, [this] {
      if (remoteSetupToggle_) remoteSetupToggle_->remoteSetupWindowWillClose();
    });
    components_.showRemoteSetup = [this](QObject* sender, const std::shared_ptr<SiteInfo>& site) {
      remoteSetupWindow_->showWindow(sender, site);
      return true;
    };
    components_.closeRemoteSetup = [this] { remoteSetupWindow_->close(); };
  }
  // Made now but only awoken in awakeFromNib, once the wall adapter exists.
  toolbarInfoViewController_ = new ToolbarInfoViewController(this);
  toolbarInfoViewController_->setDelegate(this);
  logViewController_ = new LogViewController(this);
  // No address book, or an unknown site ID, gives no name.
  logViewController_->setSiteNameResolver([this](const QUrl& siteID) -> std::optional<QString> {
    const std::shared_ptr<SiteInfo> site = addressBook_ ? addressBook_->siteInfo(siteID) : nullptr;
    return site ? site->name() : std::nullopt;
  });
  // The actions get their address book in setManagedObjectContext.
  addressBookActions_ = std::make_unique<AddressBookActions>(*this, *siteSetupDialog_, components_.confirmRemove);
  // Gives an address book over no store, so addressBook_ is set from construction on.
  setManagedObjectContext(nullptr);
}

MainWindowController::~MainWindowController() {
  // Closing the window and deleting its children move the focus, which the application
  // announces and which ends the tree's editing of a favourite's name, while only the
  // QWidget part of this object is left: neither may reach us then.
  QObject::disconnect(qApp, nullptr, this, nullptr);
  // The steps act on this window's address book, and go with the actions.
  addressBookActions_->disconnect(this);
  // Every child object's connections to this window are cut, not only the ones listed above.
  for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
  // The view's signal object is cut by its saved connections.
  for (const QMetaObject::Connection& connection : viewConnections_) QObject::disconnect(connection);
  // The layout menu goes early, before the wall pages it turns.
  layoutMenu_.reset();
  if (remoteSetupWindow_) remoteSetupWindow_->disconnect(this);
  // The panes' animations and the wall's controller go before the widgets they use.
  panes_.reset();
  if (splitView_) splitView_->setDelegate(nullptr);
  // The wall's controller goes last of these, while the view it observes still exists.
  videoViewController_.reset();
}

// Each call replaces the address book, and the observers added to the old book go with it.
void MainWindowController::setManagedObjectContext(std::shared_ptr<ManagedObjectContext> context) {
  context_ = std::move(context);
  addressBook_ =
      std::make_unique<AddressBook>(context_, [this](const StoreError& error) { storeErrors_->present(error); });
  addressBook_->setSaveListener([this] { storeErrors_->saved(); });
  // Another store starts afresh; one that cannot keep changes said so when it opened.
  storeErrors_->saved();
  if (context_ && context_->persistentStoreCoordinator())
    if (std::optional<StoreError> notice = context_->persistentStoreCoordinator()->readOnlyNotice())
      storeErrors_->startFailing(*notice);
  // Before the window loads, treeListener_ is null; setUpCustomViews sets the listener again once
  // it exists.
  addressBook_->setListener(treeListener_.get());
  addressBookActions_->setAddressBook(*addressBook_);
  // Before loading, awakeFromNib adds the observers, so adding them here too would register them
  // twice.
  if (loaded_) observeAddressBook();
}

void MainWindowController::observeAddressBook() {
  // One observer per part that names sites: the wall, the toolbar strip, the site panel and the
  // tree. The wall and panel are checked for null; the strip and tree are not.
  addressBook_->addSiteObserver([this](const AddressBook::SiteChange& change) {
    if (videoViewController_) videoViewController_->siteChanged(change);
  });
  addressBook_->addSiteObserver(
      [this](const AddressBook::SiteChange& change) { toolbarInfoViewController_->siteChanged(change.siteID); });
  addressBook_->addSiteObserver([this](const AddressBook::SiteChange& change) {
    if (sitePanelController_) sitePanelController_->siteChanged(change.siteID);
  });
  addressBook_->addSiteObserver([this](const AddressBook::SiteChange& change) { treeListener_->siteChanged(change); });
}

void MainWindowController::purgeRemovedSites() {
  if (!hasStore()) return;
  // The steps would name rows that are gone.
  addressBookActions_->undoStack()->clear();
  // Logs only when something was actually purged.
  if (const int purged = addressBook_->purgeRemovedSites(); purged > 0)
    zelvoLog("MainWindowController: %d removed sites left the store", purged);
}

void MainWindowController::setManagedObjectModel(std::shared_ptr<const ManagedObjectModel> model) {
  model_ = std::move(model);
}

void MainWindowController::showWindow() {
  // The form is built only once; later calls just show and raise the window.
  if (!loaded_) {
    ui_ = std::make_unique<Ui::MainWindowController>();
    ui_->setupUi(this);
    // The frames the side panes restore to are the form's, before any layout moves them.
    leftViewFrame_ = QRectF(ui_->leftSideView->geometry());
    rightViewFrame_ = QRectF(ui_->rightSideView->geometry());
    // Keeps a larger minimum from the form, but never less than kMinimumWindowWidth.
    setMinimumWidth(std::max(minimumWidth(), kMinimumWindowWidth));
    setUpCustomViews();
    loaded_ = true;
    awakeFromNib();
  }
  show();
  raise();
  activateWindow();
}

void MainWindowController::setUpCustomViews() {
  // The form made them; what they need goes in before the window first shows (the wall
  // makes its screen when it is first painted).
  videoView_ = ui_->videoView;
  videoView_->setScreenFactory(components_.screenFactory);
  splitView_ = ui_->splitView;
  splitView_->setPanes(ui_->leftSideView, videoView_, ui_->rightSideView);
  siteTreeViewController_ = ui_->siteTreeView;
  // The listener drives the tree's core from address book changes and replaces the null listener
  // set earlier.
  treeListener_ = std::make_unique<SiteTreeBookListener>(siteTreeViewController_->core());
  addressBook_->setListener(treeListener_.get());
  // A notice raised before the tree existed was dropped by showStoreNotice, so it is shown now.
  showStoreNotice(storeErrors_->failing());
  // Without a discovery backend hook, discovery starts with nullptr.
  siteTreeViewController_->startDiscovery(components_.discoveryBackend ? components_.discoveryBackend() : nullptr);
  // The form makes the search field before the tree under it, but the window opens with the
  // keyboard on the tree's outline, and Tab goes from there to the field, then on to the wall
  // and the site panel: the outline leads the focus chain.
  setTabOrder(siteTreeViewController_->outlineView(), ui_->treeSearchField);

  // The site panel with its status page.
  sitePanelController_ = ui_->sitePanel;
  // The status page is optional; without it, dvrInfoView_ stays null and no alarm wiring is made.
  if (QWidget* page = sitePanelController_->dvrView()) {
    dvrInfoView_ = DVRInfoView::fillPlaceholder(page);
    connect(dvrInfoView_, &DVRInfoView::changeAlarmState, sitePanelController_, &SitePanelController::changeAlarmState);
  }

  // The wall's controller: it observes the view, which it needs awake before the
  // window controller observes it.
  VideoViewController::Collaborators wall = components_.wall;
  // The supplied collaborators are used only when all four are given; otherwise the shared set is
  // used.
  if (!wall.clients || !wall.decoders || !wall.audio || !wall.timers)
    wall = VideoViewController::Collaborators::shared();
  videoViewController_ = std::make_unique<VideoViewController>(*videoView_, wall);
  videoView_->setControllerQueries(videoViewController_.get());
  videoView_->setPreferences(components_.preferences);
  videoViewController_->setMainWindow(this);
  videoViewController_->setPreferences(components_.preferences);
  // The controller awakes last, after the view, the window and the preferences are in place.
  videoViewController_->awake();
  // The adapter gives the site panel and the toolbar strip one port over the wall's controller.
  panelWall_ = std::make_unique<PanelWallAdapter>(*videoViewController_);
  wallPages_ = std::make_unique<VideoViewPaging>(*videoView_);
  // Sequence rotation uses the supplied timers, or main-thread timers when none are given.
  layoutMenu_ = std::make_unique<LayoutMenuController>(
      LayoutMenuController::Outlets{ui_->layoutActionGroup, ui_->layoutPopupButton, ui_->previousLayoutSegment,
                                    ui_->nextLayoutSegment, ui_->sequenceButton},
      *wallPages_, components_.sequenceTimers ? *components_.sequenceTimers : mainThreadTimerFactory(),
      components_.preferences);

  remoteSetupToggle_ = std::make_unique<RemoteSetupToggle>(
      *ui_->remoteSetupButton, *videoViewController_, *siteTreeViewController_, *this, *this,
      RemoteSetupToggle::Window{components_.showRemoteSetup, components_.closeRemoteSetup});

  MainWindowPanes::Outlets outlets;
  outlets.splitView = splitView_;
  outlets.leftSideView = ui_->leftSideView;
  outlets.videoView = videoView_;
  outlets.rightSideView = ui_->rightSideView;
  outlets.treeSegment = ui_->treePaneSegment;
  outlets.panelSegment = ui_->panelPaneSegment;
  outlets.rightPanelSelector = sitePanelController_->panelSelector();
  outlets.panelMatrix = sitePanelController_->panelMatrix();
  // The PTZ pad is looked up each time the panes ask, not stored now.
  outlets.ptzCustomView = [panel = sitePanelController_] { return panel->ptzPad(); };
  outlets.window = this;
  panes_ = std::make_unique<MainWindowPanes>(outlets, leftViewFrame_, rightViewFrame_);
  // The split view reports its resizes to the panes controller.
  splitView_->setDelegate(panes_.get());
}

void MainWindowController::awakeFromNib() {
  // No undo of this run can reach a site removed in an earlier one.
  purgeRemovedSites();
  observeAddressBook();
  // The tree loads after the observers are in place, so changes from then on reach it.
  treeListener_->load(*addressBook_);
  siteTreeViewController_->expandNodeParents();
  registerObserver();
  settingToolbarItem();
  sitePanelController_->awake(*panelWall_, dvrInfoView_);
  // The strip awakes after the site panel, both over the same wall adapter.
  toolbarInfoViewController_->awake(*panelWall_);
  logViewController_->loadView(sitePanelController_->logView());
  addressBookActions_->setOutlets({siteTreeViewController_, ui_->treeSearchField, videoViewController_.get()});
  // The slider reads the gain once, here; only its later moves change the gain.
  volumeControl_ = new VolumeControl({ui_->volumeSlider, ui_->volumeMaximize, ui_->volumeMute}, components_.gain,
                                     components_.adjustGain, this);
  // Actions are wired before the first validation enables or disables them.
  wireActions();
  updateColorControls();
  videoViewLayoutChanged();
  validateActions();
}

void MainWindowController::registerObserver() {
  VideoViewSignals* view = &videoView_->viewSignals();
  // Saved so the destructor can cut exactly these two connections.
  viewConnections_ = {
      connect(view, &VideoViewSignals::selectedPlaneChanged, this,
              &MainWindowController::videoViewSelectedPlaneChanged),
      connect(view, &VideoViewSignals::layoutChanged, this, &MainWindowController::videoViewLayoutChanged),
  };
  VideoViewController* wall = videoViewController_.get();
  connect(wall, &VideoViewController::selectedNetworkClientStateChanged, this,
          &MainWindowController::videoViewControllerSelectedNetworkClientStateChanged);
  connect(wall, &VideoViewController::planeBound, this, &MainWindowController::videoViewControllerPlaneBound);
  connect(wall, &VideoViewController::planeUnbound, this, &MainWindowController::videoViewControllerPlaneUnbound);
  // The strip hears of the event log and of the panel's page through the window.
  connect(logViewController_, &LogViewController::logUpdated, toolbarInfoViewController_,
          &ToolbarInfoViewController::logRowAdded);
  connect(logViewController_, &LogViewController::logCleared, toolbarInfoViewController_,
          &ToolbarInfoViewController::reset);
  connect(sitePanelController_, &SitePanelController::panelSelected, toolbarInfoViewController_,
          &ToolbarInfoViewController::sitePanelSelected);
  connect(siteTreeViewController_, &SiteTreeViewController::selectionChanged, this,
          &MainWindowController::siteSelectionChanged);
  AddressBookActions* book = addressBookActions_.get();
  // The lambdas capture the actions object directly, so they do not go through this window.
  connect(siteTreeViewController_, &SiteTreeViewController::editingEnded, this, [book] { book->editFavorite(); });
  connect(siteTreeViewController_, &SiteTreeViewController::doubleClicked, this, [book] { book->editSite(); });
}

void MainWindowController::settingToolbarItem() {
  QToolBar* toolbar = ui_->toolbar;
  // The strip takes the placeholder's place. Gaining that parent makes the strip's controller
  // release its ownership.
  if (QWidget* info = toolbarInfoViewController_->view()) {
    // The strip keeps the larger of its own minimum size and the placeholder's.
    info->setMinimumSize(ui_->toolbarInfoView->minimumSize().expandedTo(info->minimumSize()));
    info->setSizePolicy(ui_->toolbarInfoView->sizePolicy());
    replaceWidget(ui_->toolbarInfoView, info);
    // From here on, the form's pointer names the strip itself.
    ui_->toolbarInfoView = info;
  }
  toolbarInfoView_ = ui_->toolbarInfoView;
  // Toolbar order, left to right: connection, layout, the info strip, then volume.
  for (QWidget* view : {ui_->toolbarConnectionView, ui_->toolbarLayoutView}) toolbar->addWidget(view)->setVisible(true);
  toolbar->addWidget(toolbarInfoView_)->setVisible(true);
  toolbar->addWidget(ui_->toolbarVolumeView)->setVisible(true);
  // Every group but the info strip is fixed to its size hint, so the strip takes the spare width.
  for (QWidget* view : {ui_->toolbarConnectionView, ui_->toolbarLayoutView, ui_->toolbarVolumeView})
    view->setFixedSize(view->sizeHint());
}

void MainWindowController::wireActions() {
  Ui::MainWindowController& ui = *ui_;
  // Every menu command checks again that it may run: a shortcut fires without its menu
  // being opened.
  auto wireTo = [this](QAction* action, auto* target, auto slot) {
    // Quit and close-window shortcuts act whatever has focus in the window.
    action->setShortcutContext(Qt::WindowShortcut);
    // Added to the window so the shortcut works even when the menu that holds it is closed.
    addAction(action);
    connect(action, &QAction::triggered, this, [this, action, target, slot] {
      // The action is looked up in the enable table at trigger time, then the member is called on
      // its target.
      if (validateAction(action)) (target->*slot)();
    });
  };
  auto wire = [this, &wireTo](QAction* action, auto slot) { wireTo(action, this, slot); };
  AddressBookActions* book = addressBookActions_.get();
  wireTo(ui.actionAddSite, book, &AddressBookActions::addSite);
  wireTo(ui.actionEditSite, book, &AddressBookActions::editSite);
  wireTo(ui.actionRemoveSite, book, &AddressBookActions::removeSite);
  wireTo(ui.actionAddFavorite, book, &AddressBookActions::addFavorite);
  wire(ui.actionSave, &MainWindowController::saveAction);
  wire(ui.actionPreferences, &MainWindowController::preferencesRequested);
  wire(ui.actionQuit, &MainWindowController::quitRequested);
  // Quit is the program's, not this window's: it answers in whichever window is active.
  // A window-modal dialog over this window blocks the shortcuts of the widgets it covers,
  // so the windows that can be active over or beside this one carry the action too.
  ui.actionQuit->setShortcutContext(Qt::ApplicationShortcut);
  carryQuit(loginWindow_);
  carryQuit(siteSetupDialog_);
  // The built-in remote setup window exists only without a show hook; carryQuit ignores a null
  // window.
  carryQuit(remoteSetupWindow_.get());
  carryQuit(sitePanelController_->presetLabelWindow());
  wireTo(ui.actionUndo, book, &AddressBookActions::undo);
  wireTo(ui.actionRedo, book, &AddressBookActions::redo);
  connect(book, &AddressBookActions::historyChanged, this, &MainWindowController::validateActions);
  wire(ui.actionCopy, &MainWindowController::copy);
  wire(ui.actionDelete, &MainWindowController::performDelete);
  wire(ui.actionConnect, &MainWindowController::connectSelected);
  wire(ui.actionDisconnect, &MainWindowController::disconnectAll);
  wireTo(ui.actionRemoteSetup, remoteSetupToggle_.get(), &RemoteSetupToggle::connectSetupFromMenu);
  // Layouts run from 0 to VideoViewLayoutMax inclusive, with one action each.
  for (int layout = 0; layout <= VideoViewLayoutMax; ++layout) {
    QAction* action = layoutMenu_->layoutAction(layout);
    connect(action, &QAction::triggered, this, [this, action, layout] {
      if (validateAction(action)) layoutMenu_->handleLayoutMenu(layout);
    });
  }
  // The site tree's context menu: the same commands, on the row that was clicked (the
  // tree makes it the selected node as the menu opens).
  SiteTreeViewController* tree = siteTreeViewController_;
  using Command = std::pair<QAction*, std::function<void()>>;
  for (const Command& entry :
       {Command{tree->editAction(), [book] { book->editSite(); }},
        Command{tree->removeAction(), [book] { book->removeSite(); }},
        Command{tree->remoteSetupAction(), [this] { remoteSetupToggle_->connectSetupFromMenu(); }}}) {
    // Copied out of the pair: clang 14 cannot capture a structured binding.
    QAction* action = entry.first;
    std::function<void()> run = entry.second;
    connect(action, &QAction::triggered, this, [this, action, run] {
      if (validateAction(action)) run();
    });
  }
  connect(tree->editMenu(), &QMenu::aboutToShow, this, &MainWindowController::validateActions);
  // Every menu is validated as it opens, so its items show their current states.
  for (QMenu* menu : ui.menuBar->findChildren<QMenu*>())
    connect(menu, &QMenu::aboutToShow, this, &MainWindowController::validateActions);
  // Copy and delete depend on which widget has focus, so each focus change revalidates.
  connect(qApp, &QApplication::focusChanged, this, [this] { validateActions(); });

  // Toolbar.
  connect(ui.connectButton, &QAbstractButton::clicked, this, &MainWindowController::connectSelected);
  connect(ui.disconnectButton, &QAbstractButton::clicked, this, &MainWindowController::disconnectAll);
  // The star follows the add-favourite action's state.
  connect(ui.favoriteButton, &QAbstractButton::clicked, this, [this] {
    if (validateAction(ui_->actionAddFavorite)) addressBookActions_->addFavorite();
  });
  connect(ui.remoteSetupButton, &QAbstractButton::clicked, this, [this] { remoteSetupToggle_->connectSetup(); });
  for (QToolButton* segment : {ui.treePaneSegment, ui.panelPaneSegment})
    connect(segment, &QAbstractButton::clicked, this, [this, segment] { panes_->resizeSplitView(segment); });
  // Each edit of the search field filters the tree.
  connect(ui.treeSearchField, &QLineEdit::textChanged, siteTreeViewController_, &SiteTreeViewController::updateFilter);

  // The site panel's colour controls set the selected plane's colours.
  connect(&sitePanelController_->colorControls(), &ColorControls::colorChanged, this,
          [this](const CameraConfiguration& colors) { videoView_->setCameraConfigurationToSelectedPlane(colors); });
}

std::shared_ptr<ChildNode> MainWindowController::selectedNode() const {
  // Before the window loads, there is no tree and so no selected node.
  return siteTreeViewController_ ? siteTreeViewController_->selectedNode() : nullptr;
}

// Validation.

std::vector<std::pair<QAction*, bool>> MainWindowController::actionStates() const {
  // One list of action and enabled pairs, used both to set the widgets and to check a triggered
  // action. The table is rebuilt on every call.
  const Ui::MainWindowController& ui = *ui_;
  const bool store = hasStore();
  const bool wallFocused = videoView_ && videoView_->hasFocus();
  const std::shared_ptr<ChildNode> node = selectedNode();
  const SiteTreeCore& tree = siteTreeViewController_->core();
  // Adding a site needs no selection: an empty address book has no row to select (its
  // sections are not selectable), and its first site must still be addable.
  const bool editRemove = node && node->index() == 0 && store && node->nodeID().has_value();
  // Nodes under the favourites section never offer remote setup.
  const bool remoteSetup = node && tree.nodeType(node.get()) != SectionFavorite &&
                           siteTreeViewController_->core().hasConnectionTarget(*node);
  std::vector<std::pair<QAction*, bool>> states{
      {ui.actionAddSite, store},
      {ui.actionAddFavorite, store && canAddFavorite()},
      {ui.actionSave, store},
      {ui.actionPreferences, true},
      {ui.actionQuit, true},
      {ui.actionUndo, store && addressBookActions_->undoStack()->canUndo()},
      {ui.actionRedo, store && addressBookActions_->undoStack()->canRedo()},
      {ui.actionCopy, wallFocused && videoView_->canCopy()},
      {ui.actionDelete, wallFocused || editRemove},
      {ui.actionConnect, node && siteTreeViewController_->core().hasConnectionTarget(*node)},
      {ui.actionDisconnect, node != nullptr},
      {ui.actionRemoteSetup, remoteSetup},
      {ui.actionEditSite, editRemove},
      {ui.actionRemoveSite, editRemove},
      {siteTreeViewController_->editAction(), editRemove},
      {siteTreeViewController_->removeAction(), editRemove},
      {siteTreeViewController_->remoteSetupAction(), remoteSetup},
  };
  // Layout choices are always enabled.
  for (QAction* layout : ui.layoutActionGroup->actions()) states.emplace_back(layout, true);
  return states;
}

bool MainWindowController::canAddFavorite() const {
  // As the star: an empty wall is no favourite.
  return videoViewController_ && videoViewController_->boundNetworkClientCount() > 0;
}

bool MainWindowController::validateAction(const QAction* action) const {
  // Before loading, and for any action missing from the table, the answer is no.
  if (!action || !loaded_) return false;
  for (const auto& [known, enabled] : actionStates())
    if (known == action) return enabled;
  return false;
}

void MainWindowController::validateActions() {
  if (!loaded_) return;
  for (const auto& [action, enabled] : actionStates()) action->setEnabled(enabled);
  // The favourite button mirrors the add-favourite action just set.
  ui_->favoriteButton->setEnabled(ui_->actionAddFavorite->isEnabled());
  // The titles name the change they take back or do again ("Undo Remove Site").
  const QString undone = addressBookActions_->undoStack()->undoText();
  const QString redone = addressBookActions_->undoStack()->redoText();
  // An empty undo text leaves the plain title; "Remove Site" gives "Undo Remove Site".
  ui_->actionUndo->setText(undone.isEmpty() ? tr("Undo") : tr("Undo %1").arg(undone));
  ui_->actionRedo->setText(redone.isEmpty() ? tr("Redo") : tr("Redo %1").arg(redone));
}

// Tree selection and the wall's notices.

void MainWindowController::siteSelectionChanged() {
  SiteTreeCore& tree = siteTreeViewController_->core();
  const std::shared_ptr<ChildNode> node = tree.selectedNode();
  // A selection hidden under a collapsed parent is cleared rather than acted on.
  if (node && !tree.isParentExpanded(node.get())) siteTreeViewController_->outlineView()->clearSelection();
  // A section row has nothing to connect to.
  const std::shared_ptr<ChildNode> selected = selectedNode();
  // Reads selectedNode() again, after the possible clear above.
  ui_->connectButton->setEnabled(selected && siteTreeViewController_->core().hasConnectionTarget(*selected));
  validateActions();
}

void MainWindowController::videoViewSelectedPlaneChanged() {
  remoteSetupToggle_->updateButtonState();
  updateColorControls();
  validateActions();
}

void MainWindowController::videoViewLayoutChanged() { layoutMenu_->layoutChanged(); }

void MainWindowController::videoViewControllerSelectedNetworkClientStateChanged(
    VideoViewControllerNetworkClientState state) {
  updateColorControls();
  // Only binding and unbinding change the remote setup button; any other state refreshes only the
  // colours.
  if (state == VideoViewControllerNetworkClientState::Bound || state == VideoViewControllerNetworkClientState::Unbound)
    remoteSetupToggle_->updateButtonState();
}

void MainWindowController::videoViewControllerPlaneBound() {
  ui_->disconnectButton->setEnabled(true);
  validateActions();
}

void MainWindowController::videoViewControllerPlaneUnbound() {
  // The disconnect button turns off only once the last client is unbound.
  if (videoViewController_->boundNetworkClientCount() == 0) ui_->disconnectButton->setEnabled(false);
  validateActions();
}

// Connecting.

void MainWindowController::connectSelected() {
  const std::shared_ptr<ChildNode> node = selectedNode();
  // Section rows carry no target.
  if (!node || !siteTreeViewController_->core().hasConnectionTarget(*node)) return;
  // Every client is dropped first, so the new target takes plane 0 alone.
  disconnectAll();
  SiteTreeCore& tree = siteTreeViewController_->core();
  // For a child row outside the favourites section, the archive is rebuilt from the parent's data
  // and the row's index. An empty archive keeps the node's own data.
  if (tree.nodeType(node.get()) != SectionFavorite && node->index() > 0) {
    const std::shared_ptr<BaseNode> parent = node->parent();
    if (parent) {
      const QByteArray camera = cameraTargetArchive(parent->data(), node->index());
      if (!camera.isEmpty()) node->setData(camera);
    }
  }
  // Always connects into plane 0.
  videoViewController_->connectConnectionTarget(0, node->data());
}

void MainWindowController::disconnectAll() {
  videoViewController_->disconnectAllNetworkClients();
  toolbarInfoViewController_->reset();
  // The optional hook lets the caller reset its own copy of the strip as well.
  if (components_.resetToolbarInfo) components_.resetToolbarInfo();
}

bool MainWindowController::isLoginRequiredForSiteInfo(const SiteInfo& site) const {
  // Only a connected client has logged in with details that work.
  if (videoViewController_) {
    // A client that is already connected shows its details work, so no login is asked for.
    const std::shared_ptr<LiveClientPort> client = videoViewController_->alreadyConnectedNetworkClientBySite(site);
    if (client && client->isConnected()) return false;
  }
  // Otherwise a login is needed unless autoLogin is yes and autoDetect is not; an unset autoLogin
  // asks.
  if (!isYes(site.autoLogin())) return true;
  if (isYes(site.autoDetect())) return true;
  return false;
}

std::shared_ptr<SiteInfo> MainWindowController::siteInfoForConnection(const std::shared_ptr<SiteInfo>& target) {
  // A null target, one without an ID, or no store: the target is used unchanged.
  if (!target || !target->siteID() || !hasStore()) return target;
  const auto row = std::dynamic_pointer_cast<Site>(addressBook_->managedObjectWithID(target->siteID()));
  // Names no stored site (a recorder found by discovery): connected as it is.
  if (!row) return target;
  // A site marked deleted is not connected, and the caller gets nullptr.
  if (isYes(row->deleted())) return nullptr;
  if (isYes(row->autoDetect())) return target;
  // The stored details take the target's place but keep its index.
  std::shared_ptr<SiteInfo> stored = addressBook_->siteInfo(*target->siteID());
  if (!stored) return target;
  stored->setIndex(target->index());
  return stored;
}

bool MainWindowController::requestLoginInfoForSiteInfo(const std::shared_ptr<SiteInfo>& site) {
  // A null site cannot be logged in to.
  if (!site) return false;
  if (!isLoginRequiredForSiteInfo(*site)) return true;
  loginWindow_->showLoginWindowWithTitle(site->name().value_or(QString()), this);
  // A cancelled login leaves the site's details unchanged.
  if (loginWindow_->wasCancelled()) return false;
  site->setUser(loginWindow_->user());
  site->setPassword(loginWindow_->password());
  return true;
}

// Preferences.

void MainWindowController::sequenceIntervalChanged(int seconds) {
  // Before loading, there is no layout menu, and the change is ignored.
  if (loaded_) layoutMenu_->sequenceIntervalChanged(seconds);
}

void MainWindowController::autoReconnectPreferenceChanged() {
  if (!components_.preferences || !videoViewController_) return;
  const bool flag = components_.preferences->autoReconnectFlag();
  const double interval = components_.preferences->autoReconnectInterval();
  // The interval is set before the flag, so reconnects begin with the new interval.
  videoViewController_->setReconnectInterval(interval);
  videoViewController_->setAutoReconnect(flag);
}

void MainWindowController::keepAspectRatioPreferenceChanged() {
  if (!components_.preferences || !videoViewController_) return;
  videoViewController_->setKeepAspectRatio(components_.preferences->aspectRatio());
}

// Colour controls.

void MainWindowController::updateColorControls() {
  ColorControls& colors = sitePanelController_->colorControls();
  // With no client on the selected plane, the controls show nothing.
  if (videoViewController_->networkClientForSelectedPlane())
    colors.showConfiguration(videoView_->getCameraConfigurationFromSelectedPlane());
  else
    colors.showNothing();
}

void MainWindowController::toolbarInfoViewWarningClicked() {
  // The page is chosen through both the panel and the optional hook.
  if (sitePanelController_) sitePanelController_->selectPanel(SitePanelController::EventLogPanel);
  if (components_.selectSitePanel) components_.selectSitePanel(SitePanelController::EventLogPanel);
  // The panel pane is expanded only when it is not already open, and the segment is checked to
  // match.
  if (!ui_->panelPaneSegment->isChecked()) {
    expandSplitSitePanel();
    ui_->panelPaneSegment->setChecked(true);
  }
}

void MainWindowController::copy() {
  // Copy acts only while the wall has focus and something to copy, as the action's own check
  // requires.
  if (videoView_->hasFocus() && videoView_->canCopy()) videoView_->copy();
}

// Panes.

void MainWindowController::collapseSplitSiteTree() { panes_->collapseSplitSiteTree(); }
void MainWindowController::expandSplitSiteTree() { panes_->expandSplitSiteTree(); }
void MainWindowController::collapseSplitSitePanel() { panes_->collapseSplitSitePanel(); }
void MainWindowController::expandSplitSitePanel() { panes_->expandSplitSitePanel(); }

// Closing.

void MainWindowController::commitEditing() {
  if (loaded_) siteTreeViewController_->commitEditing();
}

void MainWindowController::closeEvent(QCloseEvent* event) {
  // terminationCheck_ runs only on the first close; once closing_ is set, later close events are
  // accepted without asking.
  if (!closing_ && terminationCheck_ && !terminationCheck_()) {
    event->ignore();
    return;
  }
  closing_ = true;
  // Pane animations are finished before the window goes.
  if (panes_) panes_->finishAnimations();
  event->accept();
}

void MainWindowController::carryQuit(QWidget* window) const {
  // A null window, or a window before the form exists, gets nothing.
  if (window && ui_) window->addAction(ui_->actionQuit);
}

void MainWindowController::closeWithoutCheck() {
  // Setting closing_ first makes closeEvent skip the termination check.
  closing_ = true;
  close();
}

// ---------------------------------------------------------------------------------------
// The address book.

void MainWindowController::saveAction() {
  if (!hasStore()) return;
  // A name still being edited in the tree is committed, so it is part of the save.
  commitEditing();
  addressBook_->save();
}

void MainWindowController::performDelete() {
  // With the wall focused, delete acts on the wall and never on the tree.
  if (videoView_ && videoView_->hasFocus()) {
    videoView_->performDelete();
    return;
  }
  if (siteTreeViewController_->core().canRemove()) addressBookActions_->removeSite();
}

bool MainWindowController::hasSameSiteName(const QString& name, const QUrl& objectID) const {
  return addressBook_->hasSameSiteName(name, objectID);
}

void MainWindowController::showStoreNotice(const std::optional<StoreError>& failing) {
  // Before the tree exists, nothing is shown; setUpCustomViews shows the current notice later.
  if (!siteTreeViewController_) return;  // shown once the window has its tree
  QString text;
  // When nothing is failing, the text stays empty.
  if (failing) {
    // Not saved, which is not lost: a failed save keeps its changes for the next one, and
    // the reasons below say when that can work.
    text = tr("Changes to sites and favourites are not being saved.");
    // Only non-empty parts are added, each on its own line.
    if (!failing->description.isEmpty()) text += QLatin1Char('\n') + failing->description;
    if (!failing->failureReason.isEmpty()) text += QLatin1Char('\n') + failing->failureReason;
  }
  siteTreeViewController_->showStoreNotice(text);
}

void MainWindowController::updateSiteFromSiteInfo(const std::shared_ptr<SiteInfo>& site,
                                                  const CameraInfoArray& cameras) {
  if (!site) return;
  static const std::vector<CameraInfo> none;
  // A null cameras value gives the tree an empty camera list.
  siteTreeViewController_->core().updateSite(*site, cameras ? *cameras : none, isYes(site->autoDetect()));
  // Auto-detected sites update only the tree; other sites are written to the address book too.
  if (!isYes(site->autoDetect())) addressBook_->updateSite(*site);
}

}  // namespace zelvo
