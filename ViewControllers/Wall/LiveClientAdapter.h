/*
 * Declares the adapter that implements LiveClientPort over one shared LiveClient. The constructor
 * requires a non-null client, and the pointer is const, so every member reaches the same client
 * for the adapter's whole life.
 */
#pragma once
// A real LiveClient behind the controller's client interface.

#include <memory>

#include "ViewControllers/Wall/LiveClientPort.h"

namespace zelvo {

class LiveClientAdapter : public LiveClientPort {
 public:
  explicit LiveClientAdapter(std::shared_ptr<LiveClient> client);

  void connectToHost(const std::string& host, unsigned port, const std::string& userName,
                     const std::string& password) override;
  void disconnect() override;
  bool isConnected() const override;
  bool isDisconnected() const override;
  // The client's attachments, which hold nothing but the records.
  std::vector<std::shared_ptr<SiteInfo>> attachedSites() const override;
  // Taken by value so callers can move their vector in; it replaces the client's attachments as a
  // whole.
  void setAttachedSites(std::vector<std::shared_ptr<SiteInfo>> sites) override;
  CameraInfoArray cameraInfoArray() const override;
  std::shared_ptr<const SyncInfo> peerInfo() const override;
  void sendVideoChannelMask(BitMask32 mask) override;
  void sendAudioChannelMask(BitMask32 mask) override;
  void setMediaFrameHandler(LiveClient::MediaFrameHandler handler) override;
  Observation addObserver(const std::string& name, NotificationCenter::Callback callback) override;
  const void* notificationObject() const override;
  std::shared_ptr<NetworkClient> networkClient() const override;

  // The same pointer the port methods forward to, for code that needs the concrete client; the
  // reference is valid only while the adapter lives.
  const std::shared_ptr<LiveClient>& liveClient() const { return client_; }

 private:
  const std::shared_ptr<LiveClient> client_;
};

}  // namespace zelvo
