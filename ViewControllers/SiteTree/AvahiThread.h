#pragma once
// The Avahi client on a thread of its own (Avahi's threaded poll). Every call into
// libavahi-client may wait on the daemon over D-Bus (25 s when the daemon hangs), so
// none runs on the GUI thread: the GUI hands commands over through a queue and a
// wake-up file descriptor and goes on; what Avahi reports comes back through an
// event queue that the GUI drains from its own event loop. Neither side ever waits
// for the other beyond the short lock of a queue.
//
// The client is made again whenever it cannot be made, fails or waits for a daemon (no
// system bus, a daemon that does not answer or is not there, a bus that goes away),
// after a delay that doubles from 250 ms up to 5 s and goes back to 250 ms once a
// browse runs.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

struct AvahiClient;
struct AvahiServiceBrowser;
struct AvahiServiceResolver;
struct AvahiThreadedPoll;
struct AvahiTimeout;
struct AvahiWatch;

namespace zelvo {

struct AvahiCommand {
  enum Kind { Browse, Stop, Resolve, StopResolve, Quit };
  explicit AvahiCommand(Kind kind, uint64_t session = 0, uint64_t id = 0) : kind(kind), session(session), id(id) {}
  Kind kind;
  uint64_t session = 0;  // Browse: the browse's number, stamped on every event of it
  uint64_t id = 0;       // Resolve, StopResolve
  QByteArray name, type, domain;
  int interface = -1, protocol = -1;
};

struct AvahiEvent {
  enum Kind {
    WillSearch,  // a browser runs
    Found,       // a service seen on one interface and protocol
    Removed,
    BatchEnd,      // Avahi has reported all it knows for now
    DaemonLost,    // what the daemon reported is gone with it
    StopSearch,    // the client failed; it is being made again
    DidNotSearch,  // the client cannot be made (first failure of a run of them)
    Resolved,      // found or not (id)
  };
  Kind kind = WillSearch;
  uint64_t session = 0;
  uint64_t id = 0;
  QString name, type, domain;
  int interface = -1, protocol = -1;
  int error = 0;
  bool found = false;
  QString hostName, address;
  uint16_t port = 0;
  QMap<QByteArray, QByteArray> txt;
};

// Events from the Avahi thread to their receiver. The receiver's side lets go of it
// before it ends; events posted after that are dropped.
class AvahiEventQueue {
 public:
  // At most this many events wait; past that the receiver begins its browse again.
  static constexpr size_t Capacity = 65536;
  using Wake = std::function<void()>;

  // The receiver: wake is called (on the Avahi thread) when the queue stops being empty.
  void attach(Wake wake);
  void detach();
  // False when the queue is full: the event is dropped and takeAll says so.
  bool push(AvahiEvent event);
  // overflowed: events were dropped since the last call.
  std::deque<AvahiEvent> takeAll(bool& overflowed);

 private:
  std::mutex mutex_;
  Wake wake_;
  std::deque<AvahiEvent> events_;
  bool overflowed_ = false;
};

class AvahiThread {
 public:
  explicit AvahiThread(std::shared_ptr<AvahiEventQueue> events);
  ~AvahiThread();
  AvahiThread(const AvahiThread&) = delete;
  AvahiThread& operator=(const AvahiThread&) = delete;

  // Starts the thread; false when it cannot run at all.
  bool start();
  void post(AvahiCommand command);
  // Asks the thread to let go of Avahi and end, and waits for that up to limitMs.
  // True when it ended; otherwise it ends by itself later, or with the process.
  bool quit(int limitMs);

  // Avahi's callbacks, on the thread.
  void woken();
  void clientChanged(AvahiClient* client, int state);
  void browserEvent(int interface, int protocol, int event, const char* name, const char* type, const char* domain);
  void resolverEvent(AvahiServiceResolver* resolver, int event, const char* hostName, const void* address,
                     uint16_t port, const void* txt);
  void retryDue();

 private:
  void run(const AvahiCommand& command);
  void makeClient();
  void startBrowsing(AvahiClient* client);
  void endBrowsing();
  void freeClient();
  void failAndRetry(const char* what, const char* until, int error);
  // What the daemon had reported is gone (the client or its browser failed mid-run).
  void lostAndRetry(const char* what, int error);
  void scheduleRetry();
  void cancelRetry();
  void report(AvahiEvent event);
  void report(AvahiEvent::Kind kind, int error = 0);

  const std::shared_ptr<AvahiEventQueue> events_;
  AvahiThreadedPoll* poll_ = nullptr;
  int wake_ = -1;
  AvahiWatch* wakeWatch_ = nullptr;
  std::mutex commandsMutex_;
  std::deque<AvahiCommand> commands_;
  std::mutex endedMutex_;
  std::condition_variable endedChanged_;
  bool ended_ = false;
  bool started_ = false;

  // On the thread only.
  AvahiClient* client_ = nullptr;
  bool creating_ = false;
  AvahiServiceBrowser* browser_ = nullptr;
  std::map<AvahiServiceResolver*, uint64_t> resolvers_;
  AvahiTimeout* retry_ = nullptr;
  int retryDelayMs_ = 0;
  bool failing_ = false;  // the client could not be made or browse, said once per run of failures
  bool waiting_ = false;  // the client waits for a daemon, said once per wait
  uint64_t session_ = 0;
  QByteArray type_, domain_;
};

}  // namespace zelvo
