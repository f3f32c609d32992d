/*
 * Holds the tree's three fixed sections, builds rows from stored sites and favourites, and keeps
 * camera rows and titles in step with recorders. It also answers the view's questions about looks,
 * selection, drags and menus. selectedNode_ is the shared target: selection, menus and selectNode
 * set it, and editSite and removeSite act on it. A filter saves each section's children in
 * siteNodeArray_ and its two siblings, then refills the sections with matches. While searching_ is
 * set, edits, removals and discovered recorders go to both the shown and the saved lists, and
 * restoreTreeData puts the saved lists back.
 */
#include "ViewControllers/SiteTree/SiteTreeCore.h"

#include <algorithm>

#include "Foundation/Assert.h"
#include "ViewControllers/Store/ConnectionTargetArchive.h"
#include "ViewControllers/Store/WallPlaneCount.h"

namespace zelvo {

namespace {

NodePtr makeSection(const char* title, bool expanded) {
  auto section = BaseNode::create();
  section->setNodeTitle(QString::fromUtf8(title));
  section->setIsExpanded(expanded);
  return section;
}

std::shared_ptr<ChildNode> childPtr(BaseNode* node) {
  return node ? std::dynamic_pointer_cast<ChildNode>(node->shared_from_this()) : nullptr;
}

}  // namespace

SiteTreeCore::SiteTreeCore(SiteTreeView& view, Icons icons)
    : view_(view),
      icons_(std::move(icons)),
      favoriteNode_(makeSection("FAVORITE", true)),
      siteNode_(makeSection("SITES", true)),
      autoDetectNode_(makeSection("AUTO DETECT", false)) {
  // The provider captures this object, so the destructor clears it. It is set before the first
  // reset so the model can ask for looks at once.
  model_.setLookProvider([this](const BaseNode& node) { return rowLook(node); });
  model_.reset(sections());
}

SiteTreeCore::~SiteTreeCore() { model_.setLookProvider({}); }

bool SiteTreeCore::isSpecialSection(const BaseNode* node) const {
  return node && (node == favoriteNode_.get() || node == siteNode_.get() || node == autoDetectNode_.get());
}

BaseNode* SiteTreeCore::sectionFor(SiteTreeSection type) const {
  switch (type) {
    case SectionFavorite:
      return favoriteNode_.get();
    case SectionSite:
      return siteNode_.get();
    case SectionAutoDetect:
      return autoDetectNode_.get();
    default:
      return nullptr;
  }
}

bool SiteTreeCore::hasConnectionTarget(const ChildNode& node) const {
  if (!node.data().isEmpty()) return true;
  // A row without an archive of its own has one only if it is a camera, with index above 0,
  // outside favourites and its site holds data. Example: camera 2 with empty data under a site
  // with data gives true; a recorder of index 0 with empty data gives false.
  if (node.index() <= 0 || nodeType(&node) == SectionFavorite) return false;
  const std::shared_ptr<BaseNode> parent = node.parent();
  return parent && !parent->data().isEmpty();
}

SiteTreeSection SiteTreeCore::nodeType(const BaseNode* node) const {
  // Only direct rows of the two sections are told apart. Null and cameras, whose parent is their
  // site row, come out as AutoDetect.
  if (!node) return SectionAutoDetect;
  NodePtr parent = node->parent();
  if (parent == favoriteNode_) return SectionFavorite;
  if (parent == siteNode_) return SectionSite;
  return SectionAutoDetect;
}

// --- sites and favourites ---

std::shared_ptr<ChildNode> SiteTreeCore::makeSiteNode(const SiteInfo& site) const {
  // The site row holds the whole archived record and the unclamped count. Its cameras copy the
  // row's address and port and take their titles from the record by index, starting at 1.
  auto node = ChildNode::create();
  node->setNodeID(site.siteID());
  node->setNodeTitle(site.name().value_or(QString()));
  node->setAddress(site.address());
  node->setPort(site.port().value_or(0));
  node->setParent(siteNode_);
  node->setCameraCount(site.cameraCount().value_or(0));
  // One node per camera, and no more cameras than a recorder can report, whatever the
  // record says: a damaged count must not take all the memory.
  const qint64 cameras = std::min<qint64>(site.cameraCount().value_or(0), WallPlaneCount);
  for (qint64 n = 1; n <= cameras; ++n) {
    auto camera = ChildNode::create();
    camera->setNodeTitle(site.cameraTitleAtIndex(n));
    camera->setAddress(node->address());
    camera->setPort(node->port());
    camera->setParent(node);
    camera->setIndex(n);
    node->children().push_back(camera);
  }
  node->setData(archivedDataWithRootObject(site));
  return node;
}

void SiteTreeCore::addSite(const SiteInfo& site) {
  auto node = makeSiteNode(site);
  model_.appendChild(siteNode_.get(), node);
  model_.resort();
  // isParentExpanded finds the new row by identity. When its section is closed, the section is
  // opened without selecting the row.
  if (!isParentExpanded(node.get())) selectNodeExpandingSelection(node->nodeID(), true);
}

void SiteTreeCore::loadSites(const std::vector<std::shared_ptr<SiteInfo>>& sites) {
  NodeList nodes;
  nodes.reserve(sites.size());
  bool identified = false;
  for (const std::shared_ptr<SiteInfo>& site : sites) {
    if (!site) continue;
    identified = identified || site->siteID().has_value();
    nodes.push_back(makeSiteNode(*site));
  }
  if (nodes.empty()) return;
  model_.appendChildren(siteNode_.get(), std::move(nodes));
  model_.resort();
  // What addSite does for each site: the section that now holds them is open. A site
  // without an identity is found in no section and opens nothing.
  if (identified && !view_.isExpanded(siteNode_.get())) view_.expand(siteNode_.get());
}

std::shared_ptr<ChildNode> SiteTreeCore::makeFavoriteNode(const FavoriteTarget& favorite,
                                                          const std::optional<QUrl>& favoriteID) const {
  auto node = ChildNode::create();
  node->setNodeID(favoriteID);
  node->setNodeTitle(favorite.name().value_or(QString()));
  node->setParent(favoriteNode_);
  node->setData(archivedDataWithRootObject(favorite));
  return node;
}

void SiteTreeCore::addFavorite(const FavoriteTarget& favorite, const std::optional<QUrl>& favoriteID, bool isNew) {
  // A new favourite is selected with its title open for editing; one that is not new is only
  // added.
  auto node = makeFavoriteNode(favorite, favoriteID);
  model_.appendChild(favoriteNode_.get(), node);
  model_.resort();
  if (isNew) selectNode(favoriteID, true);
}

void SiteTreeCore::loadFavorites(const std::vector<std::shared_ptr<FavoriteTarget>>& favorites) {
  NodeList nodes;
  nodes.reserve(favorites.size());
  for (const std::shared_ptr<FavoriteTarget>& favorite : favorites)
    if (favorite) nodes.push_back(makeFavoriteNode(*favorite, favorite->favoriteID()));
  // Unlike loadSites, this reaches the model even for an empty list, and it opens no section.
  model_.appendChildren(favoriteNode_.get(), std::move(nodes));
  model_.resort();
}

void SiteTreeCore::editSite(const SiteInfo& site) {
  // Writes into the selected row, which the caller must select first; the port and cameras stay as
  // they were.
  if (selectedNode_) {
    selectedNode_->setNodeTitle(site.name().value_or(QString()));
    selectedNode_->setAddress(site.address());
    selectedNode_->setData(archivedDataWithRootObject(site));
    model_.nodeChanged(selectedNode_.get());
  }
  // The saved original is edited too, since the shown row may be a filter copy.
  editSiteWhileSearching(site, searching_);
  model_.resort();
}

void SiteTreeCore::removeSite() {
  // Held here: the view's selection follows the removed row and clears selectedNode_
  // while the model takes the node out, and the model then lets go of it too.
  if (const auto node = selectedNode_) {
    NodePtr parent = node->parent();
    // Only sites and favourites can be removed. With a camera, a recorder or nothing selected, the
    // selection is still cleared and the tree resorted.
    if (parent == siteNode_ || parent == favoriteNode_) {
      model_.removeChild(parent.get(), node.get());
      removeNodeWhileSearching(*node, searching_);
    }
  }
  selectedNode_.reset();
  model_.resort();
}

bool SiteTreeCore::canRemove() const {
  if (!selectedNode_) return false;
  NodePtr parent = selectedNode_->parent();
  return parent == siteNode_ || parent == favoriteNode_;
}

// --- live camera titles ---

QString SiteTreeCore::stringByCameraInfo(const CameraInfo* info, qint64) {
  if (!info) return QString();
  int status = info->status();
  // Only statuses 1 to 3 give the camera's title. Null and any other status give an empty string,
  // which updateSite stores as that camera's title.
  if (status >= 1 && status <= 3) return QString::fromStdString(info->titleWithDefaultValue());
  return QString();
}

void SiteTreeCore::updateSite(SiteInfo& site, const std::vector<CameraInfo>& cameras, bool isAutoDetect) {
  const qint64 count = site.cameraCount().value_or(0);
  if (!site.camTitles()) site.setCamTitles(std::make_shared<CameraTitleMap>());
  // Titles are written only up to both the record's count and the number of cameras given.
  // Example: a count of 4 with 2 cameras writes "1" and "2" and leaves "3" and "4" as they were.
  for (qint64 i = 0; i < count && i < static_cast<qint64>(cameras.size()); ++i)
    (*site.camTitles())[QString::number(i + 1)] = stringByCameraInfo(&cameras[static_cast<size_t>(i)], i);
  if (isAutoDetect)
    updateAutoDetectSiteTree(site);
  else
    updateSiteTree(site);
  model_.resort();
}

std::vector<BaseNode*> SiteTreeCore::nodesToUpdate(const BaseNode& section, const NodeList& saved) const {
  // While filtering, shown rows may be copies whose originals sit in the saved list. Both get
  // updated, each pointer once.
  std::vector<BaseNode*> nodes;
  for (const NodePtr& child : section.children()) nodes.push_back(child.get());
  if (searching_)
    for (const NodePtr& original : saved)
      if (std::find(nodes.begin(), nodes.end(), original.get()) == nodes.end()) nodes.push_back(original.get());
  return nodes;
}

void SiteTreeCore::updateSiteTree(const SiteInfo& site) {
  for (BaseNode* node : nodesToUpdate(*siteNode_, siteNodeArray_))
    if (objcEqual(node->nodeID(), site.siteID())) updateSiteNode(node, site);
}

void SiteTreeCore::updateSiteNode(BaseNode* node, const SiteInfo& site) {
  // Rows are removed from the end so the row numbers still to visit stay valid. Example: cameras 1
  // to 5 with a count of 3 lose 5, then 4.
  const qint64 count = site.cameraCount().value_or(0);
  // Every camera above the count goes, also past the sixteenth, and a count that rose
  // again brings its cameras back, in order.
  for (int row = static_cast<int>(node->children().size()) - 1; row >= 0; --row)
    if (node->children()[static_cast<size_t>(row)]->index() > count) model_.removeChildAt(node, row);
  // New cameras start after the highest index left. A rise from 3 to 5 adds 4 and 5, when the
  // limit allows, after the kept cameras.
  qint64 highest = 0;
  for (const NodePtr& camera : node->children()) highest = std::max(highest, camera->index());
  const ChildNode* owner = asChild(node);
  // No more cameras than the wall has planes: the count comes from the recorder.
  for (qint64 n = highest + 1; n <= std::min<qint64>(count, WallPlaneCount); ++n) {
    auto camera = ChildNode::create();
    camera->setAddress(owner ? owner->address() : std::nullopt);
    camera->setPort(owner ? owner->port() : 0);
    camera->setParent(node->shared_from_this());
    camera->setIndex(n);
    model_.appendChild(node, camera);
  }
  for (const NodePtr& camera : node->children()) {
    camera->setNodeTitle(site.cameraTitleAtIndex(camera->index()));
    model_.nodeChanged(camera.get());
  }
  if (auto record = unarchiveSiteInfo(node->data())) {
    record->setCameraCount(site.cameraCount());
    node->setData(archivedDataWithRootObject(*record));
  }
  if (ChildNode* child = asChild(node)) child->setCameraCount(count);
}

void SiteTreeCore::updateAutoDetectSiteTree(const SiteInfo& site) {
  for (BaseNode* recorder : nodesToUpdate(*autoDetectNode_, autoDetectNodeArray_)) {
    // Recorders are matched by title only, and a site without a name updates none. Only camera
    // titles change here, not the rows.
    if (!site.name() || recorder->nodeTitle() != *site.name()) continue;
    for (const NodePtr& camera : recorder->children()) {
      camera->setNodeTitle(site.cameraTitleAtIndex(camera->index()));
      model_.nodeChanged(camera.get());
    }
  }
}

// --- the outline's questions ---

RowLook SiteTreeCore::rowLook(const BaseNode& node) const {
  // A row with children, or a row directly under a section, gets the site icon; other rows get the
  // camera icon. A favourite gets its own icon and can be renamed. A recorder spins only while it
  // is resolving and neither resolved nor failed, and it shows failure until it resolves. Menus go
  // only to direct site and favourite rows and to a site's cameras.
  RowLook look;
  if (isSpecialSection(&node)) {
    look.section = true;
    return look;
  }
  NodePtr parent = node.parent();
  if (!node.children().empty())
    look.icon = icons_.site;
  else
    look.icon = isSpecialSection(parent.get()) ? icons_.site : icons_.camera;
  if (parent == favoriteNode_) {
    look.icon = icons_.favorite;
    look.editable = true;
  }
  if (parent == autoDetectNode_) {
    if (const ChildNode* recorder = asChild(&node)) {
      look.inProgress = !recorder->isResolved() && !recorder->failToResolve() && recorder->isResolving();
      look.failed = recorder->failToResolve() && !recorder->isResolved();
    }
  }
  NodePtr grandParent = parent ? parent->parent() : nullptr;
  look.hasMenu = parent == favoriteNode_ || parent == siteNode_ || (parent && grandParent == siteNode_);
  return look;
}

bool SiteTreeCore::shouldSelectItem(BaseNode* node) {
  // A section clears the selection and is refused. Any other row becomes selectedNode_, which is
  // null if the row is not a ChildNode, and a recorder asks to be resolved.
  if (!node) return false;
  if (isSpecialSection(node)) {
    selectedNode_.reset();
    view_.clearSelection();
    return false;
  }
  selectedNode_ = childPtr(node);
  if (node->parent() == autoDetectNode_ && selectedNode_ && resolveRequest_) resolveRequest_(*selectedNode_);
  return true;
}

std::optional<QByteArray> SiteTreeCore::writeItem(BaseNode* node) {
  if (!node || isSpecialSection(node)) return std::nullopt;
  selectItem(node);
  ChildNode* child = asChild(node);
  if (!child) return std::nullopt;
  NodePtr parent = node->parent();
  // A recorder without an address starts resolving and gives nothing to drag this time; a drag
  // after the answer carries its data.
  if (parent == autoDetectNode_ && !child->address()) {
    if (resolveRequest_) resolveRequest_(*child);
    return std::nullopt;
  }
  // A site's camera gets an archive built from its site's data and its own index, and keeps it in
  // its own data. Favourites never take this path.
  if (child->index() > 0 && parent != favoriteNode_) {
    // A camera whose site is gone has nothing to drag.
    if (!parent) return std::nullopt;
    QByteArray archive = cameraTargetArchive(parent->data(), child->index());
    if (archive.isEmpty()) return std::nullopt;
    child->setData(archive);
  }
  if (child->data().isEmpty()) return std::nullopt;
  return child->data();
}

void SiteTreeCore::outlineSelectionChanged(const std::vector<BaseNode*>& selected) {
  // Several selected rows leave selectedNode_ as it was.
  if (selected.size() == 1)
    shouldSelectItem(selected.front());
  else if (selected.empty())
    selectedNode_.reset();
}

bool SiteTreeCore::menuNeedsUpdate(BaseNode* node) {
  // The row under the menu becomes the target of later edits and removals.
  if (!node || !rowLook(*node).hasMenu) return false;
  selectedNode_ = childPtr(node);
  return true;
}

// --- filter ---

bool SiteTreeCore::foundString(const QString& text, const QString& pattern) {
  return text.contains(pattern, Qt::CaseInsensitive);
}

void SiteTreeCore::updateFilter(const QString& text) {
  // restoreTreeData runs while searching_ is still set, since it does nothing otherwise. Typing
  // more letters reuses the first saved lists, because copyChildren skips while searching.
  if (text.isEmpty()) {
    restoreTreeData();
    searching_ = false;
  } else {
    copyChildren();
    clearTreeController([&] {
      for (const NodePtr& section : sections()) section->children().clear();
    });
    searching_ = true;
    filterTreeControllerWithString(text);
  }
  expandNodeParents();
  model_.resort();
}

void SiteTreeCore::copyChildren() {
  // While filtering, the sections hold matches and copies; copying them would lose the originals.
  if (searching_) return;
  siteNodeArray_ = siteNode_->children();
  favoriteNodeArray_ = favoriteNode_->children();
  autoDetectNodeArray_ = autoDetectNode_->children();
}

void SiteTreeCore::restoreTreeData() {
  // Restoring and rebuilding are one reset: the view never sees half of it.
  clearTreeController([&] {
    if (!searching_) return;
    for (const NodePtr& section : sections()) section->children().clear();
    siteNode_->children() = siteNodeArray_;
    favoriteNode_->children() = favoriteNodeArray_;
    autoDetectNode_->children() = autoDetectNodeArray_;
  });
}

void SiteTreeCore::clearTreeController(const std::function<void()>& change) {
  // The rows are rebuilt, so the selection is dropped in both the core and the view.
  model_.reset(sections(), change);
  selectedNode_.reset();
  view_.clearSelection();
}

void SiteTreeCore::filterTreeControllerWithString(const QString& text) {
  filterNodeChildren(favoriteNodeArray_, text, SectionFavorite);
  filterNodeChildren(siteNodeArray_, text, SectionSite);
  filterNodeChildren(autoDetectNodeArray_, text, SectionAutoDetect);
}

void SiteTreeCore::filterNodeChildren(const NodeList& list, const QString& text, SiteTreeSection type) {
  for (const NodePtr& node : list) {
    // A leaf row that matches by title goes in as it is; otherwise matching cameras win. Example:
    // "North" with CAM1 and CAM2 under filter "cam1" shows a copy of North holding only CAM1, and
    // under "nor" the original with both cameras.
    if (node->children().empty() && foundString(node->nodeTitle(), text)) {
      addFilteredNode(node, type);
      continue;
    }
    bool cameraMatched = filterCamera(node, text, type);
    if (foundString(node->nodeTitle(), text) && !cameraMatched) addFilteredNode(node, type);
  }
}

bool SiteTreeCore::filterCamera(const NodePtr& node, const QString& text, SiteTreeSection type) {
  // The copy shares the camera nodes, whose parent is still the original site, so a dragged camera
  // reads the original's data.
  auto copy = ChildNode::childNodeWithNode(*node);
  copy->children().clear();
  for (const NodePtr& child : node->children())
    if (foundString(child->nodeTitle(), text)) copy->children().push_back(child);
  if (copy->children().empty()) return false;
  addFilteredNode(copy, type);
  expandChildNode(copy.get());
  return true;
}

void SiteTreeCore::addFilteredNode(const NodePtr& node, SiteTreeSection type) {
  BaseNode* section = sectionFor(type);
  if (!section) return;
  model_.appendChild(section, node);
  model_.resort();
}

// --- expansion memory ---

void SiteTreeCore::saveTreeCondition(bool expanded, BaseNode* node) {
  // Expansion changes are not remembered while filtering, since the filter opens every section.
  if (searching_ || !node) return;
  node->setIsExpanded(expanded);
}

void SiteTreeCore::expandNodeParents() {
  for (const NodePtr& section : sections()) {
    // When filtered, every section opens; otherwise each section and its direct rows open as
    // remembered.
    if (searching_)
      view_.expand(section.get());
    else
      expandSpecialSection(section.get());
  }
}

void SiteTreeCore::expandSpecialSection(BaseNode* section) {
  if (section->isExpanded()) view_.expand(section);
  for (const NodePtr& child : section->children())
    if (child->isExpanded()) view_.expand(child.get());
}

void SiteTreeCore::expandChildNode(const BaseNode* node) {
  // Matches by pointer among each section's direct rows and opens both the section and the row.
  for (const NodePtr& section : sections())
    for (const NodePtr& child : section->children())
      if (child.get() == node) {
        view_.expand(section.get());
        view_.expand(child.get());
      }
}

// --- selection by identity ---

void SiteTreeCore::selectItem(BaseNode* node) {
  if (!node || isSpecialSection(node)) return;
  selectedNode_ = childPtr(node);
  view_.selectRow(node);
}

void SiteTreeCore::selectNode(const std::optional<QUrl>& nodeID, bool editing) {
  // Only the sections' direct rows are searched, and the first match wins. Cameras are never
  // found, and no match leaves the selection as it was.
  for (const NodePtr& section : sections())
    for (const NodePtr& child : section->children()) {
      if (!objcEqual(child->nodeID(), nodeID)) continue;
      if (!view_.isExpanded(section.get())) view_.expand(section.get());
      // Selected first: the editor must outlive the selection change.
      selectItem(child.get());
      if (editing) view_.beginEditing(child.get());
      return;
    }
}

void SiteTreeCore::selectNodeExpandingSelection(const std::optional<QUrl>& nodeID, bool expanding) {
  // Opens the sections that hold a row with this identity and selects nothing; with expanding
  // false it does nothing.
  for (const NodePtr& section : sections())
    for (const NodePtr& child : section->children())
      if (objcEqual(child->nodeID(), nodeID) && expanding) view_.expand(section.get());
}

bool SiteTreeCore::isParentExpanded(const BaseNode* node) const {
  if (!node) return false;
  NodePtr keyHolder;
  const BaseNode* key = node;
  // A camera is looked up through its site row. The row is found by identity, or in AUTO DETECT
  // also by title. The answer is whether its section is open, and false when nothing is found.
  if (node->index() > 0) {
    keyHolder = node->parent();
    key = keyHolder.get();
  }
  if (!key) return false;
  for (const NodePtr& section : sections())
    for (const NodePtr& child : section->children()) {
      bool matches = objcEqual(child->nodeID(), key->nodeID()) ||
                     (section == autoDetectNode_ && child->nodeTitle() == key->nodeTitle());
      if (matches) return view_.isExpanded(section.get());
    }
  return false;
}

// --- keeping the saved lists in step while a filter is active ---

void SiteTreeCore::editSiteWhileSearching(const SiteInfo& site, bool searching) {
  if (!searching) return;
  // Only the first saved site with this identity changes, taking the title, address and data that
  // editSite gave the shown row.
  for (const NodePtr& saved : siteNodeArray_) {
    if (!objcEqual(saved->nodeID(), site.siteID())) continue;
    saved->setNodeTitle(site.name().value_or(QString()));
    if (ChildNode* child = asChild(saved.get())) child->setAddress(site.address());
    saved->setData(archivedDataWithRootObject(site));
    model_.nodeChanged(saved.get());
    return;
  }
}

void SiteTreeCore::editFavoriteWhileSearching(const BaseNode& node, bool searching) {
  if (!searching) return;
  for (const NodePtr& saved : favoriteNodeArray_)
    if (objcEqual(saved->nodeID(), node.nodeID())) {
      saved->setNodeTitle(node.nodeTitle());
      model_.nodeChanged(saved.get());
      return;
    }
}

void SiteTreeCore::removeNodeWhileSearching(const BaseNode& node, bool searching) {
  if (!searching) return;
  NodePtr parent = node.parent();
  // Only sites and favourites keep saved lists here. One entry goes, matched by pointer or by
  // identity.
  NodeList* list = parent == siteNode_ ? &siteNodeArray_ : parent == favoriteNode_ ? &favoriteNodeArray_ : nullptr;
  if (!list) return;
  // The shown node may be a filter copy: its saved original has the same identity.
  auto it = std::find_if(list->begin(), list->end(), [&](const NodePtr& saved) {
    return saved.get() == &node || objcEqual(saved->nodeID(), node.nodeID());
  });
  if (it != list->end()) list->erase(it);
}

// --- discovered recorders ---

void SiteTreeCore::addDiscoveredNode(const std::shared_ptr<ChildNode>& node) {
  // While filtering, the new recorder is shown whether or not it matches. It is also saved so it
  // survives the restore.
  node->setParent(autoDetectNode_);
  model_.appendChild(autoDetectNode_.get(), node);
  if (searching_) autoDetectNodeArray_.push_back(node);
  model_.resort();
}

void SiteTreeCore::removeDiscoveredNode(const QString& domain, const QString& title) {
  // A recorder is known by domain and title. The first match leaves the shown rows and, while
  // filtering, the saved list; a selection on it is dropped first.
  auto matches = [&](const NodePtr& n) {
    const ChildNode* child = asChild(n.get());
    return child && child->domain() == domain && child->nodeTitle() == title;
  };
  const NodeList& shown = autoDetectNode_->children();
  auto it = std::find_if(shown.begin(), shown.end(), matches);
  if (it != shown.end()) {
    if (selectedNode_ && selectedNode_.get() == it->get()) selectedNode_.reset();
    model_.removeChildAt(autoDetectNode_.get(), static_cast<int>(it - shown.begin()));
  }
  if (searching_) {
    auto saved = std::find_if(autoDetectNodeArray_.begin(), autoDetectNodeArray_.end(), matches);
    if (saved != autoDetectNodeArray_.end()) autoDetectNodeArray_.erase(saved);
  }
  model_.resort();
}

ChildNode* SiteTreeCore::findRecorder(const QString& title, const QString& domain) const {
  for (ChildNode* child : recorders())
    if (child->nodeTitle() == title && child->domain() == domain) return child;
  return nullptr;
}

std::vector<ChildNode*> SiteTreeCore::recorders() const {
  std::vector<ChildNode*> nodes;
  // The saved list is used while filtering, since the shown section then holds only matches.
  for (const NodePtr& n : searching_ ? autoDetectNodeArray_ : autoDetectNode_->children())
    if (ChildNode* child = asChild(n.get())) nodes.push_back(child);
  return nodes;
}

}  // namespace zelvo
