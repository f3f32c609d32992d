#pragma once
// The address book: the sites and favourites of the store, and what may be done to them.
// Adds, edits and removes sites, stores a wall as a favourite, renames and removes
// favourites, keeps names unique and writes what recorders report back into the store.
// Each change the operator makes is handed to the undo registrar as one step that can be
// taken back and done again; the listener hears every change, also those undo and redo
// make, so that what shows the book can follow. No widgets: the main window asks the
// questions (dialogs, the remove alert) and calls in here. Main thread only.

#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ViewControllers/Store/FavoriteTarget.h"
#include "ViewControllers/Store/WallPlaneCount.h"

class QTimer;

namespace zelvo {

class Favorite;
class ManagedObject;
class ManagedObjectContext;
class Site;
class SiteInfo;
struct StoreError;

class AddressBook {
 public:
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void siteAdded(const std::shared_ptr<SiteInfo>& site) = 0;
    virtual void siteRemoved(const QUrl& siteID) = 0;
    // New: the operator has just stored it (it starts its rename); not new: it came back.
    virtual void favoriteAdded(const std::shared_ptr<FavoriteTarget>& favorite, bool isNew) = 0;
    virtual void favoriteRenamed(const QUrl& favoriteID, const QString& name) = 0;
    virtual void favoriteRemoved(const QUrl& favoriteID) = 0;
  };

  // One change to a site's facts, as every holder of them hears it: which site, which
  // fields (the operator's, or what its recorder reported), and what made it. The book is
  // the one owner of a site's facts; the others refer to the site by its identity and
  // take the facts from `site`, the store's row as it is after the change.
  struct SiteChange {
    enum class Origin { Dialog, Undo, Redo, Recorder, Removal, Addition };
    enum Field : unsigned {
      Name = 1u << 0,
      Address = 1u << 1,
      Port = 1u << 2,
      User = 1u << 3,
      Password = 1u << 4,
      AutoLogin = 1u << 5,
      DvrInfo = 1u << 6,
      CameraCount = 1u << 7,
      CameraTitles = 1u << 8,
      Removed = 1u << 9,
      Added = 1u << 10,
    };
    // What a connection to the recorder is made with.
    static constexpr unsigned ConnectionFields = Address | Port | User | Password;
    static constexpr unsigned OperatorFields = Name | Address | Port | User | Password | AutoLogin | DvrInfo;
    static constexpr unsigned RecorderFields = CameraCount | CameraTitles;

    QUrl siteID;
    unsigned fields = 0;
    Origin origin = Origin::Dialog;
    // Null for a removal.
    std::shared_ptr<const SiteInfo> site;
    bool has(unsigned field) const { return (fields & field) != 0; }
  };
  using SiteObserver = std::function<void(const SiteChange&)>;

  // One change, as undo takes it back; its name says what it was ("Add Site").
  struct UndoStep {
    QString actionName;
    std::function<void()> undo;
    std::function<void()> redo;
  };

  // A bound plane of the wall: the camera on it and the record of its recorder.
  struct WallCamera {
    qint64 plane = 0;
    qint64 camera = 0;
    std::shared_ptr<SiteInfo> site;
  };

  // The values of a site as the site dialog shows them, with the camera count and index,
  // which only the recorder knows: the dialog's edit, undo and redo leave those alone.
  struct SiteValues {
    std::optional<QString> name, address, dvrInfo, user, password;
    std::optional<qint64> port, index, cameraCount;
    std::optional<bool> autoLogin;
    bool operator==(const SiteValues&) const = default;
  };

  static const QString kUntitledFavorite;

  // Without a context every operation does nothing; store errors go to the presenter.
  AddressBook(std::shared_ptr<ManagedObjectContext> context, std::function<void(const StoreError&)> presentError);
  ~AddressBook();
  AddressBook(const AddressBook&) = delete;
  AddressBook& operator=(const AddressBook&) = delete;

  void setListener(Listener* listener) { listener_ = listener; }
  // Observers hear every change of a site, in the order they were added, for the
  // book's life.
  void addSiteObserver(SiteObserver observer);
  void setUndoRegistrar(std::function<void(UndoStep)> registrar) { registerUndo_ = std::move(registrar); }
  // Told after every save that worked (a failing store's notice can go).
  void setSaveListener(std::function<void()> saved) { saved_ = std::move(saved); }

  bool hasStore() const { return context_ != nullptr; }
  const std::shared_ptr<ManagedObjectContext>& context() const { return context_; }

  // The operator's sites (neither removed nor made for a favourite) and every favourite.
  std::vector<std::shared_ptr<SiteInfo>> loadSiteInfo() const;
  std::vector<std::shared_ptr<FavoriteTarget>> loadFavoriteInfo() const;

  // The stored object a URI names, or null.
  std::shared_ptr<ManagedObject> managedObjectWithID(const std::optional<QUrl>& uri) const;

  // The operator's site with this identity as the store holds it now (a fresh record);
  // null when there is none, or when it was removed or is a favourite's hidden copy.
  std::shared_ptr<SiteInfo> siteInfo(const QUrl& siteID) const;

  // A new site for the dialog to fill: not in the book (saves ignore it) until addSite.
  std::shared_ptr<Site> newSite() const;
  // The filled site joins the book with its sixteen cameras and is saved.
  std::shared_ptr<SiteInfo> addSite(const std::shared_ptr<Site>& site);

  static SiteValues siteValues(const Site& site);
  // The dialog has changed the operator's fields of the row from `before` (or, cancelled,
  // nothing): the record takes the row's values, and a change becomes one undo step. The
  // camera count and titles stay what the recorder last reported, also when it reported
  // while the dialog was open.
  void siteEdited(SiteInfo& record, const std::shared_ptr<Site>& row, const SiteValues& before);

  // A site is only flagged, so that favourites' records stay resolvable; saved at once.
  bool removeSite(const QUrl& siteID);
  // The favourite goes with the hidden sites only it used; saved at once.
  bool removeFavorite(const QUrl& favoriteID);

  // Stores the wall under the first free "Untitled Favorite" name: one hidden site for
  // each plane, logging in by itself. The wall's records are copied, never changed.
  std::shared_ptr<FavoriteTarget> addFavorite(const std::vector<WallCamera>& wall);
  // The title made unique among favourites; an empty one keeps the stored name. Answers
  // the name stored, or nothing when there is no such favourite.
  std::optional<QString> renameFavorite(const QUrl& favoriteID, const QString& title);

  // Another live site has this name (the row `objectID` itself does not count).
  bool hasSameSiteName(const QString& name, const QUrl& objectID) const;
  QString handleDuplicatedName(const QString& name, const QString& entity, const QUrl& objectID) const;

  // A recorder's camera count and titles go to its stored site: its camera rows follow
  // the count (those beyond it go, missing ones come), up to the wall's planes. The rows
  // change (and observers hear of it) at once; a new count is saved at once, new titles
  // within kRecorderSaveInterval, in one save for every report that came meanwhile, since
  // a recorder may retitle its cameras many times a second.
  void updateSite(const SiteInfo& site);
  static constexpr std::chrono::milliseconds kRecorderSaveInterval{200};

  // Removed sites that no undo can bring back any more and that no favourite names go,
  // with their cameras, in one save; run at start and at quit, when the undo history is
  // empty or about to go. Answers how many went.
  int purgeRemovedSites();

  bool save();

 private:
  std::shared_ptr<FavoriteTarget> favoriteTarget(const Favorite& favorite) const;
  std::shared_ptr<SiteInfo> siteInfoWithID(const QUrl& uri, const FavoriteCameraMap& favorites) const;
  bool fetchEntity(const QString& entity, const QString& key, const QString& value, const QUrl& objectID) const;
  bool checkValidateName(const std::vector<std::shared_ptr<ManagedObject>>& rows, const QUrl& objectID) const;
  void addAutoSite(SiteInfo& site, bool keepTitles);
  std::shared_ptr<FavoriteTarget> storeFavorite(const QString& name, const std::vector<WallCamera>& wall,
                                                bool keepTitles);
  struct FavoriteSnapshot {
    QString name;
    std::vector<WallCamera> wall;
  };
  std::optional<FavoriteSnapshot> snapshotFavorite(const QUrl& favoriteID) const;
  bool deleteFavorite(const QUrl& favoriteID);
  // A favourite's URI changes when undo or redo stores it again: the steps hold a handle
  // that follows it.
  std::shared_ptr<QUrl> favoriteHandle(const QUrl& favoriteID);
  void moveFavoriteHandle(const std::shared_ptr<QUrl>& handle, const QUrl& favoriteID);
  void registerFavoriteRemoval(const std::shared_ptr<QUrl>& handle, const QString& actionName, bool removedNow);
  void setOperatorValues(Site& site, const SiteValues& values);
  // The count and titles into the row (not saved); the fields that changed.
  unsigned writeRecorderFields(const SiteInfo& site);
  static unsigned changedOperatorFields(const SiteValues& before, const SiteValues& after);
  void tell(const QUrl& siteID, unsigned fields, SiteChange::Origin origin);
  // Saves what recorders reported once the interval has passed, unless a save came first.
  void saveRecorderFactsSoon();
  bool setSiteDeleted(const QUrl& siteID, bool deleted, SiteChange::Origin origin);
  void registerUndo(UndoStep step);

  std::shared_ptr<ManagedObjectContext> context_;
  std::function<void(const StoreError&)> presentError_;
  std::function<void(UndoStep)> registerUndo_;
  std::function<void()> saved_;
  Listener* listener_ = nullptr;
  std::map<QUrl, std::weak_ptr<QUrl>> favoriteHandles_;
  std::vector<SiteObserver> siteObservers_;
  std::unique_ptr<QTimer> recorderSave_;
};

}  // namespace zelvo
