#pragma once
// The address book's actions on the main window: Add Site, Edit Site, Remove Site, Add
// Favorite and a favourite's new name, each a change to the book that the undo stack can
// take back and do again. Each action works on the site tree's selected row (Add Favorite
// on what the wall shows) and asks its questions over the window; without a store it does
// nothing. The window enables and triggers them. Main thread only.

#include <QObject>
#include <functional>
#include <memory>

class QLineEdit;
class QUndoStack;
class QWidget;

namespace zelvo {

class AddressBook;
class ChildNode;
class SiteSetupDialog;
class SiteTreeViewController;
class VideoViewController;

class AddressBookActions : public QObject {
  Q_OBJECT
 public:
  // What the actions act on once the window's form has loaded: the tree's selected row,
  // the search field over it and the wall. Before that no action finds a row.
  struct Outlets {
    SiteTreeViewController* tree = nullptr;
    QLineEdit* searchField = nullptr;
    VideoViewController* wall = nullptr;
  };

  // The window and the dialog outlive this. confirmRemove asks the remove question over
  // the window: true for "YES".
  AddressBookActions(QWidget& window, SiteSetupDialog& siteSetupDialog,
                     std::function<bool(QWidget* window)> confirmRemove, QObject* parent = nullptr);
  ~AddressBookActions() override;

  // The book the actions change, which outlives this or is replaced before it goes. Its
  // steps go on the undo stack; those of an earlier book are dropped.
  void setAddressBook(AddressBook& book);
  void setOutlets(Outlets outlets) { outlets_ = outlets; }

  // Where the steps go: the application gives the store's; without it (null) this keeps
  // its own. The stack outlives this.
  void setUndoStack(QUndoStack* stack);
  QUndoStack* undoStack() const { return undoStack_; }
  // Edit > Undo and Redo: take back or do again the last change to the address book.
  void undo();
  void redo();

  void addSite();
  // A site's row opens the site's dialog; a favourite's shows its cameras on the wall.
  void editSite();
  // After the remove question.
  void removeSite();
  void addFavorite();
  // The tree's rename of the selected favourite ended: the book takes the new name.
  void editFavorite();

 signals:
  // What undo and redo would do changed: the stack moved, or another took its place.
  void historyChanged();

 private:
  bool hasStore() const;
  std::shared_ptr<ChildNode> selectedNode() const;
  void removeSelectedNode();
  // Empties the search field, so that the tree shows every row a change touches.
  void clearSearchField();

  QWidget& window_;
  SiteSetupDialog& siteSetupDialog_;
  std::function<bool(QWidget*)> confirmRemove_;
  AddressBook* book_ = nullptr;
  Outlets outlets_;
  std::unique_ptr<QUndoStack> ownUndoStack_;
  QUndoStack* undoStack_ = nullptr;
};

}  // namespace zelvo
