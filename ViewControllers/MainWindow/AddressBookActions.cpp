/*
 * Turns the main window's address-book commands into calls on AddressBook, finding the selected
 * row, the search field and the wall through Outlets set after the form loads. The registrar
 * installed by setAddressBook wraps each step the book reports in an AddressBookCommand on the
 * current undo stack. setUndoStack switches between the application's stack and an owned one,
 * reconnecting historyChanged each time. Add and edit run the site dialog modally and call the
 * book only after it returns.
 */
#include "ViewControllers/MainWindow/AddressBookActions.h"

#include <QLineEdit>
#include <QUndoCommand>
#include <QUndoStack>
#include <any>
#include <utility>
#include <vector>

#include "Foundation/Assert.h"
#include "Foundation/Log.h"
#include "ViewControllers/Dialogs/SiteSetupDialog.h"
#include "ViewControllers/SiteTree/ChildNode.h"
#include "ViewControllers/SiteTree/SiteTreeViewController.h"
#include "ViewControllers/Store/AddressBook.h"
#include "ViewControllers/Store/ConnectionTargetArchive.h"
#include "ViewControllers/Store/Favorite.h"
#include "ViewControllers/Store/Site.h"
#include "ViewControllers/Store/SiteInfo.h"
#include "ViewControllers/Wall/VideoViewController.h"

namespace zelvo {

namespace {

// One change to the address book on the undo stack. It was made before it was pushed, so
// the stack's first redo does nothing; each later one, and each undo, first empties the
// search field, so that the tree shows every row the change touches.
class AddressBookCommand : public QUndoCommand {
 public:
  AddressBookCommand(AddressBook::UndoStep step, std::function<void()> prepare)
      : QUndoCommand(step.actionName), step_(std::move(step)), prepare_(std::move(prepare)) {}
  void undo() override {
    prepare_();
    step_.undo();
  }
  void redo() override {
    // QUndoStack::push calls redo at once; the first call only clears done_ because the book has
    // already made the change. Every later redo and undo replays the step.
    if (std::exchange(done_, false)) return;
    prepare_();
    step_.redo();
  }

 private:
  AddressBook::UndoStep step_;
  std::function<void()> prepare_;
  bool done_ = true;
};

// The most recently attached site, or null when the client has none.
std::shared_ptr<SiteInfo> lastAttachment(const LiveClientPort& client) {
  const std::vector<std::shared_ptr<SiteInfo>> sites = client.attachedSites();
  return sites.empty() ? nullptr : sites.back();
}

}  // namespace

AddressBookActions::AddressBookActions(QWidget& window, SiteSetupDialog& siteSetupDialog,
                                       std::function<bool(QWidget* window)> confirmRemove, QObject* parent)
    : QObject(parent),
      window_(window),
      siteSetupDialog_(siteSetupDialog),
      confirmRemove_(std::move(confirmRemove)),
      ownUndoStack_(std::make_unique<QUndoStack>()) {
  ZELVO_PRECONDITION(confirmRemove_);
  // Null selects the owned stack and connects its signal; no one is connected yet when this first
  // emit happens.
  setUndoStack(nullptr);
}

AddressBookActions::~AddressBookActions() {
  // The steps act on a book that may go before a stack given by the application.
  undoStack_->disconnect(this);
  undoStack_->clear();
}

void AddressBookActions::setAddressBook(AddressBook& book) {
  book_ = &book;
  book_->setUndoRegistrar([this](AddressBook::UndoStep step) {
    // The lambda captures this, so the book keeps a registrar that calls back into this object.
    undoStack_->push(new AddressBookCommand(std::move(step), [this] { clearSearchField(); }));
  });
  // Steps of another store's book cannot be taken back in this one.
  undoStack_->clear();
}

void AddressBookActions::setUndoStack(QUndoStack* stack) {
  // The old stack's index changes must no longer emit historyChanged from here.
  if (undoStack_) undoStack_->disconnect(this);
  undoStack_ = stack ? stack : ownUndoStack_.get();
  connect(undoStack_, &QUndoStack::indexChanged, this, &AddressBookActions::historyChanged);
  // Lets the window refresh the Undo and Redo items for the new stack.
  emit historyChanged();
}

void AddressBookActions::undo() {
  if (undoStack_->canUndo()) undoStack_->undo();
}

void AddressBookActions::redo() {
  if (undoStack_->canRedo()) undoStack_->redo();
}

bool AddressBookActions::hasStore() const { return book_ && book_->hasStore(); }

std::shared_ptr<ChildNode> AddressBookActions::selectedNode() const {
  return outlets_.tree ? outlets_.tree->selectedNode() : nullptr;
}

void AddressBookActions::clearSearchField() {
  if (!outlets_.searchField || !outlets_.tree) return;
  outlets_.searchField->setText(QString());
  outlets_.tree->updateFilter(QString());
}

void AddressBookActions::addSite() {
  if (!hasStore()) return;
  // Emptied only when text is present, so the new site is not hidden by a filter.
  if (outlets_.searchField && !outlets_.searchField->text().isEmpty()) clearSearchField();
  // The record exists before the dialog runs, but only a run that was not cancelled hands it to
  // addSite.
  const std::shared_ptr<Site> site = book_->newSite();
  siteSetupDialog_.add(site, &window_);
  if (siteSetupDialog_.wasCancelled()) return;
  book_->addSite(site);
}

void AddressBookActions::editSite() {
  const std::shared_ptr<ChildNode> node = selectedNode();
  if (!node || !node->nodeID() || !hasStore()) return;
  const std::shared_ptr<ManagedObject> row = book_->managedObjectWithID(node->nodeID());
  if (const auto site = std::dynamic_pointer_cast<Site>(row)) {
    // Snapshot taken before the dialog, so siteEdited receives the values from before the edit
    // together with the edited row.
    const AddressBook::SiteValues before = AddressBook::siteValues(*site);
    siteSetupDialog_.edit(site, &window_);
    const std::shared_ptr<SiteInfo> info = unarchiveSiteInfo(node->data());
    if (!info) {
      zelvoLog("AddressBookActions: the edited site's row carries no site");
      return;
    }
    // The wall, the strip, the panel and the tree hear of it from the book.
    book_->siteEdited(*info, site, before);
  } else if (std::dynamic_pointer_cast<Favorite>(row)) {
    // A favourite's row opens no dialog; the tree core selects its node instead.
    outlets_.tree->core().selectNode(node->nodeID(), true);
  }
}

void AddressBookActions::removeSite() {
  const std::shared_ptr<ChildNode> node = selectedNode();
  if (!node || !hasStore()) return;
  // A "no" answer leaves the book unchanged.
  if (!confirmRemove_(&window_)) return;
  removeSelectedNode();
}

void AddressBookActions::removeSelectedNode() {
  const std::shared_ptr<ChildNode> node = selectedNode();
  if (!node || !node->nodeID()) return;
  const std::shared_ptr<ManagedObject> row = book_->managedObjectWithID(node->nodeID());
  // Rows that are neither a site nor a favourite are ignored.
  if (std::dynamic_pointer_cast<Site>(row))
    book_->removeSite(*node->nodeID());
  else if (std::dynamic_pointer_cast<Favorite>(row))
    book_->removeFavorite(*node->nodeID());
}

void AddressBookActions::addFavorite() {
  if (!hasStore() || !outlets_.wall) return;
  clearSearchField();
  std::vector<AddressBook::WallCamera> wall;
  const CameraMappingTable::Slots& table = outlets_.wall->cameraMappingTable();
  // The plane index is the slot's position in the mapping table; empty slots, slots without a
  // client and clients without a site are skipped, so gaps keep their plane numbers.
  for (size_t plane = 0; plane < table.size(); ++plane) {
    const std::shared_ptr<const CameraMappingTableItem>& item = table[plane];
    if (!item || !item->networkClient) continue;
    const std::shared_ptr<SiteInfo> wallSite = lastAttachment(*item->networkClient);
    if (!wallSite) {
      zelvoLog("AddressBookActions: plane %zu left out of the favourite: its recorder has no site", plane);
      continue;
    }
    wall.push_back({static_cast<qint64>(plane), item->camera, wallSite});
  }
  book_->addFavorite(wall);
}

void AddressBookActions::editFavorite() {
  const std::shared_ptr<ChildNode> node = selectedNode();
  if (!node || !node->nodeID() || !hasStore()) return;
  // None means the book kept the old name, and the node's title is then left as it was.
  const std::optional<QString> name = book_->renameFavorite(*node->nodeID(), node->nodeTitle());
  if (!name) return;
  node->setNodeTitle(*name);
  outlets_.tree->core().editFavoriteWhileSearching(*node, true);
}

}  // namespace zelvo
