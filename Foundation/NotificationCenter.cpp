/*
 * The center keeps observers in registration order under a mutex. post copies the matching ones
 * under the lock and calls them outside it, checking a removal flag that each copy shares with the
 * registration. NotificationQueue carries a sender's notifications to the main thread. On the main
 * thread, with nothing queued ahead, post delivers at once. Otherwise it queues the notification
 * and schedules one drain through runOnMain, and each drain delivers up to BatchSize entries
 * before it schedules the next. Keys, shared slots and byte counts are kept under the queue's
 * mutex.
 */
#include "Foundation/NotificationCenter.h"

#include "Foundation/Log.h"
#include "Foundation/MainThread.h"

namespace zelvo {

namespace {

// Counts the posts nested on this thread, so an observer that posts again is still seen as
// delivering once the inner post returns.
thread_local int deliveryDepth = 0;

struct DeliveryScope {
  DeliveryScope() { ++deliveryDepth; }
  ~DeliveryScope() { --deliveryDepth; }
  DeliveryScope(const DeliveryScope&) = delete;
  DeliveryScope& operator=(const DeliveryScope&) = delete;
};

}  // namespace

bool NotificationCenter::isDelivering() { return deliveryDepth > 0; }

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter* center = new NotificationCenter;  // lives until the process ends
  return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(std::string name, const void* object, Callback callback) {
  std::lock_guard lock(mutex_);
  Token token = nextToken_++;
  // The callback and the removal flag sit behind shared pointers, so the copies that post takes
  // share them with the registered entry.
  observers_.push_back(
      {token, std::move(name), object, std::make_shared<Callback>(std::move(callback)), std::make_shared<bool>(false)});
  return token;
}

void NotificationCenter::removeObserver(Token token) {
  std::lock_guard lock(mutex_);
  for (auto it = observers_.begin(); it != observers_.end(); ++it) {
    if (it->token == token) {
      *it->removed = true;
      // Copies held by a post in progress keep the flag, now true, after the entry is erased.
      observers_.erase(it);
      return;
    }
  }
}

void NotificationCenter::post(const Notification& notification) {
  std::vector<Observer> matching;
  {
    std::lock_guard lock(mutex_);
    for (const Observer& observer : observers_)
      if (observer.name == notification.name && (!observer.object || observer.object == notification.object))
        matching.push_back(observer);
  }
  // The scope also covers the observer calls, so isDelivering is true inside them.
  DeliveryScope scope;
  for (const Observer& observer : matching) {
    {
      std::lock_guard lock(mutex_);
      // An observer removed before this check, by an earlier callback or by another thread, is
      // skipped.
      if (*observer.removed) continue;
    }
    (*observer.callback)(notification);
  }
}

void NotificationCenter::post(std::string name, const void* object, UserInfo userInfo) {
  post(Notification{std::move(name), object, std::move(userInfo)});
}

// ---- NotificationQueue

std::shared_ptr<NotificationQueue> NotificationQueue::create(NotificationCenter& center, size_t bound,
                                                             size_t byteBound) {
  // post and drain call shared_from_this, so the queue must be owned by a shared_ptr.
  return std::make_shared<NotificationQueue>(center, bound, byteBound);
}

NotificationQueue::NotificationQueue(NotificationCenter& center, size_t bound, size_t byteBound)
    : center_(center), bound_(bound), byteBound_(byteBound) {}

void NotificationQueue::post(Notification notification, const std::optional<std::weak_ptr<const void>>& sender,
                             const Options& options) {
  // A sender on its way out tells nobody any more.
  if (sender && sender->expired()) return;
  // After quit has begun runOnMain drops the drain, so anything queued now would never be
  // delivered.
  if (mainThreadHopsClosed()) return;
  bool schedule = false;
  {
    std::unique_lock lock(mutex_);
    if (cancelled_) return;
    // delivering_ is counted so that a cancel from another thread waits for this delivery.
    if (!scheduled_ && queue_.empty() && isMainThread()) {
      // Nothing of ours is ahead of it: delivered now, as any main-thread post.
      if (options.shared) notification.userInfo[options.shared->userInfoKey] = options.shared->value;
      ++delivering_;
      // The lock is released while observers run, so that they can call into this queue without a
      // deadlock.
      lock.unlock();
      deliver(Entry{std::move(notification), sender, {}, 0, {}});
      lock.lock();
      --delivering_;
      lock.unlock();
      delivered_.notify_all();
      return;
    }
    std::string key = options.replacesQueued;
    size_t bytes = options.bytes;
    if (!key.empty()) {
      removeKeyed(key);
    } else if (queue_.size() >= bound_ || queuedBytes_ + bytes > byteBound_) {
      if (options.wholeAtBound) {
        // The row's change would be lost with it: its whole table goes instead, and
        // stands for every change of the table still queued under the key.
        notification = *options.wholeAtBound;
        key = options.wholeKey;
        // The whole table counts as zero bytes and replaces the table already queued under
        // wholeKey.
        bytes = 0;
        removeKeyed(key);
      } else if (options.droppable) {
        ++dropped_;
        ++droppedUnreported_;
        return;
      }
    }
    std::string slot;
    if (options.shared) {
      holdShared(*options.shared);
      slot = options.shared->slot;
    }
    queuedBytes_ += bytes;
    queue_.push_back(Entry{std::move(notification), sender, key, bytes, std::move(slot)});
    // A list iterator stays valid while other entries are erased.
    if (!key.empty()) keyed_[std::move(key)] = std::prev(queue_.end());
    // Only one drain is on its way at a time.
    if (!scheduled_) scheduled_ = schedule = true;
  }
  // The captured pointer keeps the queue alive until the drain runs.
  if (schedule) runOnMain([self = shared_from_this()] { self->drain(); });
}

void NotificationQueue::removeKeyed(const std::string& key) {
  if (key.empty()) return;
  auto found = keyed_.find(key);
  if (found == keyed_.end()) return;
  auto it = found->second;
  keyed_.erase(found);
  // Taking an entry out returns its bytes and its share of any slot.
  queuedBytes_ -= it->bytes;
  releaseShared(it->slot);
  queue_.erase(it);
}

NotificationQueue::Entry NotificationQueue::popFront() {
  Entry entry = std::move(queue_.front());
  queue_.pop_front();
  // Erasing the key here keeps keyed_ from holding an iterator to an entry that is gone.
  if (!entry.key.empty()) keyed_.erase(entry.key);
  return entry;
}

void NotificationQueue::holdShared(const Options::Shared& shared) {
  Slot& slot = slots_[shared.slot];
  // Replacing a value swaps its bytes. A 4 MiB table replaced by a 5 MiB one raises queuedBytes_
  // by 1 MiB, not 5.
  queuedBytes_ -= slot.bytes;
  slot.userInfoKey = shared.userInfoKey;
  slot.value = shared.value;
  slot.bytes = shared.bytes;
  queuedBytes_ += slot.bytes;
  ++slot.users;
}

void NotificationQueue::releaseShared(const std::string& slot) {
  if (slot.empty()) return;
  auto it = slots_.find(slot);
  if (it == slots_.end()) return;
  // The value goes when its last queued carrier is released.
  if (--it->second.users > 0) return;
  queuedBytes_ -= it->second.bytes;
  slots_.erase(it);
}

void NotificationQueue::fillShared(Entry& entry) const {
  if (entry.slot.empty()) return;
  auto it = slots_.find(entry.slot);
  // The value is filled in at delivery, so a carrier queued before a replacement still gets the
  // newest value.
  if (it != slots_.end()) entry.notification.userInfo[it->second.userInfoKey] = it->second.value;
}

void NotificationQueue::deliver(const Entry& entry) {
  // Held through the delivery: the observers may use the object. Let go of here, on
  // the main thread, when this was the last hold.
  std::shared_ptr<const void> held;
  if (entry.sender) {
    held = entry.sender->lock();
    // A sender that is gone by now is not told about.
    if (!held) return;
  }
  center_.post(entry.notification);
}

void NotificationQueue::drain() {
  for (int n = 0; n < BatchSize; ++n) {
    Entry entry;
    {
      std::lock_guard lock(mutex_);
      if (cancelled_ || queue_.empty()) {
        // scheduled_ is cleared under the same lock as the emptiness check, so a later post
        // schedules a new drain.
        scheduled_ = false;
        if (droppedUnreported_ > 0) {
          zelvoLog("%llu notifications were dropped while the main thread was held",
                   static_cast<unsigned long long>(droppedUnreported_));
          droppedUnreported_ = 0;
        }
        return;
      }
      entry = popFront();
      queuedBytes_ -= entry.bytes;
      // The value is filled in before the release, because the release erases the slot when this
      // entry is its last carrier.
      fillShared(entry);
      releaseShared(entry.slot);
      ++delivering_;
    }
    deliver(entry);
    {
      std::lock_guard lock(mutex_);
      --delivering_;
    }
    delivered_.notify_all();
  }
  // More are queued: the main loop gets a turn before the next few.
  runOnMain([self = shared_from_this()] { self->drain(); });
}

void NotificationQueue::cancel() {
  // What was queued moves into these locals and is destroyed when the function returns, after the
  // lock is released.
  std::list<Entry> dropped;
  std::map<std::string, Slot> droppedSlots;
  {
    std::unique_lock lock(mutex_);
    cancelled_ = true;
    dropped.swap(queue_);
    keyed_.clear();
    droppedSlots.swap(slots_);
    queuedBytes_ = 0;
    // On the main thread the delivery in progress, if any, is the caller's own.
    if (!isMainThread()) delivered_.wait(lock, [&] { return delivering_ == 0; });
  }
  // What they carry goes outside the lock.
}

size_t NotificationQueue::queuedCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

size_t NotificationQueue::queuedBytes() const {
  std::lock_guard lock(mutex_);
  return queuedBytes_;
}

uint64_t NotificationQueue::droppedCount() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

}  // namespace zelvo
