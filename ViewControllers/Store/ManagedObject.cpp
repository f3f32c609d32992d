/*
 * Holds one row's attribute values and relationship links in memory and tracks how they differ
 * from the last saved state. setValue passes values through a normaliser so that each attribute
 * type has one stored form, which lets change detection compare vectors directly. Links are weak
 * pointers kept per relationship index. setObject rewrites both ends using the model's inverse
 * description, and the readers skip targets that are gone, not registered or deleted. markSaved
 * snapshots values and to-one keys and has to run after each load or successful save.
 */
#include "ViewControllers/Store/ManagedObject.h"

#include <algorithm>
#include <limits>

#include "Foundation/Assert.h"
#include "ViewControllers/Store/StoreRows.h"

namespace zelvo {

namespace {

// The one representation of each type, so that comparing with the saved value tells
// whether an attribute changed.
QVariant normalised(AttributeType type, const QVariant& value) {
  // An invalid QVariant is the empty attribute and is accepted for every type.
  if (!value.isValid()) return {};
  const int id = value.metaType().id();
  switch (type) {
    case AttributeType::Integer64:
      switch (id) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
          // Signed and small integers are widened to qint64, so an int 5 that was set and a qint64
          // 5 compare equal.
          return QVariant::fromValue<qint64>(value.toLongLong());
        case QMetaType::ULong:
        case QMetaType::ULongLong:
          // Unsigned values above the qint64 maximum would change sign in toLongLong, so they fail
          // the precondition instead.
          ZELVO_PRECONDITION(value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()));
          return QVariant::fromValue<qint64>(value.toLongLong());
        default:
          break;
      }
      break;
    case AttributeType::Boolean:
      if (id == QMetaType::Bool) return value;
      break;
    case AttributeType::String:
      // An empty text stays a value: SQLite would store a null QString as an empty attribute.
      if (id == QMetaType::QString) return value.toString().isNull() ? QVariant(QStringLiteral("")) : value;
      break;
  }
  // Reaching here means the value's type does not fit the attribute, for example a QString for an
  // integer64 attribute; the named false constant makes the precondition report carry that name.
  const bool valueHasAttributeType = false;
  ZELVO_PRECONDITION(valueHasAttributeType);
  return {};
}

}  // namespace

// Each per-property vector is sized from the entity up front, so attribute and relationship
// indexes address them directly; savedToOne_ starts at 0, the key that means no destination.
ManagedObject::ManagedObject(ConstructionKey, std::shared_ptr<const ManagedObjectModel> model,
                             const EntityDescription& entity)
    : model_(std::move(model)),
      entity_(&entity),
      values_(entity.attributes.size()),
      savedValues_(entity.attributes.size()),
      links_(entity.relationships.size()),
      savedToOne_(entity.relationships.size(), 0) {}

ManagedObject::~ManagedObject() = default;

// A created object that was never inserted has registered_ false, and a saved one has persisted_
// true, so both report false.
bool ManagedObject::isInserted() const { return registered_ && !persisted_ && !deleted_; }

// Linear search by name; -1 for an unknown attribute, which the callers turn into a precondition
// failure.
int ManagedObject::attributeIndex(QStringView attribute) const {
  for (size_t i = 0; i < entity_->attributes.size(); ++i)
    if (entity_->attributes[i].name == attribute) return int(i);
  return -1;
}

int ManagedObject::relationshipIndex(QStringView relationship) const {
  for (size_t i = 0; i < entity_->relationships.size(); ++i)
    if (entity_->relationships[i].name == relationship) return int(i);
  return -1;
}

QVariant ManagedObject::value(QStringView attribute) const {
  const int i = attributeIndex(attribute);
  ZELVO_PRECONDITION(i >= 0);
  return values_[size_t(i)];
}

void ManagedObject::setValue(QStringView attribute, const QVariant& value) {
  const int i = attributeIndex(attribute);
  ZELVO_PRECONDITION(i >= 0);
  // Only the normalised form is stored, so a value of the wrong type fails here and not later at
  // save.
  values_[size_t(i)] = normalised(entity_->attributes[size_t(i)].type, value);
}

std::shared_ptr<ManagedObject> ManagedObject::object(QStringView relationship) const {
  const int i = relationshipIndex(relationship);
  ZELVO_PRECONDITION(i >= 0 && !entity_->relationships[size_t(i)].toMany);
  const auto& links = links_[size_t(i)];
  // A to-one list holds one link or none.
  if (links.empty()) return nullptr;
  auto destination = links.front().lock();
  // A destination that is deleted, not inserted or already destroyed reads as null, though the
  // weak link itself remains.
  return destination && destination->registered_ && !destination->deleted_ ? destination : nullptr;
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObject::objects(QStringView relationship) const {
  const int i = relationshipIndex(relationship);
  ZELVO_PRECONDITION(i >= 0 && entity_->relationships[size_t(i)].toMany);
  std::vector<std::shared_ptr<ManagedObject>> result;
  for (const auto& link : links_[size_t(i)])
    if (auto destination = link.lock(); destination && destination->registered_ && !destination->deleted_)
      result.push_back(std::move(destination));
  // Results are sorted by primary key; keys come from a per-entity counter that grows with each
  // created object.
  std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a->primaryKey_ < b->primaryKey_; });
  return result;
}

namespace {

// Drops the link to target and, on the way, every link whose object has already been destroyed.
void unlink(std::vector<std::weak_ptr<ManagedObject>>& links, const ManagedObject* target) {
  links.erase(std::remove_if(links.begin(), links.end(),
                             [&](const std::weak_ptr<ManagedObject>& l) {
                               auto o = l.lock();
                               return !o || o.get() == target;
                             }),
              links.end());
}

}  // namespace

void ManagedObject::setObject(QStringView relationship, const std::shared_ptr<ManagedObject>& destination) {
  const int i = relationshipIndex(relationship);
  ZELVO_PRECONDITION(i >= 0 && !entity_->relationships[size_t(i)].toMany);
  const RelationshipDescription& description = entity_->relationships[size_t(i)];
  const RelationshipDescription* inverse = model_->inverseOf(description);
  ZELVO_ASSERT(inverse != nullptr);
  if (destination) {
    ZELVO_PRECONDITION(destination->entity_->name == description.destination);
    ZELVO_PRECONDITION(!context_.expired() && destination->context_.lock() == context_.lock());
  }
  auto& links = links_[size_t(i)];
  // current is null both when the list is empty and when the linked object has been destroyed.
  auto current = links.empty() ? nullptr : links.front().lock();
  // Setting the same destination again, null over null included, changes nothing.
  if (current == destination) return;
  const int inverseIndex = destination ? destination->relationshipIndex(inverse->name)
                                       : (current ? current->relationshipIndex(inverse->name) : -1);
  // Off the former destination's inverse.
  if (current) unlink(current->links_[size_t(current->relationshipIndex(inverse->name))], this);
  links.clear();
  if (!destination) return;
  links.push_back(destination);
  auto& inverseLinks = destination->links_[size_t(inverseIndex)];
  // A to-many inverse simply gains this object; a to-one inverse slot must be emptied first.
  if (!inverse->toMany) {
    // One-to-one: the destination's former partner loses its link.
    if (!inverseLinks.empty())
      if (auto partner = inverseLinks.front().lock(); partner && partner.get() != this)
        partner->links_[size_t(i)].clear();
    inverseLinks.clear();
  }
  // weak_from_this requires this object to be owned by a shared_ptr, as makeObject creates it.
  inverseLinks.push_back(weak_from_this());
}

bool ManagedObject::hasUnsavedChanges() const {
  if (values_ != savedValues_) return true;
  for (size_t i = 0; i < links_.size(); ++i) {
    // Links are stored as keys on the to-one side, so only to-one relationships are compared.
    if (entity_->relationships[i].toMany) continue;
    auto destination = object(entity_->relationships[i].name);
    // The destination is read through object(), so a deleted one counts as 0: a saved key of 7
    // with that destination since deleted gives 0 != 7, a change.
    if ((destination ? destination->primaryKey_ : 0) != savedToOne_[i]) return true;
  }
  return false;
}

void ManagedObject::markSaved() {
  savedValues_ = values_;
  for (size_t i = 0; i < links_.size(); ++i) {
    if (entity_->relationships[i].toMany) continue;
    auto destination = object(entity_->relationships[i].name);
    savedToOne_[i] = destination ? destination->primaryKey_ : 0;
  }
  // From here the object counts as having a row, so later edits are saved as updates and not
  // inserts.
  persisted_ = true;
}

}  // namespace zelvo
