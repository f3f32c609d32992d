#pragma once
// The hub of the video wall: turns drops of sites, cameras and favourites into
// recorder connections and plane bindings, reacts to every change of the mapping
// table, listens to each live client it makes, asks each recorder for exactly the
// cameras the shown page needs (and the selected camera's sound), and routes the
// frames: pictures through the camera's decoding queue to every plane showing it,
// sound of the selected camera to the player behind that camera's pictures.
//
// Main thread only, apart from the clients' media-frame handlers and the decoding
// queues' completion handlers. A frame goes from its client's network thread to its
// camera's decoding queue, and the picture from there straight to the view's slots of
// the planes bound to its camera: nothing on the way hops to the main thread or waits
// for it, so a busy main thread holds up no recorder. The selected camera's frame-shown
// state and the trimming of its sound run on the main thread when the view has drawn
// its picture, at most once per render. The selected camera's sound goes through its
// decoding queue and on to the main thread without a wait, through a hand-over that
// keeps at most half a second of it (SoundHandOver). The selection is learnt
// from the view's selectedPlaneChanged signal. Once the controller goes away no client and
// no queue reaches it.
//
// Each client is observed from its making until it has left the wall and its last
// disconnection notice has been handled; the observations hold the client, so an
// observation never outlives its client and never meets a new client made at the
// same address.

#include <QObject>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Network/DateTime.h"
#include "ViewControllers/Store/AddressBook.h"
#include "ViewControllers/Store/FavoriteTarget.h"
#include "ViewControllers/Store/SiteInfo.h"
#include "ViewControllers/Wall/AutoReconnecter.h"
#include "ViewControllers/Wall/CameraMappingTable.h"
#include "ViewControllers/Wall/LiveClientPort.h"
#include "ViewControllers/Wall/PictureRoutes.h"
#include "ViewControllers/Wall/SoundHandOver.h"
#include "ViewControllers/Wall/VideoViewControllerQueries.h"
#include "ViewControllers/Wall/VideoViewPort.h"
#include "ViewControllers/Wall/WallControllerPorts.h"
#include "ViewControllers/Wall/WallMediaPorts.h"
#include "ViewControllers/WallSignals/VideoViewSignals.h"

namespace zelvo {

class VideoViewController : public QObject, public VideoViewControllerQueries, private CameraMappingTableDelegate {
  Q_OBJECT

 public:
  // Vertical scale 2.0 for pictures at least this wide and under MaxFieldHeight high.
  static constexpr int MinFieldWidth = 501;
  static constexpr int MaxFieldHeight = 300;

  struct Collaborators {
    LiveClientFactory* clients = nullptr;
    WallDecoderPort* decoders = nullptr;
    WallAudioPort* audio = nullptr;
    TimerFactory* timers = nullptr;
    // The process's: real clients, the shared decoder group and player, Qt timers.
    static Collaborators shared();
  };

  // The view must outlive the controller.
  explicit VideoViewController(VideoViewPort& view, Collaborators collaborators = Collaborators::shared(),
                               QObject* parent = nullptr);
  ~VideoViewController() override;

  // Wired by the main window; without them a connect is not asked about and the
  // stored sites are not updated, and the preferences read as missing.
  void setMainWindow(WallMainWindowPort* mainWindow) { mainWindow_ = mainWindow; }
  void setPreferences(WallPreferencesPort* preferences) { preferences_ = preferences; }

  // Once, after the view exists and before it is first shown: observes the view,
  // makes the mapping table and the reconnecter, reads the preferences.
  void awake();
  void initWithPreference();

  VideoViewPort& videoView() const { return view_; }
  // The table's slots (read-only); empty before awake().
  const CameraMappingTable::Slots& cameraMappingTable() const;
  AutoReconnecter* autoReconnecter() const { return autoReconnecter_.get(); }

  bool autoReconnect() const { return autoReconnect_; }
  void setAutoReconnect(bool on);
  double reconnectInterval() const { return reconnectInterval_; }
  // A period that is not a positive number is refused (a zero period would retry
  // every recorder without pause).
  void setReconnectInterval(double seconds);
  bool keepAspectRatio() const { return keepAspectRatio_; }
  void setKeepAspectRatio(bool keep);

  // Connecting.
  void connectToSite(const std::shared_ptr<SiteInfo>& target, int64_t plane);
  void connectToFavorite(const FavoriteTarget& favorite);
  // A connection target's archive connected from the plane on, as a drop there would be,
  // and the plane selected. An archive that cannot be read connects nothing.
  void connectConnectionTarget(int64_t plane, const QByteArray& data);
  void reconnectSelectedPlane();
  // A site of the address book changed (the dialog, undo, redo, the recorder, removal).
  // A live connection of the site whose address, port, user or password changed ends:
  // its planes go to a connection made with what the store now holds (the login asked
  // for where the site does not log in by itself). A connection that is down takes the
  // new values for its next connect; one whose login was refused goes back to automatic
  // reconnection. Every other change reaches the attachments' records (the name the
  // strip, the panel and the log show). A removed site's planes are unbound, which
  // disconnects it.
  void siteChanged(const AddressBook::SiteChange& change);
  void closeSelectedPlane();
  void unbindAllPlanes();
  void disconnectAllNetworkClients();

  // Queries (the table at the moment of the call).
  std::shared_ptr<LiveClientPort> networkClientForPlane(int64_t plane) const;
  std::shared_ptr<LiveClientPort> networkClientForSelectedPlane() const;
  bool hasNetworkClientForPlane(int64_t plane) const override;
  int64_t cameraForPlane(int64_t plane) const override;
  int64_t cameraForSelectedPlane() const;
  std::shared_ptr<SiteInfo> siteInfoForPlane(int64_t plane) const override;
  std::optional<CameraInfo> cameraInfoForPlane(int64_t plane) const override;
  std::shared_ptr<SiteInfo> siteInfoForSelectedPlane() const;
  // The text of the login refusal ("Unknown user.", "Invalid password", "Permission
  // denied.") that ended the client's last connection; none after any other end, and
  // once the client connects again. Such a client is not reconnected automatically.
  std::optional<std::string> loginRefusalForNetworkClient(const LiveClientPort* client) const;
  std::optional<std::string> loginRefusalForSelectedPlane() const;
  // The words of how the last connection ended ("Disconnected: connection refused",
  // "Timed out: nothing received from the recorder for 16 s"), the event log's, until the
  // client connects again.
  std::optional<std::string> disconnectionForSelectedPlane() const;
  std::vector<std::shared_ptr<SiteInfo>> allSiteInfosForPlane(int64_t plane) const;
  std::vector<std::shared_ptr<SiteInfo>> allSiteInfosForSelectedPlane() const;
  int64_t boundNetworkClientCount() const;
  // A client on the wall that serves the site, connected or not: for a stored site one
  // attached to that very site (its identity), and for any site one with the same
  // address and port, and the same user and password unless the site was found by
  // discovery.
  std::shared_ptr<LiveClientPort> alreadyConnectedNetworkClientBySite(const SiteInfo& site) const;

  // Masks and media.
  // Cameras 32 and above have no bit: they are left out.
  static BitMask32 convertNumbersToBitMask32(const std::vector<int64_t>& cameras);
  void sendVideoChannelMaskToLiveClient(const std::shared_ptr<LiveClientPort>& client);
  void sendVideoChannelMaskToAllLiveClients();
  // Any thread (the client's network thread, through its media-frame handler): they
  // read only what the main thread keeps for them (PictureRoutes) and hand the frame
  // to its camera's decoding queue.
  void handleVideoFrame(const std::shared_ptr<const MediaFrame>& frame, const std::shared_ptr<LiveClientPort>& client);
  void handleAudioFrame(const std::shared_ptr<const MediaFrame>& frame, const std::shared_ptr<LiveClientPort>& client);
  bool isAudioFrame(const MediaFrame& frame, const LiveClientPort* client, int64_t plane) const;
  bool shouldPlayAudioFrame(const MediaFrame& frame, const LiveClientPort* client) const;
  static float verticalScaleForPicture(int width, int height);

  // Clients observed now (on the wall, or leaving it and not yet disconnected).
  size_t observedClientCount() const { return records_.size(); }

 signals:
  // The selected plane's client changed; for VideoFrameShown, the time of the frame shown.
  void selectedNetworkClientStateChanged(VideoViewControllerNetworkClientState state,
                                         std::optional<DateTime> frameTime);
  void planeBound(int64_t plane);
  void planeUnbound(int64_t plane);

 private:
  struct ClientRecord;

  // Table delegate.
  void cameraMappingTableBoundPlane(CameraMappingTable& table, int64_t plane, int64_t camera,
                                    const std::shared_ptr<LiveClientPort>& client) override;
  void cameraMappingTableUnboundPlane(CameraMappingTable& table, int64_t plane, int64_t camera,
                                      const std::shared_ptr<LiveClientPort>& client) override;
  void cameraMappingTableUnboundNetworkClient(CameraMappingTable& table,
                                              const std::shared_ptr<LiveClientPort>& client) override;

  // View signals.
  void videoViewConnectionTargetDropped(int64_t plane, const QByteArray& data);
  void videoViewSelectedPlaneChanged();
  void videoViewLayoutChanged();
  void videoViewPlaneDragged(int64_t source, int64_t target);
  void videoViewDeleteRequested();

  // Client notifications; each handler holds its client.
  void liveClientWillConnect(const std::shared_ptr<LiveClientPort>& client);
  void liveClientLoginSucceed(const std::shared_ptr<LiveClientPort>& client);
  void liveClientDisconnected(const std::shared_ptr<LiveClientPort>& client, const Notification& notification);
  void liveClientCameraInfoUpdated(const std::shared_ptr<LiveClientPort>& client, const Notification& notification);
  // The sites of a client on the wall take the camera count and list its recorder reported,
  // through the main window, which keeps the tree and the address book in step.
  void reportCamerasToMainWindow(const LiveClientPort& client);
  // The client's media-frame handler, on its network thread.
  void mediaFrameReceived(const std::shared_ptr<const MediaFrame>& frame,
                          const std::shared_ptr<LiveClientPort>& client);
  void liveClientPTZPresetLabelsReceived(const std::shared_ptr<LiveClientPort>& client,
                                         const Notification& notification);

  std::shared_ptr<LiveClientPort> liveClientForSite(const std::shared_ptr<SiteInfo>& site);
  // A client on the wall whose attached record has the site's address, port and login,
  // whatever its identity (a favourite's planes of one recorder share one connection).
  std::shared_ptr<LiveClientPort> clientWithSameValues(const SiteInfo& site) const;
  // The planes of a live client of the edited site go to a new client made with what the
  // store holds now.
  void moveToNewConnection(const std::shared_ptr<LiveClientPort>& client, const SiteInfo& stored);
  // A site whose count is 0 dropped on a plane: connected to learn its cameras, bound once
  // logged in.
  void connectToLearnCameras(const std::shared_ptr<SiteInfo>& site, int64_t plane);
  void bindLearnedCameras(const std::shared_ptr<LiveClientPort>& client);
  void attach(const std::shared_ptr<SiteInfo>& site, LiveClientPort& client);
  void updateSiteInfo(SiteInfo& site, const LiveClientPort& client);
  void registerObserverToLiveClient(const std::shared_ptr<LiveClientPort>& client);
  // Ends the observation of a client that has left the wall and is disconnected.
  void releaseClientIfGone(const std::shared_ptr<LiveClientPort>& client);
  void registerClientToAutoReconnect(const std::shared_ptr<LiveClientPort>& client);
  void unregisterClientToAutoReconnect(const std::shared_ptr<LiveClientPort>& client);
  void connectClientToSite(LiveClientPort& client, const SiteInfo& site);
  // The view drew new pictures of these planes.
  void picturesShown(const std::vector<int64_t>& planes);
  ClientRecord* recordOf(const LiveClientPort* client) const;
  bool isPlane(int64_t plane) const;

  void notifySelectedNetworkClient(const LiveClientPort* client, int64_t camera,
                                   VideoViewControllerNetworkClientState state,
                                   std::optional<DateTime> frameTime = std::nullopt);

  VideoViewPort& view_;
  Collaborators collaborators_;
  WallMainWindowPort* mainWindow_ = nullptr;
  WallPreferencesPort* preferences_ = nullptr;
  std::unique_ptr<CameraMappingTable> table_;
  std::unique_ptr<AutoReconnecter> autoReconnecter_;
  bool autoReconnect_ = false;
  double reconnectInterval_ = AutoReconnecter::DefaultInterval;
  bool keepAspectRatio_ = false;
  std::vector<QMetaObject::Connection> viewConnections_;
  std::vector<std::unique_ptr<ClientRecord>> records_;
  // Set in the destructor, before anything else goes: sound handed to the main thread
  // and drained later finds it and is not played.
  const std::shared_ptr<std::atomic<bool>> going_;
  const std::shared_ptr<PictureRoutes> routes_;
  const std::shared_ptr<SoundHandOver> sound_;
};

}  // namespace zelvo
