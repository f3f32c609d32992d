/*
 * Forwards each LiveClientPort call to one LiveClient that the adapter shares ownership of for its
 * whole life, and supplies the factory that makes such adapters. Site records pass between typed
 * shared pointers and the client's untyped std::any attachments. Notifications are identified by
 * the client's NetworkClient base address. The factory wraps the result of LiveClient::create() in
 * a new adapter on each call.
 */
#include "ViewControllers/Wall/LiveClientAdapter.h"

#include <any>
#include <iterator>

#include "Foundation/Assert.h"

namespace zelvo {

LiveClientAdapter::LiveClientAdapter(std::shared_ptr<LiveClient> client) : client_(std::move(client)) {
  // Checked once here because every method below dereferences client_ without a test, and the
  // const field can never be reassigned to null later.
  ZELVO_PRECONDITION(client_ != nullptr);
}

void LiveClientAdapter::connectToHost(const std::string& host, unsigned port, const std::string& userName,
                                      const std::string& password) {
  client_->connectToHost(host, port, userName, password);
}

void LiveClientAdapter::disconnect() { client_->disconnect(); }
bool LiveClientAdapter::isConnected() const { return client_->isConnected(); }
bool LiveClientAdapter::isDisconnected() const { return client_->isDisconnected(); }
std::vector<std::shared_ptr<SiteInfo>> LiveClientAdapter::attachedSites() const {
  return zelvo::attachedSites(client_->attachments());
}
void LiveClientAdapter::setAttachedSites(std::vector<std::shared_ptr<SiteInfo>> sites) {
  // Each shared_ptr is moved into its own std::any, so the attachments hold shared_ptr<SiteInfo>
  // values without touching reference counts, and the local vector is left with empty pointers.
  client_->setAttachments(
      std::vector<std::any>(std::make_move_iterator(sites.begin()), std::make_move_iterator(sites.end())));
}
CameraInfoArray LiveClientAdapter::cameraInfoArray() const { return client_->cameraInfoArray(); }
std::shared_ptr<const SyncInfo> LiveClientAdapter::peerInfo() const { return client_->peerInfo(); }
void LiveClientAdapter::sendVideoChannelMask(BitMask32 mask) { client_->sendVideoChannelMask(mask); }
void LiveClientAdapter::sendAudioChannelMask(BitMask32 mask) { client_->sendAudioChannelMask(mask); }

void LiveClientAdapter::setMediaFrameHandler(LiveClient::MediaFrameHandler handler) {
  client_->setMediaFrameHandler(std::move(handler));
}

Observation LiveClientAdapter::addObserver(const std::string& name, NotificationCenter::Callback callback) {
  return client_->addObserver(name, std::move(callback));
}

// Cast to the NetworkClient base before losing the type, so the address is that base subobject's,
// which can differ from the LiveClient address under multiple inheritance.
const void* LiveClientAdapter::notificationObject() const { return static_cast<const NetworkClient*>(client_.get()); }

std::shared_ptr<NetworkClient> LiveClientAdapter::networkClient() const { return client_; }

namespace {

class SharedLiveClientFactory : public LiveClientFactory {
 public:
  std::shared_ptr<LiveClientPort> makeLiveClient() override {
    return std::make_shared<LiveClientAdapter>(LiveClient::create());
  }
};

}  // namespace

LiveClientFactory& sharedLiveClientFactory() {
  // Created once even with concurrent first calls and never deleted, so the reference stays usable
  // through static destruction at exit.
  static SharedLiveClientFactory* factory = new SharedLiveClientFactory;
  return *factory;
}

}  // namespace zelvo
