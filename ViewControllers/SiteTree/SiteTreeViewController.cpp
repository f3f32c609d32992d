/*
 * Hosts the outline widget and implements SiteTreeView for SiteTreeCore. The constructor builds
 * the core with its icons, gives the core's model to the outline and routes expand and collapse,
 * selection, double-click, context menu and drag to the core. Selections made by code are
 * bracketed by the programmatic_ counter, so the selection-model handlers ignore them and only
 * user changes reach outlineSelectionChanged; both kinds emit selectionChanged. Discovery is
 * started once, later, on top of the core. The store refusal and notice labels are created on
 * first use at the top of the layout.
 */
#include "ViewControllers/SiteTree/SiteTreeViewController.h"

#include <QAbstractItemDelegate>
#include <QBoxLayout>
#include <QDrag>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

#include "Foundation/Assert.h"
#include "Resources/Resources.h"
#include "ViewControllers/SiteTree/AvahiBackend.h"
#include "ViewControllers/Store/ConnectionTarget.h"
#include "ui_SiteTreeViewController.h"

namespace zelvo {

// Of the visible line edits in the viewport, the last one found is taken. commitData writes its
// text through the model's setData before the editor closes, and with no editor open nothing
// happens.
void SiteOutlineView::commitOpenEditor() {
  // An open in-place editor is a line edit over the rows.
  QLineEdit* editor = nullptr;
  for (QLineEdit* candidate : viewport()->findChildren<QLineEdit*>())
    if (candidate->isVisible()) editor = candidate;
  if (!editor) return;
  commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// Replaces the view's own drag: the drag starts at the current index, the actions passed in are
// ignored, and without a starter no drag happens.
void SiteOutlineView::startDrag(Qt::DropActions) {
  if (dragStarter_) dragStarter_(currentIndex());
}

namespace {

SiteTreeCore::Icons loadIcons() {
  SiteTreeCore::Icons icons{imageResource(QStringLiteral("site_site icon"), QStringLiteral("png")),
                            imageResource(QStringLiteral("site_cam icon"), QStringLiteral("png")),
                            imageResource(QStringLiteral("favorite icon"), QStringLiteral("png"))};
  // A row without an icon would be drawn as a section.
  ZELVO_ASSERT(!icons.site.isNull() && !icons.camera.isNull() && !icons.favorite.isNull(), "site tree icons");
  return icons;
}

}  // namespace

// Drops are refused, and the delegate is created as a child of the outline.
SiteTreeViewController::SiteTreeViewController(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::SiteTreeViewController>()) {
  ui_->setupUi(this);
  SiteOutlineView* outline = ui_->outlineView;
  outline->setAcceptDrops(false);
  outline->setExpandsOnDoubleClick(true);
  cell_ = new ImageAndTextCell(outline);
  outline->setItemDelegate(cell_);

  SiteTreeView& view = *this;
  core_ = std::make_unique<SiteTreeCore>(view, loadIcons());
  // The object name lets the model be found by name.
  core_->model().setObjectName("treeController");
  core_->model().setParent(this);
  outline->setModel(&core_->model());

  connect(outline, &QTreeView::expanded, this,
          [this](const QModelIndex& index) { core_->outlineViewExpanded(SiteTreeModel::nodeForIndex(index)); });
  connect(outline, &QTreeView::collapsed, this,
          [this](const QModelIndex& index) { core_->outlineViewCollapsed(SiteTreeModel::nodeForIndex(index)); });
  connect(outline->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { userSelectionChanged(); });
  connect(outline->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { userCurrentChanged(current); });
  connect(outline, &QTreeView::doubleClicked, this, [this] { emit doubleClicked(); });
  connect(outline, &QWidget::customContextMenuRequested, this, &SiteTreeViewController::contextMenuRequested);
  connect(cell_, &QAbstractItemDelegate::closeEditor, this, [this] { emit editingEnded(); });
  outline->setDragStarter([this](const QModelIndex& index) { startDrag(index); });
  // A copy-only drag; QDrag takes ownership of the mime data, and exec blocks until the drop ends.
  dragExecutor_ = [this](QMimeData* mime) {
    auto* drag = new QDrag(ui_->outlineView);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
  };
}

// Discovery was built on the core, so it is destroyed first. The model is detached from the
// outline before core_, which owns the model, goes.
SiteTreeViewController::~SiteTreeViewController() {
  discovery_.reset();
  ui_->outlineView->setModel(nullptr);
}

void SiteTreeViewController::startDiscovery(std::unique_ptr<ServiceDiscoveryBackend> backend) {
  // Discovery can be started only once; a null backend falls back to Avahi.
  ZELVO_PRECONDITION(!discovery_);
  if (!backend) backend = std::make_unique<AvahiBackend>();
  discovery_ = std::make_unique<ServiceDiscovery>(*core_, std::move(backend));
  discovery_->start();
}

ServiceDiscovery& SiteTreeViewController::discovery() {
  ZELVO_PRECONDITION(discovery_);
  return *discovery_;
}

SiteOutlineView* SiteTreeViewController::outlineView() const { return ui_->outlineView; }

void SiteTreeViewController::commitEditing() { ui_->outlineView->commitOpenEditor(); }
QMenu* SiteTreeViewController::editMenu() const { return ui_->editMenu; }
QAction* SiteTreeViewController::editAction() const { return ui_->editAction; }
QAction* SiteTreeViewController::removeAction() const { return ui_->removeAction; }
QAction* SiteTreeViewController::remoteSetupAction() const { return ui_->remoteSetupAction; }

void SiteTreeViewController::updateFilter(const QString& text) { core_->updateFilter(text); }

// The label is created on the first call and inserted at the top only when the layout is a box
// layout. Its text is a fixed sentence, then the description and, when present, the failure
// reason, each on its own line.
void SiteTreeViewController::showStoreRefusal(const StoreError& error) {
  if (!storeRefusal_) {
    storeRefusal_ = new QLabel(this);
    storeRefusal_->setObjectName("storeRefusal");
    storeRefusal_->setTextFormat(Qt::PlainText);  // paths and SQLite's words are shown as they are
    storeRefusal_->setWordWrap(true);
    storeRefusal_->setMargin(6);
    storeRefusal_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (auto* box = qobject_cast<QBoxLayout*>(layout())) box->insertWidget(0, storeRefusal_);
  }
  QString text = tr("No sites or favourites can be shown: the address book was not opened.");
  text += QLatin1Char('\n') + error.description;
  if (!error.failureReason.isEmpty()) text += QLatin1Char('\n') + error.failureReason;
  storeRefusal_->setText(text);
  storeRefusal_->show();
}

QString SiteTreeViewController::storeRefusalText() const {
  return storeRefusal_ && !storeRefusal_->isHidden() ? storeRefusal_->text() : QString();
}

// Empty text hides an existing notice and never creates one.
void SiteTreeViewController::showStoreNotice(const QString& text) {
  if (text.isEmpty()) {
    if (storeNotice_) storeNotice_->hide();
    return;
  }
  if (!storeNotice_) {
    storeNotice_ = new QLabel(this);
    storeNotice_->setObjectName("storeNotice");
    storeNotice_->setTextFormat(Qt::PlainText);
    storeNotice_->setWordWrap(true);
    storeNotice_->setMargin(6);
    storeNotice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (auto* box = qobject_cast<QBoxLayout*>(layout())) box->insertWidget(0, storeNotice_);
  }
  storeNotice_->setText(text);
  storeNotice_->show();
}

QString SiteTreeViewController::storeNoticeText() const {
  return storeNotice_ && !storeNotice_->isHidden() ? storeNotice_->text() : QString();
}

// A node that is not shown counts as collapsed.
bool SiteTreeViewController::isExpanded(const BaseNode* node) const {
  QModelIndex index = core_->model().indexForNode(node);
  return index.isValid() && ui_->outlineView->isExpanded(index);
}

void SiteTreeViewController::expand(const BaseNode* node) {
  QModelIndex index = core_->model().indexForNode(node);
  if (index.isValid()) ui_->outlineView->expand(index);
}

void SiteTreeViewController::selectRow(const BaseNode* node) {
  QModelIndex index = core_->model().indexForNode(node);
  if (!index.isValid()) return;
  // The counter makes the selection-model handlers ignore this change, so the core never hears of
  // its own selection. A counter, unlike a flag, also survives nested calls.
  ++programmatic_;
  // ClearAndSelect with setCurrentIndex makes the row both current and the only selection.
  ui_->outlineView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  --programmatic_;
  emit selectionChanged();
}

void SiteTreeViewController::clearSelection() {
  ++programmatic_;
  ui_->outlineView->selectionModel()->clearSelection();
  --programmatic_;
  emit selectionChanged();
}

void SiteTreeViewController::beginEditing(const BaseNode* node) {
  QModelIndex index = core_->model().indexForNode(node);
  if (index.isValid()) ui_->outlineView->edit(index);
}

void SiteTreeViewController::userSelectionChanged() {
  // A single column means one selected index per selected row.
  if (programmatic_) return;
  std::vector<BaseNode*> selected;
  for (const QModelIndex& index : ui_->outlineView->selectionModel()->selectedIndexes())
    selected.push_back(SiteTreeModel::nodeForIndex(index));
  core_->outlineSelectionChanged(selected);
  emit selectionChanged();
}

// Only a section made current matters here: shouldSelectItem is called for it so that nothing
// stays selected.
void SiteTreeViewController::userCurrentChanged(const QModelIndex& current) {
  if (programmatic_) return;
  BaseNode* node = SiteTreeModel::nodeForIndex(current);
  // A click on a section makes it current without selecting it: nothing is selected.
  if (node && core_->isSpecialSection(node)) core_->shouldSelectItem(node);
}

// A click on empty space yields a null node, and the core decides whether the menu appears.
void SiteTreeViewController::contextMenuRequested(const QPoint& position) {
  BaseNode* node = SiteTreeModel::nodeForIndex(ui_->outlineView->indexAt(position));
  if (!core_->menuNeedsUpdate(node)) return;
  ui_->editMenu->popup(ui_->outlineView->viewport()->mapToGlobal(position));
}

// A refused payload starts no drag, and without an executor the mime data is deleted here instead
// of being handed to QDrag.
void SiteTreeViewController::startDrag(const QModelIndex& index) {
  BaseNode* node = SiteTreeModel::nodeForIndex(index);
  std::optional<QByteArray> payload = core_->writeItem(node);
  if (!payload) return;
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(PasteBoardTypeConnectionTarget), *payload);
  if (dragExecutor_)
    dragExecutor_(mime);
  else
    delete mime;
}

}  // namespace zelvo
