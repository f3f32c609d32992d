/*
 * Orders nodes by case-insensitive title and lists the node properties that can be changed.
 */
#include "ViewControllers/SiteTree/BaseNode.h"

namespace zelvo {

// Lowercases both titles first, so "beta" and "Beta" compare equal and "alpha" sorts before
// "Beta".
int BaseNode::compare(const BaseNode& other) const { return nodeTitle_.toLower().compare(other.nodeTitle_.toLower()); }

QStringList BaseNode::mutableKeys() {
  return {QStringLiteral("nodeTitle"), QStringLiteral("children"), QStringLiteral("nodeIcon"),
          QStringLiteral("parent"),    QStringLiteral("nodeID"),   QStringLiteral("isExpanded")};
}

}  // namespace zelvo
