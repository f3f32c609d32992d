/*
 * Keeps the requests still waiting for an answer in the order they were made, and pairs each
 * incoming answer with the oldest of them. Cancelled requests move to a second queue whose entries
 * are consumed first and flagged as ignored, so that their late answers are used up without being
 * passed on and later answers stay paired with the right requests.
 */
#include "Network/Playback/RequestQueue.h"

#include <iterator>

namespace zelvo {

namespace {
// The anonymous request is a value of its own type, so that no entry a user passes
// can be mistaken for it.
struct AnonymousRequest {};
}  // namespace

// A function-local static, so every call hands back the same object.
const std::any& RequestQueue::anonymousRequest() {
  static const std::any anonymous{AnonymousRequest{}};
  return anonymous;
}

bool RequestQueue::isAnonymousRequest(const std::any& request) { return request.type() == typeid(AnonymousRequest); }

void RequestQueue::requested(std::any request) {
  // An empty value is stored as the anonymous request, so its answer still finds an entry to pair
  // with.
  queueRequested_.push_back(request.has_value() ? std::move(request) : std::any(anonymousRequest()));
}

std::optional<RequestQueue::ConsumedRequest> RequestQueue::responseReceived() {
  // Ignored entries go first: every one of them was requested before anything now in
  // queueRequested_, so their answers arrive first. Both queues empty gives nullopt.
  if (!queueShouldIgnore_.empty()) {
    ConsumedRequest consumed{std::move(queueShouldIgnore_.front()), true};
    queueShouldIgnore_.pop_front();
    return consumed;
  }
  if (!queueRequested_.empty()) {
    ConsumedRequest consumed{std::move(queueRequested_.front()), false};
    queueRequested_.pop_front();
    return consumed;
  }
  return std::nullopt;
}

void RequestQueue::cancelAllRequests() {
  if (queueRequested_.empty()) return;
  // Appends behind entries cancelled earlier, keeping order: cancelling [a] and later [b] leaves
  // [a, b] to be ignored in that order.
  queueShouldIgnore_.insert(queueShouldIgnore_.end(), std::make_move_iterator(queueRequested_.begin()),
                            std::make_move_iterator(queueRequested_.end()));
  queueRequested_.clear();
}

bool RequestQueue::shouldNotifyResponse() const { return true; }

void RequestQueue::clear() {
  queueRequested_.clear();
  queueShouldIgnore_.clear();
}

// Makes the same choice as responseReceived but leaves both queues untouched.
std::optional<RequestQueue::ConsumedRequest> RequestQueue::nextResponse() const {
  if (!queueShouldIgnore_.empty()) return ConsumedRequest{queueShouldIgnore_.front(), true};
  if (!queueRequested_.empty()) return ConsumedRequest{queueRequested_.front(), false};
  return std::nullopt;
}

}  // namespace zelvo
