#pragma once
// Service discovery over the Avahi daemon (libavahi-client). Avahi itself runs on a
// thread of its own (AvahiThread), since every call into it may wait on the daemon;
// this side, with its callbacks, is the GUI thread's.
//   - The client follows the daemon: browsing starts (will-search) whenever the daemon
//     runs, also one that starts after us or again after a restart, and lasts until
//     stop(). When the daemon goes, every service it had reported is removed, so
//     the rows are those of the daemon that runs. A client that fails or cannot be
//     made is made again until it runs; the first failure of a run of them is
//     did-not-search.
//   - Avahi reports a service once per interface and protocol; those instances are
//     counted, so only the first found and the last removed are passed on.
//   - Avahi has no "more coming": a batch of events ends when Avahi says its cache is
//     exhausted or all is reported for now, else 50 ms after the batch's last event.
//   - A resolution asks on the first instance's interface for an IPv4 address and
//     gives up after its time-out; stopping one frees it without a callback.

#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ViewControllers/SiteTree/AvahiThread.h"
#include "ViewControllers/SiteTree/ServiceDiscoveryBackend.h"

struct AvahiStringList;

namespace zelvo {

// The TXT entries of a resolved service from avahi's string list, which the client hands
// over in wire order: "key=value" bytes, the value any bytes (NUL too), a key without
// "=" has an empty value, an entry without a key is skipped, and the first entry of a
// key on the wire counts.
QMap<QByteArray, QByteArray> txtEntries(const AvahiStringList* list);

struct ServiceRefLess {
  bool operator()(const ServiceRef& a, const ServiceRef& b) const {
    if (a.name != b.name) return a.name < b.name;
    if (a.type != b.type) return a.type < b.type;
    return a.domain < b.domain;
  }
};

// Where one service is seen: an interface index and a protocol.
struct ServiceInstance {
  int interface = -1;
  int protocol = -1;
  friend bool operator==(const ServiceInstance&, const ServiceInstance&) = default;
};

class ServiceInstanceTable {
 public:
  // True when this is the service's first instance.
  bool add(const ServiceRef& service, ServiceInstance instance);
  // True when this was the service's last instance.
  bool remove(const ServiceRef& service, ServiceInstance instance);
  // The earliest instance still present.
  std::optional<ServiceInstance> first(const ServiceRef& service) const;
  std::vector<ServiceRef> services() const;
  void clear() { instances_.clear(); }

 private:
  std::map<ServiceRef, std::vector<ServiceInstance>, ServiceRefLess> instances_;
};

// Collects found and removed events and hands them on as batches.
class BrowseBatcher {
 public:
  enum Kind { Found, Removed };
  using Sink = std::function<void(Kind, const ServiceRef&, bool moreComing)>;
  static constexpr int QuietMilliseconds = 50;

  explicit BrowseBatcher(Sink sink);
  void add(Kind kind, const ServiceRef& service);
  // Hands on every pending event; the last of each kind with moreComing false.
  void flush();
  void clear();
  bool pending() const { return !events_.empty(); }

 private:
  Sink sink_;
  std::vector<std::pair<Kind, ServiceRef>> events_;
  QTimer quiet_;
};

class AvahiBackend : public ServiceDiscoveryBackend {
 public:
  AvahiBackend();
  ~AvahiBackend() override;

  void searchForServices(const QString& type, const QString& domain) override;
  void stop() override;
  void resolve(const ServiceRef& service, double timeoutSeconds) override;
  void stopResolve(const ServiceRef& service) override;

  // How long the destructor waits for the Avahi thread to let go of the daemon.
  static constexpr int QuitLimitMs = 1000;

 private:
  struct Resolution {
    uint64_t id = 0;
    std::unique_ptr<QTimer> timer;
  };
  // Starts a browse of type_ and domain_ on the thread, under a new session number.
  void browse();
  void receive();
  void handle(const AvahiEvent& event);
  // The daemon went away: what it reported goes with it.
  void daemonLost();
  void resolutionTimedOut(const ServiceRef& service);

  QObject receiver_;  // on the GUI thread: Avahi's events are delivered through it
  std::shared_ptr<AvahiEventQueue> events_;
  std::unique_ptr<AvahiThread> thread_;
  bool running_ = false;  // the thread runs
  bool searching_ = false;
  uint64_t session_ = 0;
  uint64_t nextResolution_ = 0;
  QString type_;
  QString domain_;
  ServiceInstanceTable instances_;
  BrowseBatcher batcher_;
  std::map<ServiceRef, Resolution, ServiceRefLess> resolutions_;
};

}  // namespace zelvo
