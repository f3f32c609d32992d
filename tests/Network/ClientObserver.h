/*
 * Records, for tests, what one network client did and in what order. TestClient reports a fixed
 * profile and copies each packet that reaches analyzePacket before handing it to the base
 * dispatch. ClientObserver subscribes to three client notifications and also makes itself the
 * client's delegate. Each notification is stored together with the client's state as it stood when
 * the observer ran, and each delegate call is stored as a reason or a login. Every recorded list
 * sits behind its object's own mutex and is returned as a copy, so a test can poll it from any
 * thread.
 */
#pragma once
// Test support: what one client posted, in order, as its observers on the main
// thread saw it; and the delegate calls, as the network thread made them.

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/MainThread.h"
#include "Network/NetworkClient.h"

namespace zelvo::test {

// The base client with the profile of a real one (a recorder lists profiles 1 to 3),
// counting the packets that reach the logged-in dispatch.
class TestClient : public NetworkClient {
 public:
  // The profile defaults to 1 and never changes afterwards, because supportingProfile returns it
  // on each call.
  explicit TestClient(std::shared_ptr<NetworkThread> thread, int profile = 1)
      : NetworkClient(std::move(thread)), profile_(profile) {}
  static std::shared_ptr<TestClient> create(std::shared_ptr<NetworkThread> thread, int profile = 1) {
    return std::make_shared<TestClient>(std::move(thread), profile);
  }
  // A copy of one analyzed packet; payload keeps only the bytes after the header, so a packet
  // whose limit is HeaderSize + 4 records 4 payload bytes.
  struct Analyzed {
    uint16_t type;
    std::vector<uint8_t> payload;
    int64_t limit;
    int64_t capacity;
  };
  // The counter is raised only after the copy is stored, so once analyzed() returns n, at least n
  // entries are in packets_.
  int analyzed() const { return analyzed_.load(); }
  // Builds the type list under the lock, so it matches one moment of packets_ even while the
  // network thread keeps appending.
  std::vector<uint16_t> analyzedTypes() const {
    std::lock_guard lock(mutex_);
    std::vector<uint16_t> types;
    for (const Analyzed& a : packets_) types.push_back(a.type);
    return types;
  }
  std::vector<Analyzed> analyzedPackets() const {
    std::lock_guard lock(mutex_);
    return packets_;
  }
  using NetworkClient::disconnectWithReason;

 protected:
  int supportingProfile() const override { return profile_; }
  // The lock is released before the base dispatch runs, because std::mutex is not recursive and
  // code reached from that dispatch may call the accessors above.
  void analyzePacket(const std::shared_ptr<Packet>& packet) override {
    {
      std::lock_guard lock(mutex_);
      // The payload length is limit() - HeaderSize, so limit must be at least HeaderSize for the
      // copy to be well formed.
      const uint8_t* payload = packet->bufferAt(Packet::HeaderSize);
      packets_.push_back({packet->messageType(),
                          std::vector<uint8_t>(payload, payload + (packet->limit() - Packet::HeaderSize)),
                          packet->limit(), packet->capacity()});
    }
    ++analyzed_;
    NetworkClient::analyzePacket(packet);
  }

 private:
  const int profile_;
  std::atomic<int> analyzed_{0};
  mutable std::mutex mutex_;
  std::vector<Analyzed> packets_;
};

// One notification as observed; reason stays -1 and error stays empty when the notification
// carries no such key.
struct SeenNotification {
  std::string name;
  int reason = -1;
  std::optional<StreamError> error;
  bool onMainThread = false;
  bool disconnectedWhenSeen = false;
  bool peerInfoWhenSeen = false;
  int statusWhenSeen = -1;
};

class ClientObserver : public NetworkClientDelegate {
 public:
  // Each observer callback captures this, so the client must not deliver to these observations
  // after this object is gone; the delegate is set only after all three subscriptions exist.
  explicit ClientObserver(NetworkClient& client) : client_(client) {
    for (const char* name : {NetworkWillConnectNotification, NetworkLoginSucceedNotification, NetworkDisconnectedNotification})
      observations_.push_back(client.addObserver(name, [this](const Notification& n) { seen(n); }));
    client.setDelegate(this);
  }
  // Clears the delegate so the client is left holding no pointer to a destroyed observer.
  ~ClientObserver() override { client_.setDelegate(nullptr); }

  std::vector<SeenNotification> notifications() const {
    std::lock_guard lock(mutex_);
    return notifications_;
  }
  // Filters one snapshot taken under the lock, so the result keeps delivery order.
  std::vector<SeenNotification> named(const std::string& name) const {
    std::vector<SeenNotification> result;
    for (const SeenNotification& n : notifications())
      if (n.name == name) result.push_back(n);
    return result;
  }
  size_t count(const std::string& name) const { return named(name).size(); }
  // Returns the most recent disconnect, or nullopt if none has been seen yet.
  std::optional<SeenNotification> lastDisconnect() const {
    auto all = named(NetworkDisconnectedNotification);
    if (all.empty()) return std::nullopt;
    return all.back();
  }

  // Delegate calls: reasons, and whether each came on the main thread.
  std::vector<int> delegateReasons() const {
    std::lock_guard lock(mutex_);
    return delegateReasons_;
  }
  int delegateLogins() const {
    std::lock_guard lock(mutex_);
    return delegateLogins_;
  }
  bool delegateOnMainThread() const {
    std::lock_guard lock(mutex_);
    return delegateOnMain_;
  }

  void networkClientLoginSucceed(NetworkClient&) override {
    std::lock_guard lock(mutex_);
    ++delegateLogins_;
    // This flag is sticky: it becomes true if any delegate call ran on the main thread and never
    // goes back to false.
    delegateOnMain_ = delegateOnMain_ || isMainThread();
  }
  void networkClient(NetworkClient&, int reason, const std::optional<StreamError>&) override {
    std::lock_guard lock(mutex_);
    delegateReasons_.push_back(reason);
    delegateOnMain_ = delegateOnMain_ || isMainThread();
  }

 private:
  // The client's state is read before the lock is taken, so each snapshot shows the client as it
  // was when the observer ran, which can be later than when the notification was posted.
  void seen(const Notification& n) {
    SeenNotification s;
    s.name = n.name;
    if (const int* reason = n.get<int>(NetworkDisconnectionReasonKey)) s.reason = *reason;
    if (const StreamError* error = n.get<StreamError>(NetworkDisconnectionErrorKey)) s.error = *error;
    s.onMainThread = isMainThread();
    s.disconnectedWhenSeen = client_.isDisconnected();
    s.peerInfoWhenSeen = client_.peerInfo() != nullptr;
    s.statusWhenSeen = client_.loginStatus();
    std::lock_guard lock(mutex_);
    notifications_.push_back(s);
  }

  // A reference: the client must outlive this observer, because the destructor calls back into it.
  NetworkClient& client_;
  std::vector<Observation> observations_;
  mutable std::mutex mutex_;
  std::vector<SeenNotification> notifications_;
  std::vector<int> delegateReasons_;
  int delegateLogins_ = 0;
  bool delegateOnMain_ = false;
};

}  // namespace zelvo::test
