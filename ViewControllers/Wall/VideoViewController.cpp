#include "ViewControllers/Wall/VideoViewController.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>

#include "Decoder/AudioDecoder.h"
#include "Foundation/Assert.h"
#include "Foundation/Log.h"
#include "Foundation/MainThread.h"
#include "Network/Packet.h"
#include "Network/SyncOptionType.h"
#include "Network/SystemInfoSyncOption.h"
#include "ViewControllers/Store/ConnectionTargetArchive.h"
#include "ViewControllers/Wall/VideoViewDropRules.h"

namespace zelvo {

namespace {

const CameraInfo* findCameraInfo(const CameraInfoArray& cameras, int64_t camera) {
  if (!cameras) return nullptr;
  for (const CameraInfo& info : *cameras)
    if (info.number() == camera) return &info;
  return nullptr;
}

// A camera whose sound may be played: its video is on and it is not covert.
bool soundPlayable(const CameraInfo* info) { return info && info->status() == 1 && info->covertLevel() == 1; }

// An absent user or password is sent as "", so it matches "".
bool sameText(const std::optional<QString>& a, const std::optional<QString>& b) {
  return a.value_or(QString()) == b.value_or(QString());
}

// An empty identifier is no identifier: it matches nothing.
bool sameSiteID(const std::optional<QUrl>& a, const std::optional<QUrl>& b) {
  return a && b && !a->isEmpty() && !b->isEmpty() && *a == *b;
}

unsigned portOf(const SiteInfo& site) {
  qint64 port = site.port().value_or(0);
  // Out of range: 0, which the client refuses with its own reason.
  return port < 0 || port > 0xFFFFFFFFll ? 0u : static_cast<unsigned>(port);
}

}  // namespace

struct VideoViewController::ClientRecord {
  // Its frames go nowhere once the record has gone (the handler reaches the controller).
  ~ClientRecord() {
    if (client) client->setMediaFrameHandler({});
  }
  std::shared_ptr<LiveClientPort> client;
  std::vector<Observation> observations;
  // The text of the last login refusal, until the client connects again.
  std::optional<std::string> loginRefusal;
  // The words of how the last connection ended, until the client connects again.
  std::optional<std::string> disconnection;
  // A site without cameras dropped on a plane: the client connects to learn how many the
  // recorder has, and binds them from this plane once it is logged in. No plane holds
  // the client until then.
  struct LearningDrop {
    int64_t plane = 0;
    std::shared_ptr<SiteInfo> site;
  };
  std::optional<LearningDrop> learning;
};

namespace {

// Refusals that a retry with the same user and password cannot change: retrying
// them only counts failed logins at the recorder, which may lock the account.
bool isLoginRefusal(int reason) {
  return reason == NetworkDisconnectionReasonUnknownUser || reason == NetworkDisconnectionReasonInvalidPassword ||
         reason == NetworkDisconnectionReasonPermissionDenied;
}

}  // namespace

VideoViewController::Collaborators VideoViewController::Collaborators::shared() {
  return Collaborators{&sharedLiveClientFactory(), &sharedWallDecoders(), &sharedWallAudio(),
                       &mainThreadTimerFactory()};
}

VideoViewController::VideoViewController(VideoViewPort& view, Collaborators collaborators, QObject* parent)
    : QObject(parent),
      view_(view),
      collaborators_(collaborators),
      going_(std::make_shared<std::atomic<bool>>(false)),
      routes_(std::make_shared<PictureRoutes>(&view)),
      sound_(SoundHandOver::create()) {
  ZELVO_PRECONDITION(collaborators_.clients && collaborators_.decoders && collaborators_.audio &&
                     collaborators_.timers);
  view_.setPicturesShownHandler([this](const std::vector<int64_t>& planes) { picturesShown(planes); });
}

VideoViewController::~VideoViewController() {
  // First of all: no client's network thread comes in any more (a frame being routed
  // now is waited for), no picture reaches the view through the routes, and no sound
  // handed to the main thread runs into a controller that is going.
  for (const auto& record : records_) record->client->setMediaFrameHandler({});
  *going_ = true;
  routes_->close();
  view_.setPicturesShownHandler({});
  for (const QMetaObject::Connection& connection : viewConnections_) disconnect(connection);
  if (autoReconnecter_) autoReconnecter_->stop();
  for (const auto& record : records_) collaborators_.decoders->unregisterDecodersForNetworkClient(*record->client);
  records_.clear();
  if (table_) table_->setDelegate(nullptr);
}

void VideoViewController::awake() {
  ZELVO_PRECONDITION(table_ == nullptr);
  VideoViewSignals* view = &view_.viewSignals();
  viewConnections_ = {
      connect(view, &VideoViewSignals::connectionTargetDropped, this,
              &VideoViewController::videoViewConnectionTargetDropped),
      connect(view, &VideoViewSignals::selectedPlaneChanged, this, &VideoViewController::videoViewSelectedPlaneChanged),
      connect(view, &VideoViewSignals::layoutChanged, this, &VideoViewController::videoViewLayoutChanged),
      connect(view, &VideoViewSignals::planeDragged, this, &VideoViewController::videoViewPlaneDragged),
      connect(view, &VideoViewSignals::deleteRequested, this, &VideoViewController::videoViewDeleteRequested),
  };
  table_ = std::make_unique<CameraMappingTable>(WallPlaneCount);
  table_->setDelegate(this);
  routes_->setSelectedPlane(view_.selectedPlane());
  collaborators_.audio->initialize();
  autoReconnecter_ = std::make_unique<AutoReconnecter>(*collaborators_.timers);
  initWithPreference();
}

void VideoViewController::initWithPreference() {
  ZELVO_PRECONDITION(autoReconnecter_ != nullptr);
  // Without preferences nothing is on, and the reconnecter keeps its period (it refuses 0).
  autoReconnect_ = preferences_ && preferences_->autoReconnectFlag();
  setReconnectInterval(preferences_ ? preferences_->autoReconnectInterval() : 0.0);
  if (autoReconnect_) autoReconnecter_->start();
  keepAspectRatio_ = preferences_ && preferences_->aspectRatio();
}

const CameraMappingTable::Slots& VideoViewController::cameraMappingTable() const {
  static const CameraMappingTable::Slots none;
  return table_ ? table_->mappingTable() : none;
}

void VideoViewController::setAutoReconnect(bool on) {
  autoReconnect_ = on;
  if (!autoReconnecter_) return;
  // A running reconnecter keeps its timer: the main window hands the flag over on every
  // announcement of the reconnection preference (the interval field announces one each
  // time it loses the focus, as when the operator moves to another window), and a fresh
  // timer put the first retry of a connection just lost a whole period further off,
  // again at each announcement. A changed period restarts it (setReconnectInterval).
  if (on) {
    if (!autoReconnecter_->isRunning()) autoReconnecter_->start();
  } else {
    autoReconnecter_->stop();
  }
}

void VideoViewController::setReconnectInterval(double seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) {
    zelvoLog("Reconnection interval %g refused; keeping %g s", seconds, reconnectInterval_);
    return;
  }
  reconnectInterval_ = seconds;
  if (autoReconnecter_) autoReconnecter_->setInterval(seconds);
}

void VideoViewController::setKeepAspectRatio(bool keep) {
  keepAspectRatio_ = keep;
  view_.setKeepAspectRatio(keep);
}

// ---- Connecting

std::shared_ptr<LiveClientPort> VideoViewController::alreadyConnectedNetworkClientBySite(const SiteInfo& site) const {
  if (!table_) return nullptr;
  // A stored site is served only by a client attached to it: one of another site with
  // the same values would follow that site's edits to another recorder.
  const bool identified = site.siteID() && !site.siteID()->isEmpty();
  for (const auto& client : table_->allNetworkClients()) {
    for (const std::shared_ptr<SiteInfo>& attached : client->attachedSites()) {
      if (identified && !sameSiteID(attached->siteID(), site.siteID())) continue;
      if (!objcEqual(attached->address(), site.address()) || !objcEqual(attached->port(), site.port())) continue;
      if (site.autoDetect().value_or(false) ||
          (sameText(attached->user(), site.user()) && sameText(attached->password(), site.password())))
        return client;
    }
  }
  return nullptr;
}

std::shared_ptr<LiveClientPort> VideoViewController::clientWithSameValues(const SiteInfo& site) const {
  if (!table_) return nullptr;
  for (const auto& client : table_->allNetworkClients()) {
    for (const std::shared_ptr<SiteInfo>& attached : client->attachedSites()) {
      if (!objcEqual(attached->address(), site.address()) || !objcEqual(attached->port(), site.port())) continue;
      if (site.autoDetect().value_or(false) ||
          (sameText(attached->user(), site.user()) && sameText(attached->password(), site.password())))
        return client;
    }
  }
  return nullptr;
}

std::shared_ptr<LiveClientPort> VideoViewController::liveClientForSite(const std::shared_ptr<SiteInfo>& site) {
  if (auto client = alreadyConnectedNetworkClientBySite(*site)) return client;
  std::shared_ptr<LiveClientPort> client = collaborators_.clients->makeLiveClient();
  registerObserverToLiveClient(client);
  return client;
}

void VideoViewController::attach(const std::shared_ptr<SiteInfo>& site, LiveClientPort& client) {
  std::vector<std::shared_ptr<SiteInfo>> sites = client.attachedSites();
  for (const std::shared_ptr<SiteInfo>& attached : sites)
    if (sameSiteID(attached->siteID(), site->siteID())) return;
  sites.push_back(site);
  client.setAttachedSites(std::move(sites));
}

void VideoViewController::updateSiteInfo(SiteInfo& site, const LiveClientPort& client) {
  std::shared_ptr<const SyncInfo> peer = client.peerInfo();
  auto system = peer ? peer->syncOption<SystemInfoSyncOption>(SyncOptionTypeSystemInfo) : nullptr;
  if (!system) {
    zelvoLog("Recorder gave no system information: the site's counts stay as they are");
    return;
  }
  site.setCameraCount(system->videoInCount());
  site.setAlarmCount(system->alarmCount());
  site.setSensorCount(system->sensorCount());
  site.setAudioCount(system->audioInCount());
}

void VideoViewController::connectClientToSite(LiveClientPort& client, const SiteInfo& site) {
  client.connectToHost(site.address().value_or(QString()).toStdString(), portOf(site),
                       site.user().value_or(QString()).toStdString(),
                       site.password().value_or(QString()).toStdString());
}

void VideoViewController::connectToSite(const std::shared_ptr<SiteInfo>& target, int64_t plane) {
  ZELVO_PRECONDITION(target != nullptr);
  ZELVO_PRECONDITION(table_ != nullptr);
  ZELVO_PRECONDITION(isPlane(plane));
  // The store's values, not the copy the target carried from the tree or a drag.
  const std::shared_ptr<SiteInfo> site = mainWindow_ ? mainWindow_->siteInfoForConnection(target) : target;
  if (!site) {
    zelvoLog("Site \"%s\" dropped on plane %lld is no longer in the address book: nothing connected",
             qPrintable(target->name().value_or(QString())), static_cast<long long>(plane));
    return;
  }
  const std::shared_ptr<LiveClientPort> known = alreadyConnectedNetworkClientBySite(*site);
  // A site whose recorder once reported no camera is asked again: it may have some now.
  if (site->index().value_or(0) < 1 && site->cameraCount() && *site->cameraCount() == 0 &&
      !(known && known->isConnected())) {
    connectToLearnCameras(site, plane);
    return;
  }
  // A connected recorder tells the count itself; otherwise nothing would be shown.
  if (camerasOfSiteTarget(*site).count < 1 && !(known && known->isConnected())) {
    // Nothing would be shown: no question, no connection.
    zelvoLog("Site \"%s\" dropped on plane %lld has no camera count: no plane to show it on, nothing connected",
             qPrintable(site->name().value_or(QString())), static_cast<long long>(plane));
    return;
  }
  if (mainWindow_ && !mainWindow_->requestLoginInfoForSiteInfo(site)) return;
  std::shared_ptr<LiveClientPort> client = liveClientForSite(site);
  attach(site, *client);
  if (client->isConnected()) {
    updateSiteInfo(*site, *client);
    if (mainWindow_) mainWindow_->updateSiteFromSiteInfo(site, client->cameraInfoArray());
  }
  const SiteTargetCameras cameras = camerasOfSiteTarget(*site);
  const int64_t first = cameras.first;
  const int64_t count = cameras.count;
  int64_t bound = 0;
  for (int64_t k = 0; k < count && plane + k < WallPlaneCount; ++k, ++bound)
    table_->bindPlane(plane + k, first + k, client);
  if (bound == 0) {
    // No item holds the client, so nothing would ever disconnect it: leave it unconnected.
    releaseClientIfGone(client);
    return;
  }
  if (client->isDisconnected()) connectClientToSite(*client, *site);
}

void VideoViewController::connectToLearnCameras(const std::shared_ptr<SiteInfo>& site, int64_t plane) {
  if (mainWindow_ && !mainWindow_->requestLoginInfoForSiteInfo(site)) return;
  std::shared_ptr<LiveClientPort> client = collaborators_.clients->makeLiveClient();
  registerObserverToLiveClient(client);
  attach(site, *client);
  recordOf(client.get())->learning = ClientRecord::LearningDrop{plane, site};
  zelvoLog("Site \"%s\" has no camera count: connecting to learn it", qPrintable(site->name().value_or(QString())));
  connectClientToSite(*client, *site);
}

void VideoViewController::bindLearnedCameras(const std::shared_ptr<LiveClientPort>& client) {
  ClientRecord* record = recordOf(client.get());
  if (!record || !record->learning || !table_) return;
  const ClientRecord::LearningDrop drop = std::move(*record->learning);
  record->learning.reset();
  updateSiteInfo(*drop.site, *client);
  if (mainWindow_) mainWindow_->updateSiteFromSiteInfo(drop.site, client->cameraInfoArray());
  const SiteTargetCameras cameras = camerasOfSiteTarget(*drop.site);
  int64_t bound = 0;
  for (int64_t k = 0; k < cameras.count && drop.plane + k < WallPlaneCount; ++k, ++bound)
    table_->bindPlane(drop.plane + k, cameras.first + k, client);
  if (bound == 0) {
    zelvoLog("Site \"%s\" still reports no camera: disconnected", qPrintable(drop.site->name().value_or(QString())));
    // Released on its disconnection notice: no plane holds it.
    client->disconnect();
  }
}

void VideoViewController::connectToFavorite(const FavoriteTarget& favorite) {
  ZELVO_PRECONDITION(table_ != nullptr);
  table_->unbindAllPlanes();
  // std::map: ascending plane order.
  for (const auto& [plane, target] : favorite.favoriteCameras()) {
    if (!target || !target->siteInfo()) {
      zelvoLog("Favourite plane %lld names no site: left empty", static_cast<long long>(plane));
      continue;
    }
    if (!isPlane(plane) || target->camera() < 0) continue;
    const std::shared_ptr<SiteInfo>& site = target->siteInfo();
    // The planes of one recorder share its connection, whatever hidden site each names.
    std::shared_ptr<LiveClientPort> client = clientWithSameValues(*site);
    if (!client) {
      client = collaborators_.clients->makeLiveClient();
      registerObserverToLiveClient(client);
    }
    attach(site, *client);
    bool namedBefore = table_->containsNetworkClient(client.get());
    table_->bindPlane(plane, target->camera(), client);
    if (!namedBefore) connectClientToSite(*client, *site);
  }
}

void VideoViewController::reconnectSelectedPlane() {
  std::shared_ptr<LiveClientPort> client = networkClientForSelectedPlane();
  if (!client) return;
  std::shared_ptr<SiteInfo> site = siteInfoForSelectedPlane();
  if (site) connectClientToSite(*client, *site);
}

void VideoViewController::closeSelectedPlane() {
  if (table_ && isPlane(view_.selectedPlane())) table_->unbindPlane(view_.selectedPlane());
}

void VideoViewController::unbindAllPlanes() {
  if (table_) table_->unbindAllPlanes();
}

void VideoViewController::disconnectAllNetworkClients() { unbindAllPlanes(); }

// ---- Queries

bool VideoViewController::isPlane(int64_t plane) const {
  return table_ && 0 <= plane && plane < table_->maxPlaneCount();
}

std::shared_ptr<LiveClientPort> VideoViewController::networkClientForPlane(int64_t plane) const {
  return isPlane(plane) ? table_->networkClientByPlane(plane) : nullptr;
}

std::shared_ptr<LiveClientPort> VideoViewController::networkClientForSelectedPlane() const {
  return networkClientForPlane(view_.selectedPlane());
}

bool VideoViewController::hasNetworkClientForPlane(int64_t plane) const {
  return networkClientForPlane(plane) != nullptr;
}

std::optional<CameraInfo> VideoViewController::cameraInfoForPlane(int64_t plane) const {
  std::shared_ptr<LiveClientPort> client = networkClientForPlane(plane);
  if (!client) return std::nullopt;
  const CameraInfoArray cameras = client->cameraInfoArray();
  if (const CameraInfo* info = findCameraInfo(cameras, table_->cameraByPlane(plane))) return *info;
  return std::nullopt;
}

int64_t VideoViewController::cameraForPlane(int64_t plane) const {
  return isPlane(plane) ? table_->cameraByPlane(plane) : -1;
}

int64_t VideoViewController::cameraForSelectedPlane() const { return cameraForPlane(view_.selectedPlane()); }

std::vector<std::shared_ptr<SiteInfo>> VideoViewController::allSiteInfosForPlane(int64_t plane) const {
  std::shared_ptr<LiveClientPort> client = networkClientForPlane(plane);
  return client ? client->attachedSites() : std::vector<std::shared_ptr<SiteInfo>>();
}

std::vector<std::shared_ptr<SiteInfo>> VideoViewController::allSiteInfosForSelectedPlane() const {
  return allSiteInfosForPlane(view_.selectedPlane());
}

std::shared_ptr<SiteInfo> VideoViewController::siteInfoForPlane(int64_t plane) const {
  std::shared_ptr<LiveClientPort> client = networkClientForPlane(plane);
  if (!client) return nullptr;
  std::vector<std::shared_ptr<SiteInfo>> sites = allSiteInfosForPlane(plane);
  if (sites.empty()) {
    zelvoLog("The client of plane %lld has no site attached", static_cast<long long>(plane));
    return nullptr;
  }
  return sites.back();
}

std::shared_ptr<SiteInfo> VideoViewController::siteInfoForSelectedPlane() const {
  return siteInfoForPlane(view_.selectedPlane());
}

int64_t VideoViewController::boundNetworkClientCount() const {
  return table_ ? static_cast<int64_t>(table_->allNetworkClients().size()) : 0;
}

// ---- Clients

VideoViewController::ClientRecord* VideoViewController::recordOf(const LiveClientPort* client) const {
  for (const auto& record : records_)
    if (record->client.get() == client) return record.get();
  return nullptr;
}

void VideoViewController::registerObserverToLiveClient(const std::shared_ptr<LiveClientPort>& client) {
  auto record = std::make_unique<ClientRecord>();
  record->client = client;
  auto observe = [&](const std::string& name, auto handler) {
    // The handler holds its client: the client lives at least as long as it is observed.
    record->observations.push_back(
        client->addObserver(name, [client, handler](const Notification& n) { handler(client, n); }));
  };
  observe(NetworkWillConnectNotification,
          [this](const std::shared_ptr<LiveClientPort>& c, const Notification&) { liveClientWillConnect(c); });
  observe(NetworkLoginSucceedNotification,
          [this](const std::shared_ptr<LiveClientPort>& c, const Notification&) { liveClientLoginSucceed(c); });
  observe(NetworkDisconnectedNotification,
          [this](const std::shared_ptr<LiveClientPort>& c, const Notification& n) { liveClientDisconnected(c, n); });
  observe(LiveCameraInfoUpdatedNotification, [this](const std::shared_ptr<LiveClientPort>& c, const Notification& n) {
    liveClientCameraInfoUpdated(c, n);
  });
  observe(LiveEventReceivedNotification, [this](const std::shared_ptr<LiveClientPort>& c, const Notification&) {
    notifySelectedNetworkClient(c.get(), -1, VideoViewControllerNetworkClientState::EventReceived);
  });
  observe(LiveSystemEventReceivedNotification, [this](const std::shared_ptr<LiveClientPort>& c, const Notification&) {
    notifySelectedNetworkClient(c.get(), -1, VideoViewControllerNetworkClientState::SystemEventReceived);
  });
  observe(LiveAlarmStatusUpdatedNotification, [this](const std::shared_ptr<LiveClientPort>& c, const Notification&) {
    notifySelectedNetworkClient(c.get(), -1, VideoViewControllerNetworkClientState::AlarmStatusUpdated);
  });
  observe(LivePTZPresetLabelsReceivedNotification,
          [this](const std::shared_ptr<LiveClientPort>& c, const Notification& n) {
            liveClientPTZPresetLabelsReceived(c, n);
          });
  // Media frames stay on the client's network thread, so a busy main thread never holds
  // up any recorder's stream. The record clears the handler before it lets the client
  // go, and the controller before it goes, so neither address is ever reached stale.
  client->setMediaFrameHandler(
      [this, weak = std::weak_ptr<LiveClientPort>(client)](const std::shared_ptr<const MediaFrame>& frame) {
        if (std::shared_ptr<LiveClientPort> held = weak.lock()) mediaFrameReceived(frame, held);
      });
  records_.push_back(std::move(record));
}

void VideoViewController::releaseClientIfGone(const std::shared_ptr<LiveClientPort>& client) {
  if (!client || (table_ && table_->containsNetworkClient(client.get())) || !client->isDisconnected()) return;
  // Still to learn its cameras: its connection has yet to end.
  if (const ClientRecord* record = recordOf(client.get()); record && record->learning) return;
  // Its decoders went with its last disconnection; the observations and its frame
  // handler (and with them the last holds on the client) go now, before the client can.
  routes_->setDecoderCount(client.get(), 0);
  std::erase_if(records_, [&](const auto& record) { return record->client == client; });
}

void VideoViewController::registerClientToAutoReconnect(const std::shared_ptr<LiveClientPort>& client) {
  if (!autoReconnecter_ || !table_ || !table_->containsNetworkClient(client.get())) return;
  autoReconnecter_->registerClient(client->networkClient());
}

void VideoViewController::unregisterClientToAutoReconnect(const std::shared_ptr<LiveClientPort>& client) {
  if (autoReconnecter_) autoReconnecter_->unregisterClient(client->networkClient());
}

void VideoViewController::liveClientWillConnect(const std::shared_ptr<LiveClientPort>& client) {
  // A connect after a refusal (the operator's, or the reconnecter's after the site was
  // edited) starts afresh: the refusal's text leaves the planes.
  ClientRecord* record = recordOf(client.get());
  if (record) record->disconnection.reset();
  if (record && record->loginRefusal) {
    record->loginRefusal.reset();
    if (table_) view_.clearPlanes(table_->planesByNetworkClient(client.get()), true, true);
  }
  notifySelectedNetworkClient(client.get(), -1, VideoViewControllerNetworkClientState::WillConnect);
  unregisterClientToAutoReconnect(client);
}

void VideoViewController::liveClientLoginSucceed(const std::shared_ptr<LiveClientPort>& client) {
  std::shared_ptr<const SyncInfo> peer = client->peerInfo();
  auto system = peer ? peer->syncOption<SystemInfoSyncOption>(SyncOptionTypeSystemInfo) : nullptr;
  if (recordOf(client.get())) {
    if (system) {
      // The decoders first: a frame admitted by the count finds its decoder.
      collaborators_.decoders->registerDecodersForNetworkClient(*client, system->videoInCount());
      routes_->setDecoderCount(client.get(), std::clamp<int64_t>(system->videoInCount(), 0, 32));
    } else {
      zelvoLog("Recorder gave no system information: no decoders, so no pictures");
      routes_->setDecoderCount(client.get(), 0);
    }
  }
  if (!table_) return;
  bindLearnedCameras(client);
  sendVideoChannelMaskToLiveClient(client);
  int64_t selected = view_.selectedPlane();
  if (isPlane(selected) && table_->networkClientByPlane(selected) == client)
    client->sendAudioChannelMask(convertNumbersToBitMask32({table_->cameraByPlane(selected)}));
  view_.clearPlanes(table_->planesByNetworkClient(client.get()), false, false);
  notifySelectedNetworkClient(client.get(), -1, VideoViewControllerNetworkClientState::LoginSucceed);
}

void VideoViewController::liveClientDisconnected(const std::shared_ptr<LiveClientPort>& client,
                                                 const Notification& notification) {
  const int* reason = notification.get<int>(NetworkDisconnectionReasonKey);
  const bool refused = reason && isLoginRefusal(*reason);
  ClientRecord* record = recordOf(client.get());
  routes_->setDecoderCount(client.get(), 0);
  if (record) {
    if (refused)
      record->loginRefusal = NetworkDisconnectionReasonDescription(*reason);
    else
      record->loginRefusal.reset();
    record->disconnection = reason ? std::optional<std::string>(NetworkDisconnectionDescription(
                                         *reason, notification.get<StreamError>(NetworkDisconnectionErrorKey)))
                                   : std::nullopt;
    // It never logged in: nothing learnt, nothing to bind.
    if (record->learning) {
      zelvoLog("Site \"%s\" could not be reached to learn its cameras",
               qPrintable(record->learning->site->name().value_or(QString())));
      record->learning.reset();
    }
  }
  // Before the state is posted, so that the strip reads the refusal.
  notifySelectedNetworkClient(client.get(), -1, VideoViewControllerNetworkClientState::Disconnected);
  collaborators_.decoders->unregisterDecodersForNetworkClient(*client);
  if (table_) {
    std::vector<int64_t> planes = table_->planesByNetworkClient(client.get());
    if (!planes.empty()) {
      view_.clearPlanes(planes, true, false);
      if (refused && record) {
        // The planes say why; only the operator (a connect, or an edited site) tries again.
        zelvoLog("Login refused (%s): no automatic reconnection until the site is connected again or edited",
                 record->loginRefusal->c_str());
        CameraInfo refusal;
        refusal.setTitle(*record->loginRefusal);
        for (int64_t plane : planes) view_.updatePlane(plane, refusal, 0);
        unregisterClientToAutoReconnect(client);
      } else {
        registerClientToAutoReconnect(client);
      }
    }
  }
  releaseClientIfGone(client);
}

std::optional<std::string> VideoViewController::loginRefusalForNetworkClient(const LiveClientPort* client) const {
  const ClientRecord* record = recordOf(client);
  return record ? record->loginRefusal : std::nullopt;
}

std::optional<std::string> VideoViewController::disconnectionForSelectedPlane() const {
  auto client = networkClientForSelectedPlane();
  const ClientRecord* record = client ? recordOf(client.get()) : nullptr;
  return record ? record->disconnection : std::nullopt;
}

std::optional<std::string> VideoViewController::loginRefusalForSelectedPlane() const {
  std::shared_ptr<LiveClientPort> client = networkClientForSelectedPlane();
  return client ? loginRefusalForNetworkClient(client.get()) : std::nullopt;
}

void VideoViewController::siteChanged(const AddressBook::SiteChange& change) {
  using Change = AddressBook::SiteChange;
  if (change.siteID.isEmpty()) return;
  auto attachedSites = [&](const LiveClientPort& client) {
    std::vector<std::shared_ptr<SiteInfo>> sites;
    for (std::shared_ptr<SiteInfo>& site : client.attachedSites())
      if (sameSiteID(site->siteID(), change.siteID)) sites.push_back(std::move(site));
    return sites;
  };
  // The records change while clients move: the list is taken first.
  std::vector<std::shared_ptr<LiveClientPort>> clients;
  for (const auto& record : records_)
    if (!attachedSites(*record->client).empty()) clients.push_back(record->client);

  if (change.has(Change::Removed)) {
    for (const auto& client : clients) {
      if (ClientRecord* record = recordOf(client.get())) record->learning.reset();
      // Undo brings the site back, not its connection.
      if (table_ && table_->containsNetworkClient(client.get())) {
        table_->unbindAllPlanesInNetworkClient(client);
      } else {
        client->disconnect();
        releaseClientIfGone(client);
      }
    }
    return;
  }
  if (!change.site) return;
  const SiteInfo& stored = *change.site;
  for (const auto& client : clients) {
    const std::vector<std::shared_ptr<SiteInfo>> sites = attachedSites(*client);
    // What the strip, the panel and the log show from now on, also about a connection
    // that is about to end.
    for (const auto& site : sites) {
      if (change.has(Change::Name)) site->setName(stored.name());
      if (change.has(Change::DvrInfo)) site->setDvrInfo(stored.dvrInfo());
      if (change.has(Change::AutoLogin)) site->setAutoLogin(stored.autoLogin());
    }
    if (!change.has(Change::ConnectionFields)) continue;
    ClientRecord* record = recordOf(client.get());
    if (record && record->learning) {
      // Still learning its cameras from the recorder the store no longer names: it
      // learns them from the one it names now.
      const int64_t plane = record->learning->plane;
      record->learning.reset();
      client->disconnect();
      releaseClientIfGone(client);
      std::shared_ptr<SiteInfo> site = deepCopy(stored);
      site->setIndex(0);
      connectToLearnCameras(site, plane);
      continue;
    }
    const bool onTheWall = table_ && table_->containsNetworkClient(client.get());
    if (onTheWall && !client->isDisconnected()) {
      moveToNewConnection(client, stored);
      continue;
    }
    // Down: its next connect (the reconnecter's, or the operator's) takes the new values.
    for (const auto& site : sites) {
      if (change.has(Change::Address)) site->setAddress(stored.address());
      if (change.has(Change::Port)) site->setPort(stored.port());
      if (change.has(Change::User)) site->setUser(stored.user());
      if (change.has(Change::Password)) site->setPassword(stored.password());
    }
    // Edited after a refusal: the reconnecter tries the new values at its next tick.
    if (record && record->loginRefusal && client->isDisconnected()) registerClientToAutoReconnect(client);
  }
}

void VideoViewController::moveToNewConnection(const std::shared_ptr<LiveClientPort>& client, const SiteInfo& stored) {
  std::shared_ptr<SiteInfo> site = deepCopy(stored);
  site->setIndex(0);
  std::vector<std::pair<int64_t, int64_t>> planes;
  for (int64_t plane : table_->planesByNetworkClient(client.get()))
    planes.emplace_back(plane, table_->cameraByPlane(plane));
  zelvoLog("Site \"%s\" edited while connected: its %zu planes reconnect with the stored values",
           qPrintable(site->name().value_or(QString())), planes.size());
  if (mainWindow_ && !mainWindow_->requestLoginInfoForSiteInfo(site)) {
    // No login for the new values: the old connection ends all the same.
    table_->unbindAllPlanesInNetworkClient(client);
    return;
  }
  std::shared_ptr<LiveClientPort> moved = liveClientForSite(site);
  attach(site, *moved);
  // The old client leaves with its last plane, and is disconnected then.
  for (const auto& [plane, camera] : planes) table_->bindPlane(plane, camera, moved);
  if (moved->isDisconnected()) connectClientToSite(*moved, *site);
}

void VideoViewController::liveClientCameraInfoUpdated(const std::shared_ptr<LiveClientPort>& client,
                                                      const Notification& notification) {
  reportCamerasToMainWindow(*client);
  const CameraInfoArray* cameras = notification.get<CameraInfoArray>(LiveCameraInfoArrayKey);
  if (table_ && cameras && *cameras) {
    if (const int64_t* device = notification.get<int64_t>(LiveDeviceIDKey)) {
      const int* type = notification.get<int>(LiveCameraInfoUpdatedTypeKey);
      if (const CameraInfo* info = findCameraInfo(*cameras, *device)) {
        for (int64_t plane : table_->planesByCamera(info->number(), client.get()))
          view_.updatePlane(plane, *info, type ? *type : 0);
      }
    } else {
      // An empty list keeps the wall as it is: a recorder that has not filled its
      // table yet would otherwise lose every plane, and be disconnected.
      if (!(*cameras)->empty())
        table_->unbindPlanesThatExceedsCamera(static_cast<int64_t>((*cameras)->size()) - 1, client);
      for (const CameraInfo& info : **cameras)
        for (int64_t plane : table_->planesByCamera(info.number(), client.get())) view_.updatePlane(plane, info);
    }
  }
  notifySelectedNetworkClient(client.get(), -1, VideoViewControllerNetworkClientState::CameraInfoUpdated);
}

void VideoViewController::reportCamerasToMainWindow(const LiveClientPort& client) {
  // Only a client that shows something speaks for its sites; one learning a site's
  // cameras reports them once bound, and one leaving the wall no longer counts.
  if (!mainWindow_ || !table_ || table_->planesByNetworkClient(&client).empty()) return;
  const std::shared_ptr<const SyncInfo> peer = client.peerInfo();
  const auto system = peer ? peer->syncOption<SystemInfoSyncOption>(SyncOptionTypeSystemInfo) : nullptr;
  for (const std::shared_ptr<SiteInfo>& site : client.attachedSites()) {
    if (system) site->setCameraCount(system->videoInCount());
    mainWindow_->camerasReported(site, client.cameraInfoArray());
  }
}

void VideoViewController::liveClientPTZPresetLabelsReceived(const std::shared_ptr<LiveClientPort>& client,
                                                            const Notification& notification) {
  const int64_t* camera = notification.get<int64_t>(LiveDeviceIDKey);
  if (!camera) return;
  notifySelectedNetworkClient(client.get(), *camera, VideoViewControllerNetworkClientState::PTZPresetLabelsReceived);
}

// ---- Table delegate

void VideoViewController::cameraMappingTableBoundPlane(CameraMappingTable&, int64_t plane, int64_t camera,
                                                       const std::shared_ptr<LiveClientPort>& client) {
  routes_->bound(plane, client.get(), camera);
  bool connected = client->isConnected();
  view_.clearPlane(plane, !connected, false);
  if (connected) {
    sendVideoChannelMaskToLiveClient(client);
    // Held: the network thread may publish a new table meanwhile.
    const CameraInfoArray cameras = client->cameraInfoArray();
    if (const CameraInfo* info = findCameraInfo(cameras, camera)) view_.updatePlane(plane, *info);
  }
  emit planeBound(plane);
  if (plane == view_.selectedPlane()) {
    if (connected) client->sendAudioChannelMask(convertNumbersToBitMask32({camera}));
    collaborators_.audio->stop();
    emit selectedNetworkClientStateChanged(VideoViewControllerNetworkClientState::Bound, std::nullopt);
  }
}

void VideoViewController::cameraMappingTableUnboundPlane(CameraMappingTable&, int64_t plane, int64_t,
                                                         const std::shared_ptr<LiveClientPort>& client) {
  routes_->unbound(plane);
  view_.clearPlane(plane, false, true);
  view_.resetCameraConfiguration(plane);
  bool connected = client->isConnected();
  if (connected) sendVideoChannelMaskToLiveClient(client);
  emit planeUnbound(plane);
  if (plane == view_.selectedPlane()) {
    collaborators_.audio->stop();
    if (connected) client->sendAudioChannelMask(BitMask32::zero());
    emit selectedNetworkClientStateChanged(VideoViewControllerNetworkClientState::Unbound, std::nullopt);
  }
}

void VideoViewController::cameraMappingTableUnboundNetworkClient(CameraMappingTable&,
                                                                 const std::shared_ptr<LiveClientPort>& client) {
  client->disconnect();
  unregisterClientToAutoReconnect(client);
  // A client that is down already sends no further notice; one that is up is
  // released after its disconnection notice.
  releaseClientIfGone(client);
}

// ---- View signals

void VideoViewController::videoViewConnectionTargetDropped(int64_t plane, const QByteArray& data) {
  connectConnectionTarget(plane, data);
}

void VideoViewController::connectConnectionTarget(int64_t plane, const QByteArray& data) {
  if (!isPlane(plane)) return;
  std::shared_ptr<ConnectionTarget> target = unarchiveConnectionTarget(data);
  if (!target) {
    zelvoLog("Dropped connection target could not be read: ignored");
    return;
  }
  if (target->type() == ConnectionTargetTypeFavorite) {
    if (auto favorite = std::dynamic_pointer_cast<FavoriteTarget>(target)) connectToFavorite(*favorite);
  } else if (auto site = std::dynamic_pointer_cast<SiteInfo>(target)) {
    connectToSite(site, plane);
  }
  view_.setSelectedPlane(plane);
}

void VideoViewController::videoViewSelectedPlaneChanged() {
  int64_t selected = view_.selectedPlane();
  routes_->setSelectedPlane(selected);
  std::shared_ptr<const CameraMappingTableItem> item = isPlane(selected) ? table_->itemByPlane(selected) : nullptr;
  if (item && item->networkClient->isConnected()) {
    for (const auto& client : table_->allNetworkClients())
      client->sendAudioChannelMask(client == item->networkClient ? convertNumbersToBitMask32({item->camera})
                                                                 : BitMask32::zero());
  }
  collaborators_.audio->stop();
}

void VideoViewController::videoViewLayoutChanged() { sendVideoChannelMaskToAllLiveClients(); }

void VideoViewController::videoViewPlaneDragged(int64_t source, int64_t target) {
  if (source == target || !isPlane(source) || !isPlane(target)) return;
  std::shared_ptr<const CameraMappingTableItem> item = table_->itemByPlane(source);
  if (!item) return;
  CameraConfiguration configuration = view_.getCameraConfigurationFromPlane(source);
  table_->bindPlane(target, item->camera, item->networkClient);
  table_->unbindPlane(source);
  view_.setSelectedPlane(target);
  view_.setCameraConfiguration(configuration, target);
}

void VideoViewController::videoViewDeleteRequested() { closeSelectedPlane(); }

// ---- Masks and media

BitMask32 VideoViewController::convertNumbersToBitMask32(const std::vector<int64_t>& cameras) {
  BitMask32 mask;
  for (int64_t camera : cameras)
    if (0 <= camera && camera < 32) mask.set(static_cast<int>(camera));
  return mask;
}

void VideoViewController::sendVideoChannelMaskToLiveClient(const std::shared_ptr<LiveClientPort>& client) {
  if (!table_) return;
  collaborators_.decoders->resetForNetworkClient(*client);
  int64_t last = table_->maxPlaneCount() - 1;
  int64_t first = std::clamp<int64_t>(view_.firstPlaneInCurrentLayout(), 0, last);
  int64_t end = std::clamp<int64_t>(view_.lastPlaneInCurrentLayout(), 0, last);
  client->sendVideoChannelMask(convertNumbersToBitMask32(table_->camerasInNetworkClient(client.get(), first, end)));
}

void VideoViewController::sendVideoChannelMaskToAllLiveClients() {
  if (!table_) return;
  for (const auto& client : table_->allNetworkClients()) sendVideoChannelMaskToLiveClient(client);
}

float VideoViewController::verticalScaleForPicture(int width, int height) {
  return width >= MinFieldWidth && height < MaxFieldHeight ? 2.0f : 1.0f;
}

bool VideoViewController::isAudioFrame(const MediaFrame& frame, const LiveClientPort* client, int64_t plane) const {
  if (!isPlane(plane)) return false;
  auto item = table_->itemByPlane(plane);
  // A camera beyond 31 has no bit in the frame's mask.
  return item && item->networkClient.get() == client && 0 <= item->camera && item->camera < 32 &&
         frame.relatedChannelMask().isSet(static_cast<int>(item->camera));
}

bool VideoViewController::shouldPlayAudioFrame(const MediaFrame& frame, const LiveClientPort* client) const {
  int64_t selected = view_.selectedPlane();
  if (!client || !isAudioFrame(frame, client, selected)) return false;
  return soundPlayable(findCameraInfo(client->cameraInfoArray(), table_->cameraByPlane(selected)));
}

void VideoViewController::mediaFrameReceived(const std::shared_ptr<const MediaFrame>& frame,
                                             const std::shared_ptr<LiveClientPort>& client) {
  if (!frame) return;
  if (frame->type() == MediaFrameTypeVideo)
    handleVideoFrame(frame, client);
  else if (frame->type() == MediaFrameTypeAudio)
    handleAudioFrame(frame, client);
}

void VideoViewController::handleVideoFrame(const std::shared_ptr<const MediaFrame>& frame,
                                           const std::shared_ptr<LiveClientPort>& client) {
  // The planes as bound now; a binding that changes before the picture is decoded
  // drops it (see PictureRoutes).
  std::vector<PictureRoutes::Target> targets = routes_->videoTargets(client.get(), frame->channel());
  if (targets.empty()) return;
  // The decoding queue hands its picture to the planes' slots and goes on at once: no
  // hop to the main thread, no wait for drawing. The frame-shown state and the sound's
  // trimming follow from the view's renders (picturesShown).
  collaborators_.decoders->asyncDecodeMediaFrame(
      *frame, *client,
      [routes = routes_, targets = std::move(targets), frame, client = client.get()](DecodedVideoFrame picture) {
        if (!picture.gotPicture) {
          // The decoder counts a bad stream's failures and says when a line is due.
          if (picture.logFailure) zelvoLog("DECODER ERROR");
          return;
        }
        routes->deliver(targets, client, picture, verticalScaleForPicture(picture.width, picture.height),
                        frame->dateTime());
      });
}

void VideoViewController::picturesShown(const std::vector<int64_t>& planes) {
  const int64_t selected = view_.selectedPlane();
  if (!table_ || !isPlane(selected) || std::find(planes.begin(), planes.end(), selected) == planes.end()) return;
  std::shared_ptr<const CameraMappingTableItem> item = table_->itemByPlane(selected);
  if (!item || !item->networkClient || item->networkClient->isDisconnected()) return;
  const std::optional<DateTime> time = routes_->frameTime(selected);
  if (!time) return;
  notifySelectedNetworkClient(item->networkClient.get(), item->camera,
                              VideoViewControllerNetworkClientState::VideoFrameShown, *time);
  collaborators_.audio->discardDelayedData();
}

void VideoViewController::handleAudioFrame(const std::shared_ptr<const MediaFrame>& frame,
                                           const std::shared_ptr<LiveClientPort>& client) {
  const std::optional<int64_t> camera = routes_->selectedCameraForSound(client.get(), *frame);
  if (!camera) return;
  // The camera's status, as the main thread checks it again before playing: sound that
  // would not be played takes no place in the camera's bounded queue.
  if (!soundPlayable(findCameraInfo(client->cameraInfoArray(), *camera))) return;
  CodecInfo codec;
  if (!frame->getCodecInfo(&codec)) return;
  // Behind the camera's queued pictures, so the sound never runs ahead of them.
  bool queued = collaborators_.decoders->dispatchAsyncOnQueueForCamera(
      *camera, *client,
      [this, going = going_, sound = sound_, frame, weak = std::weak_ptr<LiveClientPort>(client), codec] {
        auto play = [this, going, frame, weak, codec] {
          if (*going) return;
          auto client = weak.lock();
          if (client && shouldPlayAudioFrame(*frame, client.get()))
            collaborators_.audio->play(frame->data(), static_cast<int>(frame->mediaDataSize()), codec);
        };
        if (isMainThread()) {
          sound->drain();  // what waits is older
          play();
          return;
        }
        // Handed on without a wait: the queue goes on with the camera's next picture. A
        // busy main thread finds at most the newest half second of sound waiting.
        const size_t held = frame->buffer() ? static_cast<size_t>(frame->buffer()->capacity())
                                            : size_t{frame->mediaDataSize()} + frame->optionSize();
        sound->push({AudioDecoder::duration(frame->mediaDataSize(), codec.chip()), held, std::move(play)});
      });
  if (!queued) zelvoLog("No decoding queue for the selected camera: audio frame dropped");
}

// ---- Posting

void VideoViewController::notifySelectedNetworkClient(const LiveClientPort* client, int64_t camera,
                                                      VideoViewControllerNetworkClientState state,
                                                      std::optional<DateTime> frameTime) {
  int64_t selected = view_.selectedPlane();
  if (!isPlane(selected)) return;
  auto item = table_->itemByPlane(selected);
  if (!item || item->networkClient.get() != client) return;
  if (camera >= 0 && item->camera != camera) return;
  emit selectedNetworkClientStateChanged(state, std::move(frameTime));
}

}  // namespace zelvo
