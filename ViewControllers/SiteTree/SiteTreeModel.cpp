/*
 * Serves the node tree to the outline as a one-column item model. Each index carries its node
 * pointer, and a node's row is found by searching the list it is shown in. Its parent index comes
 * from the shownParent_ map, never from the node, and reset, enter and leave keep that map in
 * step. A change to the children of a shown node is wrapped in begin/end row signals so the view
 * keeps its rows, while lists under nodes missing from the map change silently. Every role, flag
 * and the in-progress scan reads the row look, from the provider or from the default in lookFor.
 */
#include "ViewControllers/SiteTree/SiteTreeModel.h"

#include <algorithm>

#include "Foundation/Assert.h"
#include "ViewControllers/SiteTree/ChildNode.h"
#include "ViewControllers/Store/ConnectionTarget.h"

namespace zelvo {

SiteTreeModel::SiteTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

RowLook SiteTreeModel::lookFor(const BaseNode& node) const {
  // The default look marks a row as a section when it has no shown parent, which holds for a root
  // and also for a node that is not shown.
  if (look_) return look_(node);
  RowLook look;
  look.section = !shownParent(&node);
  return look;
}

// The map is cleared before change runs, so change may move nodes between lists freely; everything
// happens inside one model reset, which makes the view drop its expansion and selection. The map
// is then rebuilt from the new roots alone.
void SiteTreeModel::reset(NodeList roots, const std::function<void()>& change) {
  beginResetModel();
  shownParent_.clear();
  if (change) change();
  roots_ = std::move(roots);
  for (const NodePtr& root : roots_) enter(root.get(), nullptr);
  endResetModel();
}

// Registers the node and, recursively, its whole subtree, each under the node it is listed in.
void SiteTreeModel::enter(BaseNode* node, BaseNode* parent) {
  // A node shown twice would have two rows and no single parent.
  ZELVO_ASSERT(!shownParent_.contains(node), "a node is shown once");
  shownParent_.insert(node, parent);
  for (const NodePtr& child : node->children()) enter(child.get(), node);
}

// Drops the node and its subtree from the map, so none of them has an index any more.
void SiteTreeModel::leave(BaseNode* node) {
  shownParent_.remove(node);
  for (const NodePtr& child : node->children()) leave(child.get());
}

bool SiteTreeModel::isShown(const BaseNode* node) const { return node && shownParent_.contains(node); }

BaseNode* SiteTreeModel::shownParent(const BaseNode* node) const { return shownParent_.value(node, nullptr); }

const NodeList& SiteTreeModel::listOf(const BaseNode* parent) const { return parent ? parent->children() : roots_; }

// Searches the shown parent's list, or roots_ when there is none, and gives -1 when the node is
// not in it.
int SiteTreeModel::rowOf(const BaseNode* node) const {
  const NodeList& list = listOf(shownParent(node));
  auto it = std::find_if(list.begin(), list.end(), [&](const NodePtr& n) { return n.get() == node; });
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

QModelIndex SiteTreeModel::indexForNode(const BaseNode* node) const {
  if (!isShown(node)) return {};
  int row = rowOf(node);
  if (row < 0) return {};
  return createIndex(row, 0, const_cast<BaseNode*>(node));
}

BaseNode* SiteTreeModel::nodeForIndex(const QModelIndex& index) {
  return index.isValid() ? static_cast<BaseNode*>(index.internalPointer()) : nullptr;
}

// A single child goes through the batch path as a list of one.
void SiteTreeModel::appendChild(BaseNode* parent, NodePtr child) {
  ZELVO_PRECONDITION(parent && child);
  NodeList one;
  one.push_back(std::move(child));
  appendChildren(parent, std::move(one));
}

// An empty batch emits nothing. Under a parent that is not shown, the children are appended but
// never entered into the map.
void SiteTreeModel::appendChildren(BaseNode* parent, NodeList children) {
  ZELVO_PRECONDITION(parent);
  if (children.empty()) return;
  NodeList& list = parent->children();
  if (!isShown(parent)) {
    list.insert(list.end(), std::make_move_iterator(children.begin()), std::make_move_iterator(children.end()));
    return;
  }
  // Announces rows at the end of the list: with 3 children and 2 appended, rows 3 to 4 are
  // inserted.
  const int first = static_cast<int>(list.size());
  beginInsertRows(indexForNode(parent), first, first + static_cast<int>(children.size()) - 1);
  list.reserve(list.size() + children.size());
  for (NodePtr& child : children) {
    BaseNode* raw = child.get();
    list.push_back(std::move(child));
    // Each child is entered after it is pushed, so its subtree is shown beneath the parent.
    enter(raw, parent);
  }
  endInsertRows();
}

void SiteTreeModel::removeChildAt(BaseNode* parent, int row) {
  ZELVO_PRECONDITION(parent && row >= 0 && row < static_cast<int>(parent->children().size()));
  NodeList& list = parent->children();
  if (!isShown(parent)) {
    list.erase(list.begin() + row);
    return;
  }
  beginRemoveRows(indexForNode(parent), row, row);
  // This extra reference keeps the node alive until the view has let go of it.
  NodePtr removed = list[row];  // kept alive until the view has let go of it
  list.erase(list.begin() + row);
  leave(removed.get());
  endRemoveRows();
}

bool SiteTreeModel::removeChild(BaseNode* parent, const BaseNode* child) {
  const NodeList& list = parent->children();
  auto it = std::find_if(list.begin(), list.end(), [&](const NodePtr& n) { return n.get() == child; });
  if (it == list.end()) return false;
  removeChildAt(parent, static_cast<int>(it - list.begin()));
  return true;
}

// Recursive check: true when any list in the subtree is out of ascending index() order, so an
// ordered tree skips the layout signals.
bool SiteTreeModel::sortNeeded(const NodeList& list) const {
  if (!std::is_sorted(list.begin(), list.end(),
                      [](const NodePtr& a, const NodePtr& b) { return a->index() < b->index(); }))
    return true;
  return std::any_of(list.begin(), list.end(), [&](const NodePtr& n) { return sortNeeded(n->children()); });
}

// A stable sort keeps nodes with equal index() in their current relative order.
void SiteTreeModel::sortShown(NodeList& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const NodePtr& a, const NodePtr& b) { return a->index() < b->index(); });
  for (const NodePtr& node : list) sortShown(node->children());
}

// Persistent indexes such as expansion and selection are first turned into node pointers, then
// rebuilt from each node's row after sorting. The views follow the nodes instead of the old row
// numbers.
void SiteTreeModel::resort() {
  // The sections keep their places; only what is below them is ordered.
  bool needed = std::any_of(roots_.begin(), roots_.end(), [&](const NodePtr& r) { return sortNeeded(r->children()); });
  if (!needed) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<BaseNode*> nodes;
  nodes.reserve(before.size());
  for (const QModelIndex& index : before) nodes.push_back(nodeForIndex(index));
  for (const NodePtr& root : roots_) sortShown(root->children());
  QModelIndexList after;
  after.reserve(before.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    QModelIndex moved = indexForNode(nodes[i]);
    // Keeps each index's original column; a node with no index after the sort maps to an invalid
    // index.
    after.push_back(moved.isValid() ? moved.sibling(moved.row(), before[static_cast<int>(i)].column()) : QModelIndex());
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void SiteTreeModel::nodeChanged(const BaseNode* node) {
  QModelIndex index = indexForNode(node);
  if (index.isValid()) emit dataChanged(index, index);
}

// Roots have a null value and are skipped, so sections never count. Every other shown node's look
// is computed, so each call costs one lookup per shown node.
bool SiteTreeModel::anyInProgress() const {
  for (auto it = shownParent_.constBegin(); it != shownParent_.constEnd(); ++it)
    if (it.value() && lookFor(*it.key()).inProgress) return true;
  return false;
}

// Only column 0 exists, and a parent index in another column has no children.
QModelIndex SiteTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  const BaseNode* parentNode = nodeForIndex(parent);
  if (parent.isValid() && parent.column() != 0) return {};
  const NodeList& list = listOf(parentNode);
  if (row >= static_cast<int>(list.size())) return {};
  return createIndex(row, 0, list[row].get());
}

QModelIndex SiteTreeModel::parent(const QModelIndex& child) const {
  BaseNode* node = nodeForIndex(child);
  if (!node) return {};
  BaseNode* above = shownParent(node);
  if (!above) return {};
  return indexForNode(above);
}

int SiteTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return 0;
  return static_cast<int>(listOf(nodeForIndex(parent)).size());
}

int SiteTreeModel::columnCount(const QModelIndex&) const { return 1; }

// NodeRole hands out the node pointer itself as a quintptr.
QVariant SiteTreeModel::data(const QModelIndex& index, int role) const {
  const BaseNode* node = nodeForIndex(index);
  if (!node) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return node->nodeTitle();
    case Qt::ToolTipRole:
      // Tool tips are rendered as rich text: say so, and escape the title, so a
      // recorder named "<b>..." reads as it is named.
      return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(node->nodeTitle().toHtmlEscaped());
    case Qt::DecorationRole: {
      RowLook look = lookFor(*node);
      return look.icon.isNull() ? QVariant() : QVariant(look.icon);
    }
    case NodeRole:
      return QVariant::fromValue(reinterpret_cast<quintptr>(node));
    case IsSectionRole:
      return lookFor(*node).section;
    case InProgressRole:
      return lookFor(*node).inProgress;
    case FailedRole:
      return lookFor(*node).failed;
    default:
      return {};
  }
}

// Only rows whose look is editable accept a new title. nodeRenamed follows dataChanged, so
// listeners see the row already updated.
bool SiteTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  BaseNode* node = nodeForIndex(index);
  if (!node || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  node->setNodeTitle(value.toString());
  emit dataChanged(index, index);
  emit nodeRenamed(node);
  return true;
}

QVariant SiteTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) return QLatin1String(ColumnName);
  return {};
}

// A section row is enabled but can be neither selected nor dragged. Every other row can be
// selected and dragged, and an editable look adds in-place rename.
Qt::ItemFlags SiteTreeModel::flags(const QModelIndex& index) const {
  const BaseNode* node = nodeForIndex(index);
  if (!node) return Qt::NoItemFlags;
  RowLook look = lookFor(*node);
  if (look.section) return Qt::ItemIsEnabled;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
  if (look.editable) flags |= Qt::ItemIsEditable;
  return flags;
}

QStringList SiteTreeModel::mimeTypes() const { return {QLatin1String(PasteBoardTypeConnectionTarget)}; }

}  // namespace zelvo
