/*
 * Keeps every object of one store in memory, keyed by entity name and primary key, and turns
 * inserts, edits and deletes into one save request for the coordinator. The constructor takes the
 * rows the coordinator read, creates all objects first and links them second, then snapshots them
 * as saved. Objects point to a shared state block through weak pointers, so they can check their
 * context without keeping it alive. createObject takes a key from a per-entity counter before
 * insertObject registers the object. save collects deletes, inserts and updates, and only after
 * the coordinator succeeds does it drop deleted objects and re-snapshot the rest.
 */
#include "ViewControllers/Store/ManagedObjectContext.h"

#include <algorithm>
#include <limits>

#include "Foundation/Assert.h"
#include "Foundation/Log.h"
#include "ViewControllers/Store/Favorite.h"
#include "ViewControllers/Store/FavoriteCamera.h"
#include "ViewControllers/Store/Site.h"
#include "ViewControllers/Store/SiteCamera.h"
#include "ViewControllers/Store/StoreRows.h"

namespace zelvo {

namespace {

// Every integer QVariant type counts, signed or unsigned; bool and floating-point types do not.
bool isIntegral(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return true;
    default:
      return false;
  }
}

// "%K == %@" on one stored value.
bool matches(AttributeType type, const QVariant& stored, const QVariant& wanted) {
  // A null wanted value matches only empty attributes, and an empty attribute matches no other
  // value.
  if (!wanted.isValid()) return !stored.isValid();
  if (!stored.isValid()) return false;
  switch (type) {
    case AttributeType::String:
      // Text compares case-sensitively, and only a QString is accepted as the wanted value.
      return wanted.metaType().id() == QMetaType::QString && stored.toString() == wanted.toString();
    case AttributeType::Integer64:
      // An unsigned wanted value above the qint64 maximum matches nothing instead of wrapping to a
      // negative number that a stored value could equal.
      if (wanted.metaType().id() == QMetaType::ULongLong || wanted.metaType().id() == QMetaType::ULong)
        return wanted.toULongLong() <= quint64(std::numeric_limits<qint64>::max()) &&
               stored.toLongLong() == wanted.toLongLong();
      // Other integer types compare after widening, so an int 3 matches a stored qint64 3.
      return isIntegral(wanted) && stored.toLongLong() == wanted.toLongLong();
    case AttributeType::Boolean:
      return wanted.metaType().id() == QMetaType::Bool && stored.toBool() == wanted.toBool();
  }
  return false;
}

}  // namespace

ManagedObjectContext::ManagedObjectContext(std::shared_ptr<PersistentStoreCoordinator> coordinator)
    : coordinator_(std::move(coordinator)), state_(std::make_shared<ManagedObjectContextState>()) {
  ZELVO_PRECONDITION(coordinator_ != nullptr && coordinator_->hasStore());
  state_->model = coordinator_->managedObjectModel();
  state_->coordinator = coordinator_.get();
  std::unique_ptr<StoreContents> contents = coordinator_->takeContents();
  // A null result means the store's rows have already been taken by another context.
  ZELVO_PRECONDITION(contents != nullptr);  // one context per store
  // The counters come from the store and not from the rows present, so new keys continue past keys
  // whose rows have been deleted.
  state_->maximumPrimaryKey = contents->maximumPrimaryKey;

  // Objects first, then the links between them; a key that names no row links nothing.
  for (const EntityDescription& entity : state_->model->entities()) {
    auto& objects = state_->objects[entity.name];
    for (const StoredRow& row : contents->rows[entity.name]) {
      auto object = makeObject(state_->model, entity);
      object->context_ = state_;
      object->primaryKey_ = row.primaryKey;
      object->uri_ = coordinator_->uriRepresentation({entity.name, row.primaryKey});
      object->values_ = row.values;
      // Loaded objects are registered here and count as persisted only once markSaved runs at the
      // end.
      object->registered_ = true;
      objects.emplace(row.primaryKey, std::move(object));
    }
  }
  qint64 dangling = 0;
  for (const EntityDescription& entity : state_->model->entities()) {
    auto& objects = state_->objects[entity.name];
    for (const StoredRow& row : contents->rows[entity.name]) {
      // at() cannot miss, because the first pass put every row of this entity into the map.
      auto& object = objects.at(row.primaryKey);
      for (size_t i = 0; i < entity.relationships.size(); ++i) {
        const RelationshipDescription& r = entity.relationships[i];
        // Only to-one columns are read; each to-many side is filled by setObject linking the
        // inverse end.
        if (r.toMany || row.toOne[i] == 0) continue;
        auto& destinations = state_->objects[r.destination];
        auto it = destinations.find(row.toOne[i]);
        if (it == destinations.end()) {
          ++dangling;
          continue;
        }
        // A one-to-one pair read from a damaged file may disagree; the first link wins.
        if (!state_->model->inverseOf(r)->toMany && object->object(r.name)) continue;
        // Both objects already carry this context's state, which setObject's precondition
        // requires.
        object->setObject(r.name, it->second);
      }
    }
  }
  if (dangling > 0) zelvoLog("Store: %lld links name rows that do not exist; they read as empty", dangling);
  // Snapshotting after linking makes the loaded state the baseline, so hasChanges is false right
  // after construction.
  for (auto& [name, objects] : state_->objects)
    for (auto& [key, object] : objects) object->markSaved();
}

ManagedObjectContext::~ManagedObjectContext() = default;

const std::shared_ptr<const ManagedObjectModel>& ManagedObjectContext::managedObjectModel() const {
  return state_->model;
}

std::shared_ptr<ManagedObject> ManagedObjectContext::createObject(const QString& entityName) {
  const EntityDescription* entity = state_->model->entity(entityName);
  ZELVO_PRECONDITION(entity != nullptr);
  // operator[] starts an entity with no stored counter at 0, so its first key is 1.
  qint64& maximum = state_->maximumPrimaryKey[entity->name];
  ZELVO_ASSERT(maximum < PersistentStoreCoordinator::kMaximumPrimaryKey);
  auto object = makeObject(state_->model, *entity);
  object->context_ = state_;
  // The key is taken even if the object is never inserted, so a dropped object's key and URI are
  // not handed out again.
  object->primaryKey_ = ++maximum;
  object->uri_ = coordinator_->uriRepresentation({entity->name, object->primaryKey_});
  return object;
}

void ManagedObjectContext::insertObject(const std::shared_ptr<ManagedObject>& object) {
  // The object must come from this context's createObject and must not have been inserted already.
  ZELVO_PRECONDITION(object != nullptr && object->context_.lock() == state_);
  ZELVO_PRECONDITION(!object->registered_ && !object->deleted_);
  object->registered_ = true;
  state_->objects[object->entityName()].emplace(object->primaryKey_, object);
}

std::shared_ptr<ManagedObject> ManagedObjectContext::insertNewObject(const QString& entityName) {
  auto object = createObject(entityName);
  insertObject(object);
  return object;
}

void ManagedObjectContext::deleteObject(const std::shared_ptr<ManagedObject>& object) {
  ZELVO_PRECONDITION(object != nullptr && object->context_.lock() == state_);
  // The flag is set before any recursion, so cycles of cascading relationships end here.
  if (object->deleted_) return;
  object->deleted_ = true;
  const EntityDescription& entity = object->entity();
  for (size_t i = 0; i < entity.relationships.size(); ++i) {
    const RelationshipDescription& r = entity.relationships[i];
    std::vector<std::shared_ptr<ManagedObject>> destinations;
    // Destinations are copied out first, because recursive deletes and unlinking change these link
    // lists while they are walked.
    for (const auto& link : object->links_[i])
      if (auto d = link.lock()) destinations.push_back(std::move(d));
    if (r.deleteRule == DeleteRule::Cascade) {
      // Each destination is deleted in turn, its own delete rules applying recursively.
      for (const auto& d : destinations) deleteObject(d);
    } else {
      // The others forget it: a to-one pointing here becomes empty.
      const RelationshipDescription* inverse = state_->model->inverseOf(r);
      for (const auto& d : destinations) {
        const int inverseIndex = d->relationshipIndex(inverse->name);
        auto& links = d->links_[size_t(inverseIndex)];
        // Removes every link back to the deleted object from the destination's inverse list: a
        // to-one pointing here reads as empty, and a to-many drops it.
        links.erase(std::remove_if(links.begin(), links.end(),
                                   [&](const std::weak_ptr<ManagedObject>& l) { return l.lock() == object; }),
                    links.end());
      }
    }
  }
  // Never saved: nothing to remove from the file, so it leaves at once.
  if (object->registered_ && !object->persisted_) {
    // A created object that was never inserted has registered_ false and is only flagged.
    state_->objects[entity.name].erase(object->primaryKey_);
    object->registered_ = false;
  }
}

std::optional<std::vector<std::shared_ptr<ManagedObject>>> ManagedObjectContext::executeFetchRequest(
    const FetchRequest& request, StoreError* error) const {
  const EntityDescription* entity = state_->model->entity(request.entityName);
  if (!entity) {
    if (error)
      *error = StoreError::store(StoreError::FetchFailed,
                                 QStringLiteral("The address book has no entity %1.").arg(request.entityName));
    return std::nullopt;
  }
  int index = -1;
  if (!request.key.isEmpty()) {
    for (size_t i = 0; i < entity->attributes.size(); ++i)
      if (entity->attributes[i].name == request.key) index = int(i);
    if (index < 0) {
      if (error)
        *error = StoreError::store(StoreError::FetchFailed,
                                   QStringLiteral("The entity %1 has no attribute %2.").arg(entity->name, request.key));
      return std::nullopt;
    }
  }
  std::vector<std::shared_ptr<ManagedObject>> result;
  for (const auto& [key, object] : state_->objects[entity->name]) {
    // Deleted objects stay in the map until a save succeeds, but fetches skip them.
    if (object->deleted_) continue;
    if (index >= 0 && !matches(entity->attributes[size_t(index)].type, object->values_[size_t(index)], request.value))
      continue;
    result.push_back(object);
  }
  return result;
}

std::shared_ptr<ManagedObject> ManagedObjectContext::objectWithID(const ManagedObjectID& id) const {
  auto entity = state_->objects.find(id.entityName);
  if (entity == state_->objects.end()) return nullptr;
  auto it = entity->second.find(id.primaryKey);
  if (it == entity->second.end() || it->second->deleted_) return nullptr;
  return it->second;
}

std::shared_ptr<ManagedObject> ManagedObjectContext::objectWithURI(const QUrl& uri) const {
  const auto id = coordinator_->managedObjectIDForURIRepresentation(uri);
  return id ? objectWithID(*id) : nullptr;
}

bool ManagedObjectContext::hasChanges() const {
  for (const auto& [name, objects] : state_->objects)
    for (const auto& [key, object] : objects)
      if (!object->persisted_ || object->deleted_ || object->hasUnsavedChanges()) return true;
  return false;
}

bool ManagedObjectContext::save(StoreError* error) {
  StoreSaveRequest request;
  // Writes each to-one link as the destination's key, or 0 when object() reports none, for
  // instance a deleted destination.
  auto rowOf = [](const ManagedObject& object) {
    StoredRow row;
    row.primaryKey = object.primaryKey_;
    row.values = object.values_;
    row.toOne.assign(object.entity().relationships.size(), 0);
    for (size_t i = 0; i < row.toOne.size(); ++i) {
      if (object.entity().relationships[i].toMany) continue;
      if (auto d = object.object(object.entity().relationships[i].name)) row.toOne[i] = d->primaryKey_;
    }
    return row;
  };
  for (const auto& [name, objects] : state_->objects) {
    for (const auto& [key, object] : objects) {
      if (object->deleted_) {
        // A deleted object that was never saved has no row, so nothing is sent for it.
        if (object->persisted_) request.deletes.emplace_back(&object->entity(), key);
      } else if (!object->persisted_) {
        request.inserts.push_back({&object->entity(), rowOf(*object)});
      } else if (object->hasUnsavedChanges()) {
        request.updates.push_back({&object->entity(), rowOf(*object)});
      }
    }
  }
  // With nothing pending the coordinator is not called, and the save reports success.
  if (request.inserts.empty() && request.updates.empty() && request.deletes.empty()) return true;
  // The key counters go with every save, including keys taken by objects that were created but not
  // inserted.
  request.maximumPrimaryKey = state_->maximumPrimaryKey;
  // Nothing in memory has changed yet, so on failure every change stays pending for a later save.
  if (!coordinator_->executeSave(request, error)) return false;

  // The file has it all now: deleted objects leave, the others are saved as they are.
  for (auto& [name, objects] : state_->objects) {
    for (auto it = objects.begin(); it != objects.end();) {
      if (it->second->deleted_) {
        it->second->registered_ = false;
        // erase returns the following iterator, which keeps the loop valid while entries are
        // removed.
        it = objects.erase(it);
      } else {
        it->second->markSaved();
        ++it;
      }
    }
  }
  return true;
}

std::shared_ptr<ManagedObject> ManagedObjectContext::makeObject(const std::shared_ptr<const ManagedObjectModel>& model,
                                                                const EntityDescription& entity) {
  ManagedObject::ConstructionKey key;
  // Known entities get their own classes so that the typed helpers can static_pointer_cast; any
  // other entity becomes a plain ManagedObject.
  if (entity.name == Site::kEntityName) return std::make_shared<Site>(key, model, entity);
  if (entity.name == SiteCamera::kEntityName) return std::make_shared<SiteCamera>(key, model, entity);
  if (entity.name == Favorite::kEntityName) return std::make_shared<Favorite>(key, model, entity);
  if (entity.name == FavoriteCamera::kEntityName) return std::make_shared<FavoriteCamera>(key, model, entity);
  return std::make_shared<ManagedObject>(key, model, entity);
}

}  // namespace zelvo
