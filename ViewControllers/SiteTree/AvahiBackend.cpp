/*
 * Runs service browsing and resolution on the GUI thread on top of AvahiThread. Commands go to the
 * Avahi thread through post, and the events it pushes come back through the shared queue, which
 * has receive run on the receiver's thread. Events from any session other than the current one are
 * dropped. Found and Removed events first pass through the instance table, which keeps only a
 * service's first appearance and last disappearance, then through the batcher, which groups them
 * and marks all but the last of each kind as more coming. Each resolution is kept per service with
 * an id and a timer, and ends at whichever comes first: the answer, the time-out or stopResolve.
 */
#include "ViewControllers/SiteTree/AvahiBackend.h"

#include <avahi-common/strlst.h>

#include <algorithm>

#include "Foundation/Log.h"
#include "Foundation/QueuedHandOff.h"

namespace zelvo {

// Walks the list from its head and skips any key already in the map, so an earlier entry wins:
// "a=1", "a=2", "b" gives a→"1" and b→ an empty value.
QMap<QByteArray, QByteArray> txtEntries(const AvahiStringList* list) {
  QMap<QByteArray, QByteArray> entries;
  for (const AvahiStringList* item = list; item; item = item->next) {
    // The length comes from item->size and not from a terminator, so values that hold NUL bytes
    // are kept whole.
    QByteArray entry(reinterpret_cast<const char*>(item->text), static_cast<qsizetype>(item->size));
    qsizetype equals = entry.indexOf('=');
    // Only the first '=' splits the entry: "k=a=b" gives key "k" and value "a=b".
    QByteArray key = equals < 0 ? entry : entry.left(equals);
    if (key.isEmpty() || entries.contains(key)) continue;
    entries.insert(key, equals < 0 ? QByteArray() : entry.mid(equals + 1));
  }
  return entries;
}

// --- instances ---

bool ServiceInstanceTable::add(const ServiceRef& service, ServiceInstance instance) {
  // operator[] makes an empty list for an unseen service, so the duplicate check finds nothing and
  // the push below brings the size to 1.
  std::vector<ServiceInstance>& list = instances_[service];
  // The same interface and protocol reported twice counts once, and it is not a first instance.
  if (std::find(list.begin(), list.end(), instance) != list.end()) return false;
  list.push_back(instance);
  // True only when the list just went from empty to one. A second interface for a known service
  // returns false, so only the first sighting is passed on.
  return list.size() == 1;
}

bool ServiceInstanceTable::remove(const ServiceRef& service, ServiceInstance instance) {
  auto it = instances_.find(service);
  if (it == instances_.end()) return false;
  auto found = std::find(it->second.begin(), it->second.end(), instance);
  if (found == it->second.end()) return false;
  it->second.erase(found);
  // Other instances remain, so this was not the last one.
  if (!it->second.empty()) return false;
  // The emptied entry is erased so that services() and first() no longer see the service.
  instances_.erase(it);
  return true;
}

std::optional<ServiceInstance> ServiceInstanceTable::first(const ServiceRef& service) const {
  auto it = instances_.find(service);
  if (it == instances_.end() || it->second.empty()) return std::nullopt;
  return it->second.front();
}

std::vector<ServiceRef> ServiceInstanceTable::services() const {
  std::vector<ServiceRef> services;
  // Ordered by ServiceRefLess: name, then type, then domain.
  for (const auto& [service, list] : instances_) services.push_back(service);
  return services;
}

// --- batches ---

BrowseBatcher::BrowseBatcher(Sink sink) : sink_(std::move(sink)) {
  // Single-shot and restarted by every add, so it fires 50 ms after the last event of a burst, not
  // after the first.
  quiet_.setSingleShot(true);
  quiet_.setInterval(QuietMilliseconds);
  QObject::connect(&quiet_, &QTimer::timeout, [this] { flush(); });
}

void BrowseBatcher::add(Kind kind, const ServiceRef& service) {
  events_.emplace_back(kind, service);
  quiet_.start();
}

void BrowseBatcher::flush() {
  // Stopped first, so a flush caused by BatchEnd is not followed by a timer flush of the same
  // batch.
  quiet_.stop();
  std::vector<std::pair<Kind, ServiceRef>> events;
  // Swapped out before the sink runs, so events added from inside the sink start a new batch
  // instead of changing the one being walked.
  events.swap(events_);
  // "More coming" while a later event of the same kind waits: one pass for the last of each,
  // since a flood of announcements can make the batch long.
  size_t lastFound = 0, lastRemoved = 0;
  for (size_t i = 0; i < events.size(); ++i) (events[i].first == Found ? lastFound : lastRemoved) = i;
  // Example: for F,F,R,F, lastFound is 3 and lastRemoved is 2. Events 0 and 1 get moreComing true,
  // and events 2 and 3 get false.
  for (size_t i = 0; i < events.size(); ++i)
    sink_(events[i].first, events[i].second, i < (events[i].first == Found ? lastFound : lastRemoved));
}

void BrowseBatcher::clear() {
  quiet_.stop();
  // Pending events are dropped without reaching the sink.
  events_.clear();
}

// --- the backend ---

AvahiBackend::AvahiBackend()
    : events_(std::make_shared<AvahiEventQueue>()),
      thread_(std::make_unique<AvahiThread>(events_)),
      batcher_([this](BrowseBatcher::Kind kind, const ServiceRef& service, bool more) {
        // The delegate is looked up when the batch is flushed; with no delegate the batch is
        // dropped.
        if (!delegate()) return;
        if (kind == BrowseBatcher::Found)
          delegate()->didFindService(service, more);
        else
          delegate()->didRemoveService(service, more);
      }) {
  // Called on the Avahi thread when events start waiting: it only posts.
  QObject* receiver = &receiver_;
  // The queue calls wake only when it goes from empty to one event, so one queued receive drains a
  // whole burst.
  events_->attach([this, receiver] { invokeOnThreadOf(receiver, [this] { receive(); }); });
}

AvahiBackend::~AvahiBackend() {
  // stop posts its StopResolve and Stop commands before the queue is detached and the thread asked
  // to quit.
  stop();
  // Events already posted to the receiver go with it.
  events_->detach();
  // If quit ends within QuitLimitMs, the unique_ptr destroys the thread normally. Otherwise the
  // object is released, so its destructor, which frees the poll, does not run under a thread that
  // is still inside a call.
  if (running_ && !thread_->quit(QuitLimitMs)) {
    // The daemon keeps the thread in a call: it lets go of Avahi and ends when the call
    // times out (D-Bus gives 25 s), or with the process. Nothing of ours is left for it
    // to call back into.
    zelvoLog("Service discovery: the Avahi daemon does not answer; its thread is left to end by itself");
    (void)thread_.release();
  }
}

void AvahiBackend::searchForServices(const QString& type, const QString& domain) {
  // A second search while one runs is ignored and keeps the first type and domain; stop must come
  // first.
  if (searching_) return;
  // The thread is started at the first search only. A failed start is tried again at the next
  // search.
  if (!running_) running_ = thread_->start();
  if (!running_) {
    zelvoLog("Service discovery: cannot start the Avahi thread");
    // 0 because no Avahi call returned an error here.
    if (delegate()) delegate()->netServiceBrowserDidNotSearch(0);
    return;
  }
  searching_ = true;
  type_ = type;
  domain_ = domain;
  browse();
}

void AvahiBackend::browse() {
  // Each browse gets a fresh session number. The thread stamps it on every event, and handle drops
  // events with any other number.
  AvahiCommand command{AvahiCommand::Browse, ++session_};
  command.type = type_.toUtf8();
  command.domain = domain_.toUtf8();
  thread_->post(std::move(command));
}

void AvahiBackend::stop() {
  while (!resolutions_.empty()) stopResolve(resolutions_.begin()->first);
  batcher_.clear();
  instances_.clear();
  // The local tables are cleared even when no search runs.
  if (!searching_) return;
  searching_ = false;
  thread_->post(AvahiCommand{AvahiCommand::Stop, session_});
  // Whatever is still on its way belongs to the browse that ended.
  ++session_;
}

void AvahiBackend::receive() {
  bool overflowed = false;
  std::deque<AvahiEvent> events = events_->takeAll(overflowed);
  for (const AvahiEvent& event : events) handle(event);
  // Found and Removed events were lost, so every known service is reported removed, and a new
  // browse under a new session lists them again.
  if (overflowed && searching_) {
    // Events were dropped: the lists no longer match the daemon's, so browse anew.
    zelvoLog("Service discovery: more than %zu events waited; browsing again", AvahiEventQueue::Capacity);
    daemonLost();
    browse();
  }
}

void AvahiBackend::handle(const AvahiEvent& event) {
  // After stop, or for a superseded browse, events carry an old session number and are ignored.
  if (!searching_ || event.session != session_) return;
  switch (event.kind) {
    case AvahiEvent::WillSearch:
      if (delegate()) delegate()->netServiceBrowserWillSearch();
      return;
    case AvahiEvent::Found:
    case AvahiEvent::Removed: {
      ServiceRef service{event.name, event.type, event.domain};
      ServiceInstance instance{event.interface, event.protocol};
      if (event.kind == AvahiEvent::Found) {
        // A service seen on two interfaces yields one Found. It yields one Removed only after both
        // instances have gone.
        if (instances_.add(service, instance)) batcher_.add(BrowseBatcher::Found, service);
      } else if (instances_.remove(service, instance)) {
        batcher_.add(BrowseBatcher::Removed, service);
      }
      return;
    }
    case AvahiEvent::BatchEnd:
      // Avahi has reported all it knows, so the batch is handed on now and not after the quiet
      // interval.
      batcher_.flush();
      return;
    case AvahiEvent::DaemonLost:
      daemonLost();
      return;
    case AvahiEvent::StopSearch:
      if (delegate()) delegate()->netServiceBrowserDidStopSearch();
      return;
    case AvahiEvent::DidNotSearch:
      if (delegate()) delegate()->netServiceBrowserDidNotSearch(event.error);
      return;
    case AvahiEvent::Resolved: {
      // Matched by id, not by service: an answer for a resolution that was stopped or restarted
      // has an id no longer in the map and is ignored.
      auto it = std::find_if(resolutions_.begin(), resolutions_.end(),
                             [&](const auto& entry) { return entry.second.id == event.id; });
      if (it == resolutions_.end()) return;
      const ServiceRef service = it->first;
      // Ended before the delegate hears of it, so a resolve started from the callback begins
      // fresh.
      stopResolve(service);
      if (!delegate()) return;
      if (event.found) {
        ResolvedService result;
        result.hostName = event.hostName;
        result.address = event.address;
        result.port = event.port;
        result.txt = event.txt;
        delegate()->netServiceDidResolveAddress(service, result);
      } else {
        delegate()->netServiceDidNotResolve(service);
      }
      return;
    }
  }
}

void AvahiBackend::daemonLost() {
  // Found events still waiting go first, so that every removal has its find before it.
  batcher_.flush();
  const std::vector<ServiceRef> gone = instances_.services();
  // Each service gets one Removed, the last with moreComing false, so the delegate clears its rows
  // in one batch.
  instances_.clear();
  for (const ServiceRef& service : gone) batcher_.add(BrowseBatcher::Removed, service);
  batcher_.flush();
}

void AvahiBackend::resolve(const ServiceRef& service, double timeoutSeconds) {
  // Any running resolution of this service ends first, without a callback, so at most one runs per
  // service.
  stopResolve(service);
  std::optional<ServiceInstance> instance = instances_.first(service);
  // The resolver asks on the service's first instance, so it needs a running browse that has seen
  // one. Otherwise the failure is reported at once.
  if (!searching_ || !instance) {
    if (delegate()) delegate()->netServiceDidNotResolve(service);
    return;
  }
  Resolution& resolution = resolutions_[service];
  // Ids start at 1 and only grow, so no resolution has id 0.
  resolution.id = ++nextResolution_;
  resolution.timer = std::make_unique<QTimer>();
  resolution.timer->setSingleShot(true);
  QObject::connect(resolution.timer.get(), &QTimer::timeout, [this, service] { resolutionTimedOut(service); });
  // Seconds become milliseconds truncated to int: 2.5 s gives 2500 ms.
  resolution.timer->start(static_cast<int>(timeoutSeconds * 1000));
  AvahiCommand command{AvahiCommand::Resolve, session_, resolution.id};
  command.name = service.name.toUtf8();
  command.type = service.type.toUtf8();
  command.domain = service.domain.toUtf8();
  command.interface = instance->interface;
  command.protocol = instance->protocol;
  thread_->post(std::move(command));
}

void AvahiBackend::stopResolve(const ServiceRef& service) {
  auto it = resolutions_.find(service);
  if (it == resolutions_.end()) return;
  // If the thread already answered, this StopResolve finds no id there and does nothing.
  thread_->post(AvahiCommand{AvahiCommand::StopResolve, session_, it->second.id});
  // The timer may be the one calling: stop it now, let it go after this turn of the loop.
  it->second.timer->stop();
  it->second.timer.release()->deleteLater();
  resolutions_.erase(it);
}

void AvahiBackend::resolutionTimedOut(const ServiceRef& service) {
  // A resolution that already ended does nothing here.
  if (!resolutions_.count(service)) return;
  stopResolve(service);
  if (delegate()) delegate()->netServiceDidNotResolve(service);
}

}  // namespace zelvo
