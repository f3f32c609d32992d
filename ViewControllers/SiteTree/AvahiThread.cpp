/*
 * Runs libavahi-client on Avahi's threaded poll. post queues a command under a mutex and bumps an
 * eventfd; the poll thread wakes through a watch on that descriptor, drains the queue in woken and
 * runs each command. Client, browser and resolver callbacks become AvahiEvents stamped with the
 * current session and pushed to the shared queue. A client that cannot be made, fails or waits for
 * a daemon is rebuilt by one retry timeout with a doubling delay, and a browser that starts resets
 * that delay. Quit runs last and signals the condition variable that quit() waits on.
 */
#include "ViewControllers/SiteTree/AvahiThread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>
#include <avahi-common/timeval.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "Foundation/Log.h"
#include "ViewControllers/SiteTree/AvahiBackend.h"

namespace zelvo {

// Retry delays go 250, 500, 1000, 2000, 4000, then 5000 ms for every later try.
constexpr int FirstRetryMs = 250;
constexpr int LongestRetryMs = 5000;

// --- events ---

void AvahiEventQueue::attach(Wake wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

void AvahiEventQueue::detach() {
  std::lock_guard lock(mutex_);
  wake_ = nullptr;
  events_.clear();
}

bool AvahiEventQueue::push(AvahiEvent event) {
  std::lock_guard lock(mutex_);
  // With no receiver attached, the event is dropped but counted as taken, so nothing is marked
  // overflowed.
  if (!wake_) return true;
  if (events_.size() >= Capacity) {
    overflowed_ = true;
    return false;
  }
  events_.push_back(std::move(event));
  // Called only on the change from empty to one event, and under the lock, so wake must not call
  // back into this queue.
  if (events_.size() == 1) wake_();
  return true;
}

std::deque<AvahiEvent> AvahiEventQueue::takeAll(bool& overflowed) {
  std::lock_guard lock(mutex_);
  // The flag is reset, so each loss is reported once.
  overflowed = std::exchange(overflowed_, false);
  return std::exchange(events_, {});
}

// --- the thread ---

namespace {

// userdata is the AvahiThread given when the watch, timeout, client, browser or resolver was made.
void wakeCallback(AvahiWatch*, int, AvahiWatchEvent, void* userdata) { static_cast<AvahiThread*>(userdata)->woken(); }

void retryCallback(AvahiTimeout*, void* userdata) { static_cast<AvahiThread*>(userdata)->retryDue(); }

void clientCallback(AvahiClient* client, AvahiClientState state, void* userdata) {
  static_cast<AvahiThread*>(userdata)->clientChanged(client, state);
}

void browseCallback(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
                    const char* name, const char* type, const char* domain, AvahiLookupResultFlags, void* userdata) {
  static_cast<AvahiThread*>(userdata)->browserEvent(interface, protocol, event, name, type, domain);
}

void resolveCallback(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, const char*,
                     const char*, const char*, const char* hostName, const AvahiAddress* address, uint16_t port,
                     AvahiStringList* txt, AvahiLookupResultFlags, void* userdata) {
  static_cast<AvahiThread*>(userdata)->resolverEvent(resolver, event, hostName, address, port, txt);
}

// A null pointer gives a null QString, not an empty one.
QString text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

}  // namespace

AvahiThread::AvahiThread(std::shared_ptr<AvahiEventQueue> events) : events_(std::move(events)) {}

AvahiThread::~AvahiThread() {
  // Only a thread that ended (or never ran) is destroyed; one that did not end in
  // time is let go instead (AvahiBackend).
  if (poll_) {
    // The poll thread is stopped before its poll is freed.
    avahi_threaded_poll_stop(poll_);
    avahi_threaded_poll_free(poll_);
  }
  if (wake_ >= 0) close(wake_);
}

bool AvahiThread::start() {
  // What a start that failed earlier made is let go of before trying again.
  if (poll_) avahi_threaded_poll_free(poll_);
  poll_ = nullptr;
  wakeWatch_ = nullptr;
  if (wake_ >= 0) close(wake_);
  // Non-blocking, so post's write never waits; it is closed on exec.
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  poll_ = avahi_threaded_poll_new();
  if (wake_ < 0 || !poll_) return false;
  // Before the thread runs, its poll may be used without its lock.
  const AvahiPoll* api = avahi_threaded_poll_get(poll_);
  wakeWatch_ = api->watch_new(api, wake_, AVAHI_WATCH_IN, wakeCallback, this);
  // started_ is set only once the poll thread runs, so quit knows whether there is a thread to
  // end.
  if (!wakeWatch_ || avahi_threaded_poll_start(poll_) < 0) return false;
  started_ = true;
  return true;
}

void AvahiThread::post(AvahiCommand command) {
  {
    std::lock_guard lock(commandsMutex_);
    commands_.push_back(std::move(command));
  }
  const uint64_t one = 1;
  // Never blocks: the descriptor does not, and its counter cannot fill up.
  [[maybe_unused]] ssize_t written = write(wake_, &one, sizeof one);
}

bool AvahiThread::quit(int limitMs) {
  // A thread that never started has nothing to end.
  if (!started_) return true;
  post(AvahiCommand{AvahiCommand::Quit});
  std::unique_lock lock(endedMutex_);
  // ended_ is set under endedMutex_ by the Quit command, so the predicate also covers a notify
  // that comes before the wait.
  return endedChanged_.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return ended_; });
}

void AvahiThread::woken() {
  uint64_t count = 0;
  // Reading resets the eventfd counter, so several posts make one wake-up and one drain.
  [[maybe_unused]] ssize_t read = ::read(wake_, &count, sizeof count);
  std::deque<AvahiCommand> commands;
  {
    std::lock_guard lock(commandsMutex_);
    // Swapped under the lock and run outside it, so post does not wait on Avahi calls.
    commands.swap(commands_);
  }
  for (const AvahiCommand& command : commands) {
    run(command);
    // After Quit, the watch is freed and the loop is ending, so the commands after it are dropped.
    if (command.kind == AvahiCommand::Quit) return;
  }
}

void AvahiThread::run(const AvahiCommand& command) {
  switch (command.kind) {
    case AvahiCommand::Browse:
      // Everything of the previous browse goes first: the pending retry, resolvers, browser and
      // client.
      cancelRetry();
      endBrowsing();
      freeClient();
      session_ = command.session;
      type_ = command.type;
      domain_ = command.domain;
      // Reset, so the first failure of the new browse is reported again and its retries start at
      // 250 ms.
      retryDelayMs_ = 0;
      failing_ = false;
      waiting_ = false;
      makeClient();
      return;
    case AvahiCommand::Stop:
      cancelRetry();
      endBrowsing();
      freeClient();
      // An empty type_ marks "not browsing": makeClient and startBrowsing do nothing while it is
      // empty.
      type_.clear();
      return;
    case AvahiCommand::Resolve: {
      AvahiServiceResolver* resolver = nullptr;
      // A resolver is made only while a browser runs.
      if (client_ && browser_)
        resolver = avahi_service_resolver_new(client_, command.interface, command.protocol, command.name.constData(),
                                              command.type.constData(), command.domain.constData(), AVAHI_PROTO_INET,
                                              static_cast<AvahiLookupFlags>(0), resolveCallback, this);
      if (resolver) {
        resolvers_[resolver] = command.id;
        return;
      }
      // With no resolver, a Resolved with found false goes back at once, so the GUI side is not
      // left waiting for its timer.
      AvahiEvent event;
      event.kind = AvahiEvent::Resolved;
      event.id = command.id;
      report(std::move(event));
      return;
    }
    case AvahiCommand::StopResolve: {
      auto it = std::find_if(resolvers_.begin(), resolvers_.end(),
                             [&](const auto& entry) { return entry.second == command.id; });
      // The resolver already answered and was freed.
      if (it == resolvers_.end()) return;
      avahi_service_resolver_free(it->first);
      resolvers_.erase(it);
      return;
    }
    case AvahiCommand::Quit: {
      endBrowsing();
      freeClient();
      type_.clear();
      const AvahiPoll* api = avahi_threaded_poll_get(poll_);
      // The retry timeout and wake watch are freed on the poll thread before the loop is asked to
      // end.
      if (retry_) api->timeout_free(retry_);
      retry_ = nullptr;
      if (wakeWatch_) api->watch_free(wakeWatch_);
      wakeWatch_ = nullptr;
      {
        std::lock_guard lock(endedMutex_);
        ended_ = true;
      }
      endedChanged_.notify_all();
      // Called from inside the poll thread, so this only asks the loop to end.
      avahi_threaded_poll_quit(poll_);
      return;
    }
  }
}

void AvahiThread::makeClient() {
  if (type_.isEmpty()) return;
  int error = 0;
  // The client reports its first state from inside avahi_client_new, before it returns.
  // Without a daemon on the bus it waits for one instead of failing.
  creating_ = true;
  AvahiClient* client =
      avahi_client_new(avahi_threaded_poll_get(poll_), AVAHI_CLIENT_NO_FAIL, clientCallback, this, &error);
  creating_ = false;
  if (!client) {
    // A null client goes into the retry cycle like any other failure.
    failAndRetry("no Avahi daemon to reach", "there is", error);
    return;
  }
  client_ = client;
}

void AvahiThread::failAndRetry(const char* what, const char* until, int error) {
  // Said once a run of failures, not at every try.
  if (!failing_) {
    zelvoLog("Service discovery: %s (%s); trying again until %s", what, avahi_strerror(error), until);
    // DidNotSearch goes to the GUI only at the first failure of a run.
    report(AvahiEvent::DidNotSearch, error);
  }
  failing_ = true;
  scheduleRetry();
}

void AvahiThread::lostAndRetry(const char* what, int error) {
  zelvoLog("Service discovery: %s (%s); making the client again", what, avahi_strerror(error));
  // DaemonLost comes before StopSearch, so the GUI removes the services before it hears that the
  // search stopped.
  report(AvahiEvent::DaemonLost);
  report(AvahiEvent::StopSearch);
  scheduleRetry();
}

void AvahiThread::scheduleRetry() {
  // retryDelayMs_ at 0 means no retry is pending in this run, so the first delay is 250 ms; each
  // later one doubles up to 5000.
  retryDelayMs_ = retryDelayMs_ == 0 ? FirstRetryMs : std::min(retryDelayMs_ * 2, LongestRetryMs);
  struct timeval when;
  // Avahi timeouts take an absolute time, so the delay is added to now.
  avahi_elapse_time(&when, static_cast<unsigned>(retryDelayMs_), 0);
  const AvahiPoll* api = avahi_threaded_poll_get(poll_);
  // A single timeout is reused, so at most one retry is pending.
  if (retry_)
    api->timeout_update(retry_, &when);
  else
    retry_ = api->timeout_new(api, &when, retryCallback, this);
}

void AvahiThread::retryDue() {
  // A client that failed is freed here, outside its own callback.
  endBrowsing();
  freeClient();
  makeClient();
}

void AvahiThread::cancelRetry() {
  // A null time disarms the timeout without freeing it, so scheduleRetry can arm it again.
  if (retry_) avahi_threaded_poll_get(poll_)->timeout_update(retry_, nullptr);
}

void AvahiThread::startBrowsing(AvahiClient* client) {
  // Already browsing, or browsing stopped. RUNNING, REGISTERING and COLLISION can each reach here
  // for the same client.
  if (browser_ || type_.isEmpty()) return;
  // Unspecified interface and protocol make Avahi report each instance separately; a null domain
  // leaves the choice to Avahi.
  browser_ = avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type_.constData(),
                                       domain_.isEmpty() ? nullptr : domain_.constData(),
                                       static_cast<AvahiLookupFlags>(0), browseCallback, this);
  if (!browser_) {
    // A daemon that does not answer in time, say: a new client tries again.
    failAndRetry("cannot browse", "it can", avahi_client_errno(client));
    return;
  }
  // A running browser ends the run of failures: the retry is disarmed and the delay goes back to
  // its start.
  cancelRetry();
  retryDelayMs_ = 0;
  failing_ = false;
  waiting_ = false;
  report(AvahiEvent::WillSearch);
}

void AvahiThread::clientChanged(AvahiClient* client, int state) {
  switch (state) {
    case AVAHI_CLIENT_S_RUNNING:
    case AVAHI_CLIENT_S_REGISTERING:
    case AVAHI_CLIENT_S_COLLISION:
      startBrowsing(client);
      return;
    case AVAHI_CLIENT_CONNECTING:
      // The client waits for the daemon to appear on the bus. A daemon that is on the bus
      // but hung when the client was made never appears again, so the client is also
      // made again until one runs.
      if (!waiting_) {
        // creating_ tells a first connection without a daemon from a daemon lost later.
        if (creating_)
          zelvoLog("Service discovery: no Avahi daemon yet; waiting for it");
        else
          zelvoLog("Service discovery: the Avahi daemon went away; waiting for it to come back");
      }
      // The log is written once per wait, but DaemonLost and a retry come with every CONNECTING.
      waiting_ = true;
      endBrowsing();
      report(AvahiEvent::DaemonLost);
      scheduleRetry();
      return;
    case AVAHI_CLIENT_FAILURE:
      // A client that fails while it is made is reported by avahi_client_new's answer.
      if (creating_) return;
      lostAndRetry("the Avahi client failed", avahi_client_errno(client));
      return;
    default:
      return;
  }
}

void AvahiThread::browserEvent(int interface, int protocol, int event, const char* name, const char* type,
                               const char* domain) {
  switch (event) {
    case AVAHI_BROWSER_NEW:
    case AVAHI_BROWSER_REMOVE: {
      // An event missing a name, type or domain cannot identify a service, so it is dropped.
      if (!name || !type || !domain) return;
      AvahiEvent found;
      found.kind = event == AVAHI_BROWSER_NEW ? AvahiEvent::Found : AvahiEvent::Removed;
      found.name = text(name);
      found.type = text(type);
      found.domain = text(domain);
      found.interface = interface;
      found.protocol = protocol;
      report(std::move(found));
      return;
    }
    case AVAHI_BROWSER_CACHE_EXHAUSTED:
    case AVAHI_BROWSER_ALL_FOR_NOW:
      // Both ends of a report make the GUI flush its batch at once.
      report(AvahiEvent::BatchEnd);
      return;
    case AVAHI_BROWSER_FAILURE:
      // Browsing starts again on a new client, which waits for the daemon if it is gone.
      lostAndRetry("browsing failed", client_ ? avahi_client_errno(client_) : 0);
      return;
    default:
      return;
  }
}

void AvahiThread::resolverEvent(AvahiServiceResolver* resolver, int event, const char* hostName, const void* address,
                                uint16_t port, const void* txt) {
  auto it = resolvers_.find(resolver);
  // A resolver already stopped is not in the map, and its callback is ignored.
  if (it == resolvers_.end()) return;
  AvahiEvent result;
  result.kind = AvahiEvent::Resolved;
  result.id = it->second;
  // Found needs an address as well; a FOUND without one is reported as not found.
  result.found = event == AVAHI_RESOLVER_FOUND && address;
  if (result.found) {
    char numeric[AVAHI_ADDRESS_STR_MAX] = {};
    avahi_address_snprint(numeric, sizeof numeric, static_cast<const AvahiAddress*>(address));
    result.address = QString::fromLatin1(numeric);
    result.hostName = text(hostName);
    result.port = port;
    result.txt = txtEntries(static_cast<const AvahiStringList*>(txt));
  }
  // Erased and freed before the report, so each resolver answers only once.
  resolvers_.erase(it);
  avahi_service_resolver_free(resolver);
  report(std::move(result));
}

void AvahiThread::endBrowsing() {
  // Freed before their client, which would free them too and leave these pointing at nothing.
  for (const auto& [resolver, id] : resolvers_) avahi_service_resolver_free(resolver);
  resolvers_.clear();
  if (browser_) avahi_service_browser_free(browser_);
  browser_ = nullptr;
}

void AvahiThread::freeClient() {
  if (client_) avahi_client_free(client_);
  client_ = nullptr;
}

void AvahiThread::report(AvahiEvent event) {
  // Every event carries the session of the latest Browse, which the GUI side compares with its
  // own.
  event.session = session_;
  events_->push(std::move(event));
}

void AvahiThread::report(AvahiEvent::Kind kind, int error) {
  AvahiEvent event;
  event.kind = kind;
  event.error = error;
  report(std::move(event));
}

}  // namespace zelvo
