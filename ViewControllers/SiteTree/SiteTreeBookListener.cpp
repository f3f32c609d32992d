/*
 * Carries address book changes into the site tree. Edits and removals act on the tree's selected
 * row, so selectRowOf first selects the row with the given identity. Each change goes ahead only
 * when that row was found.
 */
#include "ViewControllers/SiteTree/SiteTreeBookListener.h"

#include "ViewControllers/SiteTree/ChildNode.h"
#include "ViewControllers/SiteTree/SiteTreeCore.h"
#include "ViewControllers/Store/SiteInfo.h"

namespace zelvo {

void SiteTreeBookListener::load(const AddressBook& book) {
  tree_.loadSites(book.loadSiteInfo());
  tree_.loadFavorites(book.loadFavoriteInfo());
}

std::shared_ptr<ChildNode> SiteTreeBookListener::selectRowOf(const QUrl& nodeID) {
  // An already selected row is used as it is. Otherwise selectNode runs without editing. It leaves
  // the old selection in place when no row matches, so the result is checked against the identity.
  std::shared_ptr<ChildNode> selected = tree_.selectedNode();
  if (selected && objcEqual(selected->nodeID(), std::optional<QUrl>(nodeID))) return selected;
  tree_.selectNode(nodeID, false);
  const std::shared_ptr<ChildNode> found = tree_.selectedNode();
  return found && objcEqual(found->nodeID(), std::optional<QUrl>(nodeID)) ? found : nullptr;
}

void SiteTreeBookListener::siteAdded(const std::shared_ptr<SiteInfo>& site) { tree_.addSite(*site); }

void SiteTreeBookListener::siteChanged(const AddressBook::SiteChange& change) {
  // Added and removed rows follow the listener's calls; what the recorder reported was
  // written into the row when it was written to the store.
  if (!change.site || !change.has(AddressBook::SiteChange::OperatorFields)) return;
  // editSite writes into the selected row, hence the selection first.
  if (selectRowOf(change.siteID)) tree_.editSite(*change.site);
}

void SiteTreeBookListener::siteRemoved(const QUrl& siteID) {
  if (selectRowOf(siteID)) tree_.removeSite();
}

void SiteTreeBookListener::favoriteAdded(const std::shared_ptr<FavoriteTarget>& favorite, bool isNew) {
  tree_.addFavorite(*favorite, favorite->favoriteID(), isNew);
}

void SiteTreeBookListener::favoriteRenamed(const QUrl& favoriteID, const QString& name) {
  const std::shared_ptr<ChildNode> node = selectRowOf(favoriteID);
  if (!node) return;
  node->setNodeTitle(name);
  tree_.nodeChanged(*node);
  // While filtering, the saved original takes the new title too, so restoring the tree keeps it.
  tree_.editFavoriteWhileSearching(*node, tree_.searching());
  tree_.resort();
}

void SiteTreeBookListener::favoriteRemoved(const QUrl& favoriteID) {
  if (selectRowOf(favoriteID)) tree_.removeSite();
}

}  // namespace zelvo
