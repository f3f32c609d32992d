#pragma once
// Keeps the site tree in step with the address book: fills it from the book once, adds,
// removes and renames its rows as the book's listener hears of each change (undo and redo
// among them), and edits a site's row when the operator changed the site. What a
// recorder reports reaches the row another way, from the call that writes it to the
// store. The owner registers it with the book (setListener) and hands it each site change.
// Main thread only; the tree must outlive it.

#include <QUrl>
#include <memory>

#include "ViewControllers/Store/AddressBook.h"

namespace zelvo {

class ChildNode;
class SiteTreeCore;

class SiteTreeBookListener : public AddressBook::Listener {
 public:
  explicit SiteTreeBookListener(SiteTreeCore& tree) : tree_(tree) {}

  // The tree shows the book's sites and favourites as the store holds them.
  void load(const AddressBook& book);
  // A site's change, as the book's site observers hear it.
  void siteChanged(const AddressBook::SiteChange& change);

  // AddressBook::Listener.
  void siteAdded(const std::shared_ptr<SiteInfo>& site) override;
  void siteRemoved(const QUrl& siteID) override;
  void favoriteAdded(const std::shared_ptr<FavoriteTarget>& favorite, bool isNew) override;
  void favoriteRenamed(const QUrl& favoriteID, const QString& name) override;
  void favoriteRemoved(const QUrl& favoriteID) override;

 private:
  // The tree's row of a site or favourite, selected; null when it has none.
  std::shared_ptr<ChildNode> selectRowOf(const QUrl& nodeID);

  SiteTreeCore& tree_;
};

}  // namespace zelvo
