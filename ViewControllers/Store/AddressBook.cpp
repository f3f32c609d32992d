#include "ViewControllers/Store/AddressBook.h"

#include <QTimer>
#include <algorithm>
#include <set>

#include "Foundation/Log.h"
#include "ViewControllers/Store/ConnectionTargetArchive.h"
#include "ViewControllers/Store/Favorite.h"
#include "ViewControllers/Store/FavoriteCamera.h"
#include "ViewControllers/Store/FavoriteCameraTarget.h"
#include "ViewControllers/Store/ManagedObjectContext.h"
#include "ViewControllers/Store/PersistentStoreCoordinator.h"
#include "ViewControllers/Store/Site.h"
#include "ViewControllers/Store/SiteCamera.h"
#include "ViewControllers/Store/SiteInfo.h"
#include "ViewControllers/Store/StoreError.h"

namespace zelvo {

namespace {

constexpr int kSiteCameraCount = 16;

bool isYes(const std::optional<bool>& flag) { return flag.value_or(false); }

// Two hidden copies of one record of the wall: what a copy takes from the record is equal.
bool sameWallRecord(const SiteInfo& a, const SiteInfo& b) {
  return objcEqual(a.name(), b.name()) && objcEqual(a.address(), b.address()) && objcEqual(a.port(), b.port()) &&
         objcEqual(a.user(), b.user()) && objcEqual(a.password(), b.password()) &&
         isYes(a.autoDetect()) == isYes(b.autoDetect());
}

// A site's record as the store holds it, with a camera count no recorder can report (a
// damaged or crafted file) bounded as a recorder's own count is: every holder of the
// record makes one row or node per camera.
std::shared_ptr<SiteInfo> recordOf(const Site& row) {
  std::shared_ptr<SiteInfo> record = SiteInfo::makeSiteInfo(row);
  const std::optional<qint64> count = record->cameraCount();
  if (count && (*count < 0 || *count > WallPlaneCount)) {
    const qint64 bounded = std::clamp<qint64>(*count, 0, WallPlaneCount);
    zelvoLog("AddressBook: site %s has %lld cameras in the store; it is shown with %lld",
             qPrintable(row.objectURI().toString()), static_cast<long long>(*count), static_cast<long long>(bounded));
    record->setCameraCount(bounded);
  }
  return record;
}

}  // namespace

const QString AddressBook::kUntitledFavorite = QStringLiteral("Untitled Favorite");

AddressBook::AddressBook(std::shared_ptr<ManagedObjectContext> context,
                         std::function<void(const StoreError&)> presentError)
    : context_(std::move(context)), presentError_(std::move(presentError)) {}

AddressBook::~AddressBook() {
  // What recorders reported last is not lost with the book; nobody is left to show a
  // failure, so it is logged.
  if (!recorderSave_ || !recorderSave_->isActive() || !hasStore() || !context_->hasChanges()) return;
  StoreError error;
  if (!context_->save(&error))
    zelvoLog("The recorders' camera titles could not be saved: %s", qPrintable(error.description));
}

bool AddressBook::save() {
  if (!hasStore()) return false;
  StoreError error;
  if (context_->save(&error)) {
    if (saved_) saved_();
    return true;
  }
  // The changes stay pending; the next save, at the latest at quit, tries again.
  if (presentError_) presentError_(error);
  return false;
}

void AddressBook::registerUndo(UndoStep step) {
  if (registerUndo_) registerUndo_(std::move(step));
}

void AddressBook::addSiteObserver(SiteObserver observer) { siteObservers_.push_back(std::move(observer)); }

void AddressBook::tell(const QUrl& siteID, unsigned fields, SiteChange::Origin origin) {
  if (fields == 0) return;
  SiteChange change;
  change.siteID = siteID;
  change.fields = fields;
  change.origin = origin;
  if (!change.has(SiteChange::Removed))
    if (const auto row = std::dynamic_pointer_cast<Site>(managedObjectWithID(siteID))) change.site = recordOf(*row);
  // A copy: an observer may add observers while it is told.
  const auto observers = siteObservers_;
  for (const auto& observer : observers)
    if (observer) observer(change);
}

std::shared_ptr<SiteInfo> AddressBook::siteInfo(const QUrl& siteID) const {
  const auto row = std::dynamic_pointer_cast<Site>(managedObjectWithID(siteID));
  if (!row || isYes(row->deleted()) || isYes(row->autoDetect())) return nullptr;
  return recordOf(*row);
}

std::shared_ptr<ManagedObject> AddressBook::managedObjectWithID(const std::optional<QUrl>& uri) const {
  if (!hasStore() || !uri) return nullptr;
  return context_->objectWithURI(*uri);
}

// Loading.

std::vector<std::shared_ptr<SiteInfo>> AddressBook::loadSiteInfo() const {
  std::vector<std::shared_ptr<SiteInfo>> sites;
  if (!hasStore()) return sites;
  StoreError error;
  const auto rows = context_->fetch<Site>({}, {}, &error);
  if (!rows) {
    if (presentError_) presentError_(error);
    return sites;
  }
  for (const std::shared_ptr<Site>& site : *rows) {
    if (isYes(site->deleted()) || isYes(site->autoDetect())) continue;
    sites.push_back(recordOf(*site));
  }
  return sites;
}

std::shared_ptr<SiteInfo> AddressBook::siteInfoWithID(const QUrl& uri, const FavoriteCameraMap& favorites) const {
  for (const auto& [plane, camera] : favorites) {
    if (camera && camera->siteInfo() && objcEqual(camera->siteInfo()->siteID(), std::optional<QUrl>(uri)))
      return camera->siteInfo();
  }
  const std::shared_ptr<Site> site = std::dynamic_pointer_cast<Site>(managedObjectWithID(uri));
  if (!site) return nullptr;
  std::shared_ptr<SiteInfo> info = recordOf(*site);
  // Favourites stored before one hidden row per recorder hold a row per plane, each a
  // copy of the same wall record: they are one site, or a plane would name its site as
  // often as the favourite has planes of it.
  if (isYes(site->deleted()))
    for (const auto& [plane, camera] : favorites)
      if (camera && camera->siteInfo() && sameWallRecord(*camera->siteInfo(), *info)) return camera->siteInfo();
  return info;
}

std::shared_ptr<FavoriteTarget> AddressBook::favoriteTarget(const Favorite& favorite) const {
  auto target = FavoriteTarget::create();
  target->setName(favorite.name());
  target->setFavoriteID(favorite.objectURI());
  for (const std::shared_ptr<FavoriteCamera>& camera : favorite.cameras()) {
    const qint64 plane = camera->planeNumber().value_or(-1);
    if (plane < 0 || plane >= WallPlaneCount) {
      zelvoLog("AddressBook: favourite plane %lld left out: no such plane", static_cast<long long>(plane));
      continue;
    }
    const QUrl uri(camera->siteID().value_or(QString()));
    std::shared_ptr<SiteInfo> site = uri.isValid() ? siteInfoWithID(uri, target->favoriteCameras()) : nullptr;
    if (!site) {
      zelvoLog("AddressBook: favourite plane %lld left out: its site is not in the store",
               static_cast<long long>(plane));
      continue;
    }
    auto entry = FavoriteCameraTarget::create();
    entry->setCamera(camera->cameraNumber().value_or(0));
    entry->setSiteInfo(site);
    target->favoriteCameras()[plane] = entry;
  }
  return target;
}

std::vector<std::shared_ptr<FavoriteTarget>> AddressBook::loadFavoriteInfo() const {
  std::vector<std::shared_ptr<FavoriteTarget>> favorites;
  if (!hasStore()) return favorites;
  StoreError error;
  const auto rows = context_->fetch<Favorite>({}, {}, &error);
  if (!rows) {
    if (presentError_) presentError_(error);
    return favorites;
  }
  for (const std::shared_ptr<Favorite>& favorite : *rows) favorites.push_back(favoriteTarget(*favorite));
  return favorites;
}

// Sites.

std::shared_ptr<Site> AddressBook::newSite() const {
  if (!hasStore()) return nullptr;
  // The new row joins the store only once the dialog is done: a save while the dialog is
  // open (the sequence of events goes on) must not store a half-filled site.
  return context_->createObject<Site>();
}

std::shared_ptr<SiteInfo> AddressBook::addSite(const std::shared_ptr<Site>& site) {
  if (!hasStore() || !site) return nullptr;
  context_->insertObject(site);
  for (int i = 1; i <= kSiteCameraCount; ++i) {
    const std::shared_ptr<SiteCamera> camera = context_->insertNewObject<SiteCamera>();
    camera->setTitle(QStringLiteral("CAM%1").arg(i));
    camera->setCameraIndex(i);
    camera->setSite(site);
  }
  save();
  const QUrl id = site->objectURI();
  registerUndo({QStringLiteral("Add Site"), [this, id] { setSiteDeleted(id, true, SiteChange::Origin::Undo); },
                [this, id] { setSiteDeleted(id, false, SiteChange::Origin::Redo); }});
  std::shared_ptr<SiteInfo> info = recordOf(*site);
  if (listener_) listener_->siteAdded(info);
  tell(id, SiteChange::Added, SiteChange::Origin::Addition);
  return info;
}

AddressBook::SiteValues AddressBook::siteValues(const Site& site) {
  SiteValues values;
  values.name = site.name();
  values.address = site.address();
  values.dvrInfo = site.dvrInfo();
  values.user = site.user();
  values.password = site.password();
  values.port = site.port();
  values.index = site.index();
  values.cameraCount = site.cameraCount();
  values.autoLogin = site.autoLogin();
  return values;
}

unsigned AddressBook::changedOperatorFields(const SiteValues& before, const SiteValues& after) {
  unsigned fields = 0;
  if (before.name != after.name) fields |= SiteChange::Name;
  if (before.address != after.address) fields |= SiteChange::Address;
  if (before.port != after.port) fields |= SiteChange::Port;
  // An absent user or password logs in as "": no change between the two.
  if (before.user.value_or(QString()) != after.user.value_or(QString())) fields |= SiteChange::User;
  if (before.password.value_or(QString()) != after.password.value_or(QString())) fields |= SiteChange::Password;
  if (before.autoLogin.value_or(false) != after.autoLogin.value_or(false)) fields |= SiteChange::AutoLogin;
  if (before.dvrInfo != after.dvrInfo) fields |= SiteChange::DvrInfo;
  return fields;
}

void AddressBook::siteEdited(SiteInfo& record, const std::shared_ptr<Site>& row, const SiteValues& before) {
  if (!hasStore() || !row) return;
  record.setName(row->name());
  record.setAddress(row->address());
  record.setPort(row->port());
  record.setDvrInfo(row->dvrInfo());
  record.setAutoLogin(row->autoLogin());
  record.setUser(row->user());
  record.setPassword(row->password());
  // The count is the recorder's, as the row holds it now: a report that came while the
  // dialog was open is newer than `before`. The caller's record may be older than the row
  // (a tree row's copy keeps the titles it was loaded with): the camera rows stay as the
  // recorder left them.
  record.setCameraCount(row->cameraCount());
  if (context_->hasChanges()) save();
  const SiteValues after = siteValues(*row);
  const unsigned changed = changedOperatorFields(before, after);
  if (changed == 0) return;
  const QUrl id = row->objectURI();
  // Only what the operator edits goes back and forth: the camera count and titles stay
  // what the recorder last reported.
  auto apply = [this, id](const SiteValues& values, SiteChange::Origin origin) {
    const auto site = std::dynamic_pointer_cast<Site>(managedObjectWithID(id));
    if (!site) return;
    const unsigned fields = changedOperatorFields(siteValues(*site), values);
    setOperatorValues(*site, values);
    save();
    if (isYes(site->deleted())) return;
    tell(id, fields, origin);
  };
  registerUndo({QStringLiteral("Edit Site"), [apply, before] { apply(before, SiteChange::Origin::Undo); },
                [apply, after] { apply(after, SiteChange::Origin::Redo); }});
  tell(id, changed, SiteChange::Origin::Dialog);
}

void AddressBook::setOperatorValues(Site& site, const SiteValues& values) {
  site.setName(values.name);
  site.setAddress(values.address);
  site.setDvrInfo(values.dvrInfo);
  site.setUser(values.user);
  site.setPassword(values.password);
  site.setPort(values.port);
  site.setAutoLogin(values.autoLogin);
}

bool AddressBook::setSiteDeleted(const QUrl& siteID, bool deleted, SiteChange::Origin origin) {
  const auto site = std::dynamic_pointer_cast<Site>(managedObjectWithID(siteID));
  if (!site) return false;
  site->setDeleted(deleted);
  // Saved at once: a crash must not bring a removed site back.
  save();
  if (listener_) {
    if (deleted)
      listener_->siteRemoved(siteID);
    else
      listener_->siteAdded(recordOf(*site));
  }
  tell(siteID, deleted ? SiteChange::Removed : SiteChange::Added, origin);
  return true;
}

bool AddressBook::removeSite(const QUrl& siteID) {
  const auto site = std::dynamic_pointer_cast<Site>(managedObjectWithID(siteID));
  if (!site || isYes(site->deleted())) return false;
  setSiteDeleted(siteID, true, SiteChange::Origin::Removal);
  registerUndo({QStringLiteral("Remove Site"),
                [this, siteID] { setSiteDeleted(siteID, false, SiteChange::Origin::Undo); },
                [this, siteID] { setSiteDeleted(siteID, true, SiteChange::Origin::Redo); }});
  return true;
}

int AddressBook::purgeRemovedSites() {
  if (!hasStore()) return 0;
  // A store that cannot keep changes keeps its rows: deletions that no save can write
  // would stay pending, and every quit would then ask whether to lose them.
  if (const auto coordinator = context_->persistentStoreCoordinator(); coordinator && coordinator->readOnlyNotice())
    return 0;
  StoreError error;
  const auto sites = context_->fetch<Site>({}, {}, &error);
  const auto favorites = context_->fetch<Favorite>({}, {}, &error);
  if (!sites || !favorites) {
    if (presentError_) presentError_(error);
    return 0;
  }
  std::set<QUrl> named;
  for (const std::shared_ptr<Favorite>& favorite : *favorites)
    for (const std::shared_ptr<FavoriteCamera>& camera : favorite->cameras())
      if (camera->siteID()) named.insert(QUrl(*camera->siteID()));
  int purged = 0;
  for (const std::shared_ptr<Site>& site : *sites) {
    if (!isYes(site->deleted()) || named.count(site->objectURI())) continue;
    for (const std::shared_ptr<SiteCamera>& camera : site->cameras()) context_->deleteObject(camera);
    context_->deleteObject(site);
    ++purged;
  }
  // One save: a crash keeps all of them or none.
  if (purged > 0) save();
  return purged;
}

// Favourites.

std::shared_ptr<QUrl> AddressBook::favoriteHandle(const QUrl& favoriteID) {
  if (const auto found = favoriteHandles_.find(favoriteID); found != favoriteHandles_.end())
    if (std::shared_ptr<QUrl> handle = found->second.lock()) return handle;
  auto handle = std::make_shared<QUrl>(favoriteID);
  favoriteHandles_[favoriteID] = handle;
  return handle;
}

void AddressBook::moveFavoriteHandle(const std::shared_ptr<QUrl>& handle, const QUrl& favoriteID) {
  favoriteHandles_.erase(*handle);
  *handle = favoriteID;
  favoriteHandles_[favoriteID] = handle;
  // Handles whose steps are all gone are dropped as the map is touched.
  std::erase_if(favoriteHandles_, [](const auto& entry) { return entry.second.expired(); });
}

void AddressBook::addAutoSite(SiteInfo& site, bool keepTitles) {
  const std::shared_ptr<Site> row = context_->insertNewObject<Site>();
  row->setName(site.name());
  row->setAddress(site.address());
  row->setPort(site.port());
  row->setCameraCount(site.cameraCount());
  row->setAutoDetect(site.autoDetect());
  row->setAutoLogin(site.autoLogin());
  row->setUser(site.user());
  row->setPassword(site.password());
  row->setDvrInfo(QString());
  row->setDeleted(true);
  // A hidden site titles at most the wall's planes: the camera count comes from the
  // recorder.
  const qint64 count = std::min<qint64>(site.cameraCount().value_or(0), WallPlaneCount);
  for (qint64 i = 1; i <= count; ++i) {
    const std::shared_ptr<SiteCamera> camera = context_->insertNewObject<SiteCamera>();
    const QString title = keepTitles ? site.cameraTitleAtIndex(i) : QString();
    camera->setTitle(title.isEmpty() ? QStringLiteral("Cam%1").arg(i) : title);
    camera->setCameraIndex(i);
    camera->setSite(row);
  }
  site.setSiteID(row->objectURI());
}

std::shared_ptr<FavoriteTarget> AddressBook::storeFavorite(const QString& name, const std::vector<WallCamera>& wall,
                                                           bool keepTitles) {
  const std::shared_ptr<Favorite> favorite = context_->insertNewObject<Favorite>();
  favorite->setName(name);
  auto target = FavoriteTarget::create();
  target->setName(name);
  // One hidden row per record: the planes that share a record (the cameras of one
  // recorder) name one site, read back as one record.
  std::set<const SiteInfo*> stored;
  for (const WallCamera& plane : wall) {
    if (!plane.site) continue;
    if (stored.insert(plane.site.get()).second) addAutoSite(*plane.site, keepTitles);
    const std::shared_ptr<FavoriteCamera> camera = context_->insertNewObject<FavoriteCamera>();
    camera->setCameraNumber(plane.camera);
    camera->setPlaneNumber(plane.plane);
    camera->setSiteID(plane.site->siteID() ? std::optional<QString>(plane.site->siteID()->toString()) : std::nullopt);
    camera->setFavorite(favorite);
    auto entry = FavoriteCameraTarget::create();
    entry->setCamera(plane.camera);
    entry->setSiteInfo(plane.site);
    target->favoriteCameras()[plane.plane] = entry;
  }
  // One save for the whole favourite: a crash leaves all of it or none.
  save();
  target->setFavoriteID(favorite->objectURI());
  return target;
}

std::optional<AddressBook::FavoriteSnapshot> AddressBook::snapshotFavorite(const QUrl& favoriteID) const {
  const auto favorite = std::dynamic_pointer_cast<Favorite>(managedObjectWithID(favoriteID));
  if (!favorite) return std::nullopt;
  const std::shared_ptr<FavoriteTarget> target = favoriteTarget(*favorite);
  FavoriteSnapshot snapshot;
  snapshot.name = favorite->name().value_or(QString());
  // Planes that shared a record share its copy, as they did on the wall.
  std::map<const SiteInfo*, std::shared_ptr<SiteInfo>> copies;
  for (const auto& [plane, camera] : target->favoriteCameras()) {
    std::shared_ptr<SiteInfo>& copy = copies[camera->siteInfo().get()];
    if (!copy) copy = deepCopy(*camera->siteInfo());
    snapshot.wall.push_back({plane, camera->camera(), copy});
  }
  return snapshot;
}

std::shared_ptr<FavoriteTarget> AddressBook::addFavorite(const std::vector<WallCamera>& wall) {
  if (!hasStore()) return nullptr;
  const QString name = handleDuplicatedName(kUntitledFavorite, Favorite::kEntityName, QUrl());
  // One copy of the wall's record per recorder: the wall's own record keeps its login
  // choice and its stored identity, whatever the favourite stores.
  std::map<const SiteInfo*, std::shared_ptr<SiteInfo>> copies;
  std::vector<WallCamera> stored;
  for (const WallCamera& plane : wall) {
    if (!plane.site || plane.plane < 0 || plane.plane >= WallPlaneCount) continue;
    std::shared_ptr<SiteInfo>& copy = copies[plane.site.get()];
    if (!copy) {
      copy = deepCopy(*plane.site);
      copy->setAutoLogin(true);
    }
    stored.push_back({plane.plane, plane.camera, copy});
  }
  std::shared_ptr<FavoriteTarget> target = storeFavorite(name, stored, false);
  if (listener_) listener_->favoriteAdded(target, true);
  registerFavoriteRemoval(favoriteHandle(*target->favoriteID()), QStringLiteral("Add Favorite"), false);
  return target;
}

// Adding a favourite is undone by its removal, and a removal by storing it again; the
// snapshot is taken at each removal, so that it holds the name the favourite had then.
void AddressBook::registerFavoriteRemoval(const std::shared_ptr<QUrl>& handle, const QString& actionName,
                                          bool removedNow) {
  auto snapshot = std::make_shared<std::optional<FavoriteSnapshot>>();
  auto remove = [this, handle, snapshot] {
    *snapshot = snapshotFavorite(*handle);
    if (deleteFavorite(*handle) && listener_) listener_->favoriteRemoved(*handle);
  };
  auto restore = [this, handle, snapshot] {
    if (!*snapshot) return;
    std::vector<WallCamera> wall = (*snapshot)->wall;
    // Planes that shared a record share its copy.
    std::map<const SiteInfo*, std::shared_ptr<SiteInfo>> copies;
    for (WallCamera& plane : wall) {
      if (!plane.site) continue;
      std::shared_ptr<SiteInfo>& copy = copies[plane.site.get()];
      if (!copy) copy = deepCopy(*plane.site);
      plane.site = copy;
    }
    std::shared_ptr<FavoriteTarget> target = storeFavorite((*snapshot)->name, wall, true);
    moveFavoriteHandle(handle, *target->favoriteID());
    if (listener_) listener_->favoriteAdded(target, false);
  };
  if (removedNow) {
    remove();
    registerUndo({actionName, restore, remove});
  } else {
    registerUndo({actionName, remove, restore});
  }
}

bool AddressBook::deleteFavorite(const QUrl& favoriteID) {
  const auto favorite = std::dynamic_pointer_cast<Favorite>(managedObjectWithID(favoriteID));
  if (!favorite) return false;
  // The hidden sites made for this favourite go with it; a site another favourite also
  // names, or one the operator sees, stays.
  std::set<QUrl> own;
  for (const std::shared_ptr<FavoriteCamera>& camera : favorite->cameras())
    if (camera->siteID()) own.insert(QUrl(*camera->siteID()));
  if (const auto others = context_->fetch<Favorite>())
    for (const std::shared_ptr<Favorite>& other : *others) {
      if (other == favorite) continue;
      for (const std::shared_ptr<FavoriteCamera>& camera : other->cameras())
        if (camera->siteID()) own.erase(QUrl(*camera->siteID()));
    }
  for (const QUrl& uri : own) {
    const auto site = std::dynamic_pointer_cast<Site>(managedObjectWithID(uri));
    if (site && isYes(site->deleted())) context_->deleteObject(site);
  }
  context_->deleteObject(favorite);
  save();
  return true;
}

bool AddressBook::removeFavorite(const QUrl& favoriteID) {
  if (!std::dynamic_pointer_cast<Favorite>(managedObjectWithID(favoriteID))) return false;
  registerFavoriteRemoval(favoriteHandle(favoriteID), QStringLiteral("Remove Favorite"), true);
  return true;
}

std::optional<QString> AddressBook::renameFavorite(const QUrl& favoriteID, const QString& title) {
  const auto favorite = std::dynamic_pointer_cast<Favorite>(managedObjectWithID(favoriteID));
  if (!favorite) return std::nullopt;
  const QString before = favorite->name().value_or(QString());
  const QString wanted = title.isEmpty() ? before : title;
  const QString name = handleDuplicatedName(wanted, Favorite::kEntityName, favorite->objectURI());
  favorite->setName(name);
  save();
  if (name != before) {
    const std::shared_ptr<QUrl> handle = favoriteHandle(favoriteID);
    auto apply = [this, handle](const QString& value) {
      const auto row = std::dynamic_pointer_cast<Favorite>(managedObjectWithID(*handle));
      if (!row) return;
      row->setName(value);
      save();
      if (listener_) listener_->favoriteRenamed(*handle, value);
    };
    registerUndo(
        {QStringLiteral("Rename Favorite"), [apply, before] { apply(before); }, [apply, name] { apply(name); }});
  }
  return name;
}

// Unique names.

bool AddressBook::checkValidateName(const std::vector<std::shared_ptr<ManagedObject>>& rows,
                                    const QUrl& objectID) const {
  for (const std::shared_ptr<ManagedObject>& row : rows) {
    if (row->objectURI() == objectID) continue;
    if (const auto site = std::dynamic_pointer_cast<Site>(row)) {
      if (!isYes(site->deleted()) && !isYes(site->autoDetect())) return true;
    } else if (std::dynamic_pointer_cast<Favorite>(row)) {
      return true;
    }
  }
  return false;
}

bool AddressBook::fetchEntity(const QString& entity, const QString& key, const QString& value,
                              const QUrl& objectID) const {
  if (!hasStore()) return false;
  StoreError error;
  const auto rows = context_->executeFetchRequest(FetchRequest::where(entity, key, value), &error);
  if (!rows) {
    // Counted as no clash: the name check must not stop the operator.
    if (presentError_) presentError_(error);
    return false;
  }
  return checkValidateName(*rows, objectID);
}

QString AddressBook::handleDuplicatedName(const QString& name, const QString& entity, const QUrl& objectID) const {
  if (!fetchEntity(entity, QStringLiteral("name"), name, objectID)) return name;
  for (int n = 2;; ++n) {
    QString candidate = QStringLiteral("%1(%2)").arg(name).arg(n);
    if (!fetchEntity(entity, QStringLiteral("name"), candidate, objectID)) return candidate;
  }
}

bool AddressBook::hasSameSiteName(const QString& name, const QUrl& objectID) const {
  return fetchEntity(Site::kEntityName, QStringLiteral("name"), name, objectID);
}

// What recorders report.

unsigned AddressBook::writeRecorderFields(const SiteInfo& site) {
  const std::shared_ptr<Site> row = std::dynamic_pointer_cast<Site>(managedObjectWithID(site.siteID()));
  if (!row) return 0;
  unsigned fields = 0;
  if (row->cameraCount() != site.cameraCount()) fields |= SiteChange::CameraCount;
  row->setCameraCount(site.cameraCount());
  // No count known: the rows stay as they are.
  if (!site.cameraCount()) return fields;
  // The rows follow the count: beyond it they go, below it each number has one.
  const qint64 count = std::clamp<qint64>(site.cameraCount().value_or(0), 0, WallPlaneCount);
  std::set<qint64> present;
  for (const std::shared_ptr<SiteCamera>& camera : row->cameras()) {
    const qint64 index = camera->cameraIndex().value_or(0);
    if (index < 1 || index > count || present.count(index)) {
      context_->deleteObject(camera);
      fields |= SiteChange::CameraTitles;
      continue;
    }
    present.insert(index);
    const QString title = site.cameraTitleAtIndex(index);
    // A recorder that reports no title for a camera leaves the stored one.
    if (!title.isEmpty() && camera->title() != std::optional<QString>(title)) {
      camera->setTitle(title);
      fields |= SiteChange::CameraTitles;
    }
  }
  for (qint64 index = 1; index <= count; ++index) {
    if (present.count(index)) continue;
    const std::shared_ptr<SiteCamera> camera = context_->insertNewObject<SiteCamera>();
    const QString title = site.cameraTitleAtIndex(index);
    camera->setTitle(title.isEmpty() ? QStringLiteral("CAM%1").arg(index) : title);
    camera->setCameraIndex(index);
    camera->setSite(row);
    fields |= SiteChange::CameraTitles;
  }
  return fields;
}

void AddressBook::updateSite(const SiteInfo& site) {
  if (!hasStore()) return;
  const unsigned fields = writeRecorderFields(site);
  // A new count brings or takes rows, which happens once a login: saved at once, as the
  // store works slower with unsaved rows in it. Titles may change many times a second.
  if (fields & SiteChange::CameraCount)
    save();
  else if (context_->hasChanges())
    saveRecorderFactsSoon();
  if (site.siteID()) tell(*site.siteID(), fields, SiteChange::Origin::Recorder);
}

void AddressBook::saveRecorderFactsSoon() {
  if (!recorderSave_) {
    recorderSave_ = std::make_unique<QTimer>();
    recorderSave_->setSingleShot(true);
    recorderSave_->setInterval(kRecorderSaveInterval);
    QObject::connect(recorderSave_.get(), &QTimer::timeout, [this] {
      if (context_->hasChanges()) save();
    });
  }
  // Not pushed back by the next report: a recorder that never stops reporting is
  // still saved every interval.
  if (!recorderSave_->isActive()) recorderSave_->start();
}

}  // namespace zelvo
