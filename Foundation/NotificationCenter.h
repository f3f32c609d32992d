#pragma once
// Observers by notification name and sender (or any sender), delivered on the
// posting thread in registration order. Removing an observer during a post is
// safe: it is not called afterwards. Clients post through a NotificationQueue of
// their own: the poster goes on at once, and the main thread delivers the queue's
// notifications in the order they were posted.

#include <any>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelvo {

using UserInfo = std::map<std::string, std::any>;

struct Notification {
  std::string name;
  const void* object = nullptr;  // the sender; observers tell clients apart by it
  UserInfo userInfo;

  // The value under key when it holds a T, else nullptr.
  template <typename T>
  const T* get(const std::string& key) const {
    auto it = userInfo.find(key);
    return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
  }
  bool has(const std::string& key) const { return userInfo.count(key) != 0; }
};

class NotificationCenter {
 public:
  using Callback = std::function<void(const Notification&)>;
  using Token = uint64_t;

  static NotificationCenter& defaultCenter();

  // object == nullptr observes every sender.
  Token addObserver(std::string name, const void* object, Callback callback);
  void removeObserver(Token token);

  // Delivers on the calling thread.
  void post(const Notification& notification);
  void post(std::string name, const void* object, UserInfo userInfo = {});

  // Whether the calling thread is inside an observer of some notification: what an
  // observer finds wrong is to be shown once the main loop has it back, not by a
  // modal loop inside the observer.
  static bool isDelivering();

 private:
  struct Observer {
    Token token;
    std::string name;
    const void* object;
    std::shared_ptr<Callback> callback;
    std::shared_ptr<bool> removed;
  };

  std::mutex mutex_;
  Token nextToken_ = 1;
  std::vector<Observer> observers_;
};

// The notifications of one sender on their way to the main thread. post returns at
// once on any thread; the main loop delivers them in the order they were posted,
// a few at a time, so that other senders, input and paints come between. The
// sender is held (through its weak pointer) while each of its notifications is
// delivered, so that observers may use the notification's object; one that has
// gone by then is not told about. What a notification carries must therefore stand
// on its own: values, or shared pointers to values nobody changes any more.
//
// Bounded, in notifications and in the bytes they hold: past either bound (the main
// thread has been held for seconds) a notification posted as droppable is dropped and
// counted, and the count is logged once the main thread catches up. What must never
// go stale is not dropped: a table under its key (at most one per key is queued, the
// newest), a change of one row that turns into its whole table past the bound, and the
// connection notices, which come only as fast as the main thread asks for connections.
//
// A table that many notifications carry (a client's camera table, with each change of
// one camera) is queued once: the queue keeps the newest posted under its slot, counts
// its bytes once, and hands it to each of those notifications as it is delivered. So a
// recorder that changes titles quickly queues the few bytes of each change and one
// table, not a copy of the table per change.
class NotificationQueue : public std::enable_shared_from_this<NotificationQueue> {
 public:
  static constexpr size_t DefaultBound = 8192;
  static constexpr size_t DefaultByteBound = size_t{64} << 20;
  // Notifications delivered per turn of the main loop.
  static constexpr int BatchSize = 32;

  struct Options {
    // Not empty: a notification with the same key still queued is taken out (a newer
    // table replaces it); this one goes at the end, and is never dropped.
    std::string replacesQueued;
    bool droppable = true;
    // What the notification holds besides its own few bytes (a picture, a packet).
    size_t bytes = 0;
    // A change of one row of a table: past the bound this notification (the whole
    // table) goes in its place, under wholeKey, as if posted with replacesQueued.
    std::optional<Notification> wholeAtBound{};
    std::string wholeKey{};
    // Not empty: the notification carries the newest value posted under this slot,
    // which the queue puts under userInfoKey as it delivers (replacing what the
    // notification held there). Its bytes count once for all that carry it.
    struct Shared {
      std::string slot;
      std::string userInfoKey;
      std::any value;
      size_t bytes = 0;
    };
    std::optional<Shared> shared{};
  };

  static std::shared_ptr<NotificationQueue> create(NotificationCenter& center = NotificationCenter::defaultCenter(),
                                                   size_t bound = DefaultBound, size_t byteBound = DefaultByteBound);
  NotificationQueue(NotificationCenter& center, size_t bound, size_t byteBound = DefaultByteBound);
  NotificationQueue(const NotificationQueue&) = delete;
  NotificationQueue& operator=(const NotificationQueue&) = delete;

  // Any thread. sender: the notification's object as a weak pointer, or none for a
  // sender that cancels the queue before it goes. On the main thread, with nothing
  // queued before it, the notification is delivered at once. After quit has begun
  // nothing is delivered.
  void post(Notification notification, const std::optional<std::weak_ptr<const void>>& sender, const Options& options);

  // Drops what is queued; nothing is delivered afterwards. Off the main thread it
  // also waits for a delivery in progress. The sender calls it as it goes.
  void cancel();

  size_t queuedCount() const;
  // What the queued notifications hold, as counted against the byte bound.
  size_t queuedBytes() const;
  uint64_t droppedCount() const;

 private:
  struct Entry {
    Notification notification;
    std::optional<std::weak_ptr<const void>> sender;
    std::string key;
    size_t bytes = 0;
    std::string slot;  // of the shared value it carries, if any
  };
  struct Slot {
    std::string userInfoKey;
    std::any value;
    size_t bytes = 0;
    size_t users = 0;  // queued notifications that carry it
  };

  // With the lock held. Takes out the queued notification under key, if any,
  // found through keyed_: a table replaced at every change costs no walk of the queue.
  void removeKeyed(const std::string& key);
  // With the lock held. Takes the entry at the front out of the queue and its index.
  Entry popFront();
  // With the lock held. The newest value goes into its slot, for one more carrier.
  void holdShared(const Options::Shared& shared);
  // With the lock held. One carrier fewer; the last takes the value with it.
  void releaseShared(const std::string& slot);
  // With the lock held. The entry's notification with the slot's value put in.
  void fillShared(Entry& entry) const;

  void deliver(const Entry& entry);
  void drain();

  NotificationCenter& center_;
  const size_t bound_;
  const size_t byteBound_;
  mutable std::mutex mutex_;
  std::condition_variable delivered_;
  // A list, so that an entry taken out by its key leaves the others where they are.
  std::list<Entry> queue_;
  // The queued entry under each key (at most one is queued per key).
  std::unordered_map<std::string, std::list<Entry>::iterator> keyed_;
  std::map<std::string, Slot> slots_;
  size_t queuedBytes_ = 0;
  bool scheduled_ = false;  // a drain is on its way to the main thread
  int delivering_ = 0;      // deliveries of ours in progress on the main thread
  bool cancelled_ = false;
  uint64_t dropped_ = 0;
  uint64_t droppedUnreported_ = 0;
};

// Removes its observer when it goes away.
class Observation {
 public:
  Observation() = default;
  Observation(NotificationCenter& center, std::string name, const void* object, NotificationCenter::Callback cb)
      : center_(&center), token_(center.addObserver(std::move(name), object, std::move(cb))) {}
  Observation(Observation&& other) noexcept : center_(other.center_), token_(other.token_) { other.center_ = nullptr; }
  Observation& operator=(Observation&& other) noexcept {
    if (this != &other) {
      reset();
      center_ = other.center_;
      token_ = other.token_;
      other.center_ = nullptr;
    }
    return *this;
  }
  Observation(const Observation&) = delete;
  Observation& operator=(const Observation&) = delete;
  ~Observation() { reset(); }

  void reset() {
    if (center_) center_->removeObserver(token_);
    center_ = nullptr;
  }

 private:
  NotificationCenter* center_ = nullptr;
  NotificationCenter::Token token_ = 0;
};

}  // namespace zelvo
