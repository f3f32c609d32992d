/*
 * Pairs the playback client's calendar, time-slice, section and event-list requests with the
 * recorder's answers on one serial coordination queue. Requests are queued without waiting; each
 * is sent through the delegate, and only a send that succeeds leaves an entry in the request
 * manager under its key. Answers come in from the caller's thread through runSync, which waits for
 * the queue. Each answer consumes the oldest entry for its key and reaches the delegate only when
 * the manager says it should be shown; answers with no entry are dropped and counted. Time-slice
 * lists are cached by day and channel mask until flush or cleanup.
 */
#include "Network/Playback/PlaybackRequestCoordinator.h"

#include <tuple>

#include "Foundation/Log.h"

namespace zelvo {

// Compares the date's data first, then the channel mask, so that queries can key the cache map;
// two queries are equal only when both parts match.
bool PlaybackRequestCoordinator::TimeSliceQuery::operator<(const TimeSliceQuery& other) const {
  return std::tuple(date.data(), channelMask) < std::tuple(other.date.data(), other.channelMask);
}

PlaybackRequestCoordinator::PlaybackRequestCoordinator(PlaybackRequestCoordinatorDelegate* delegate)
    : delegate_(delegate),
      coordinationQueue_(std::make_unique<SerialQueue>("com.ostrel-security.Orvet2.PlaybackRequestCoordinator")) {
  requestManager_.registerRequestQueue(std::make_shared<LastRespondRequestQueue>(), PlaybackTimeSliceListRequestKey);
  requestManager_.registerRequestQueue(std::make_shared<AllRespondRequestQueue>(), PlaybackEventListRequestKey);
  // Every calendar or section list asked for is shown, and nothing else.
  for (const char* key :
       {PlaybackRecordingCalendarRequestKey, PlaybackEventCalendarRequestKey, PlaybackSectionListRequestKey})
    requestManager_.registerRequestQueue(std::make_shared<AllRespondRequestQueue>(), key);
}

// The queue is released in the body, before any other member is destroyed, since its tasks use the
// request manager, the cache and the delegate.
PlaybackRequestCoordinator::~PlaybackRequestCoordinator() { coordinationQueue_.reset(); }

void PlaybackRequestCoordinator::requestRecordingCalendar(const Date& from, const Date& to) {
  coordinationQueue_->async([this, from, to] {
    // An entry is recorded only when the send succeeded, so a failed send leaves nothing for a
    // later answer to consume.
    if (delegate_ && delegate_->sendRecordingCalendarRequest(from, to))
      requestManager_.requestedForKey(PlaybackRecordingCalendarRequestKey);
  });
}

void PlaybackRequestCoordinator::requestRecordingTimeSliceList(const Date& date, const BitMask32& channel) {
  coordinationQueue_->async([this, date, channel] {
    if (!delegate_) return;
    const TimeSliceQuery query{date, channel.asUint32()};
    // If the same day and mask were asked for before, the cached list is shown and no packet is
    // sent.
    auto hit = cacheTimeSliceList_.find(query);
    if (hit != cacheTimeSliceList_.end()) {
      zelvoLog("PlaybackClient::requestRecordingTimeSliceList : hit! : %s", date.description().c_str());
      delegate_->notifyRecordingTimeSliceListReceived(hit->second);
      // Answers still on their way would replace the list just shown.
      requestManager_.cancelAllRequests(PlaybackTimeSliceListRequestKey);
      return;
    }
    if (delegate_->sendRecordingTimeSliceListRequest(date, channel))
      requestManager_.requested(std::any(query), PlaybackTimeSliceListRequestKey);
  });
}

void PlaybackRequestCoordinator::requestRecordingSectionList(const Interval& interval, const BitMask32& channel) {
  coordinationQueue_->async([this, interval, channel] {
    if (delegate_ && delegate_->sendRecordingSectionListRequest(interval, channel))
      requestManager_.requestedForKey(PlaybackSectionListRequestKey);
  });
}

void PlaybackRequestCoordinator::requestEventCalendar(const Date& from, const Date& to) {
  coordinationQueue_->async([this, from, to] {
    if (delegate_ && delegate_->sendEventCalendarRequest(from, to))
      requestManager_.requestedForKey(PlaybackEventCalendarRequestKey);
  });
}

void PlaybackRequestCoordinator::requestEventList(const EventListRequest& request) {
  coordinationQueue_->async([this, request] {
    if (!delegate_ || !delegate_->sendEventListRequest(request)) return;
    // Earlier list requests are cancelled only after the new one was sent; a failed send leaves
    // them waiting as they were.
    requestManager_.cancelAllRequests(PlaybackEventListRequestKey);
    requestManager_.requestedForKey(PlaybackEventListRequestKey);
  });
}

void PlaybackRequestCoordinator::requestEventListContinue(uint32_t value, bool direction) {
  coordinationQueue_->async([this, value, direction] {
    // No cancel: the next page adds to the same list.
    if (delegate_ && delegate_->sendEventListContinueRequest(value, direction))
      requestManager_.requestedForKey(PlaybackEventListRequestKey);
  });
}

void PlaybackRequestCoordinator::recordingCalendarReceived(const std::vector<Date>& dates) {
  // The answer is taken on the coordination queue and waited for, so it is matched after every
  // request queued before it; the reference capture holds because the task runs before this
  // returns.
  runSync([&] {
    if (takeAnswer(PlaybackRecordingCalendarRequestKey, "recording calendar") && delegate_)
      delegate_->notifyRecordingCalendarReceived(dates);
  });
}

void PlaybackRequestCoordinator::recordingCalendarMalformed() {
  // A malformed calendar still consumes an entry, so the next answer is matched with the next
  // request.
  runSync([&] { takeAnswer(PlaybackRecordingCalendarRequestKey, "recording calendar"); });
}

void PlaybackRequestCoordinator::recordingTimeSliceListReceived(std::shared_ptr<const TimeSliceList> list) {
  runSync([&] { handleTimeSliceAnswer(list); });
}

void PlaybackRequestCoordinator::recordingTimeSliceListMalformed() {
  runSync([&] { handleTimeSliceAnswer(nullptr); });
}

void PlaybackRequestCoordinator::recordingSectionListRecieved(std::shared_ptr<const SectionList> list) {
  runSync([&] {
    if (takeAnswer(PlaybackSectionListRequestKey, "section list") && delegate_)
      delegate_->notifyRecordingSectionListReceived(list);
  });
}

void PlaybackRequestCoordinator::recordingSectionListMalformed() {
  runSync([&] { takeAnswer(PlaybackSectionListRequestKey, "section list"); });
}

void PlaybackRequestCoordinator::eventCalendarReceived(const std::vector<Date>& dates) {
  runSync([&] {
    if (takeAnswer(PlaybackEventCalendarRequestKey, "event calendar") && delegate_)
      delegate_->notifyEventCalendarReceived(dates);
  });
}

void PlaybackRequestCoordinator::eventCalendarMalformed() {
  runSync([&] { takeAnswer(PlaybackEventCalendarRequestKey, "event calendar"); });
}

// Reads whether the answer should be shown before responseReceived consumes the entry. Example:
// nothing asked for, so waited is false, the drop is counted and the caller does not notify.
bool PlaybackRequestCoordinator::takeAnswer(const char* key, const char* what) {
  const bool waited = requestManager_.shouldNotifyResponse(key);
  requestManager_.responseReceived(key);
  if (!waited) dropUnasked(what);
  return waited;
}

void PlaybackRequestCoordinator::dropUnasked(const char* what) {
  // Every drop is counted; the log line is written only when the summary's note returns true.
  unaskedAnswers_.fetch_add(1);
  if (unaskedLog_.note(what))
    zelvoLog("PlaybackRequestCoordinator : %s nobody asked for dropped (more are counted, one line every %.0f s)", what,
             LogSummary::DefaultInterval);
}

void PlaybackRequestCoordinator::eventListReceived(std::shared_ptr<const EventList> list) {
  runSync([&] { handleEventListAnswer(list); });
}

void PlaybackRequestCoordinator::eventListMalformed() {
  runSync([&] { handleEventListAnswer(nullptr); });
}

void PlaybackRequestCoordinator::handleTimeSliceAnswer(const std::shared_ptr<const TimeSliceList>& list) {
  const bool notify = requestManager_.shouldNotifyResponse(PlaybackTimeSliceListRequestKey);
  // The recorder answers in order, so the entry this answer consumes is the
  // request it answers, whether shown or not. An answer nothing was asked for
  // has no day to be filed under.
  const auto answered = requestManager_.responseReceived(PlaybackTimeSliceListRequestKey);
  if (!answered) {
    dropUnasked("time slice list");
    return;
  }
  // The entry is already consumed, so later answers stay aligned; a malformed list is neither
  // cached nor shown.
  if (!list) {
    zelvoLog("PlaybackRequestCoordinator::recordingTimeSliceListReceived : malformed reponse dropped");
    return;
  }
  {
    // The list is cached even when it is not shown, so a later request for that day and mask is a
    // hit; an entry holding no query caches nothing.
    if (const auto* query = std::any_cast<TimeSliceQuery>(&answered->request)) cacheTimeSliceList_[*query] = list;
  }
  if (notify && delegate_)
    delegate_->notifyRecordingTimeSliceListReceived(list);
  else
    zelvoLog("PlaybackRequestCoordinator::recordingTimeSliceListReceived : reponse ignored");
}

void PlaybackRequestCoordinator::handleEventListAnswer(const std::shared_ptr<const EventList>& list) {
  const bool notify = requestManager_.shouldNotifyResponse(PlaybackEventListRequestKey);
  if (!requestManager_.responseReceived(PlaybackEventListRequestKey)) {
    dropUnasked("event list");
    return;
  }
  if (!list) {
    zelvoLog("PlaybackRequestCoordinator::eventListReceived : malformed reponse dropped");
    return;
  }
  if (notify && delegate_) {
    zelvoLog("PlaybackRequestCoordinator::eventListReceived : reponse");
    delegate_->notifyEventListReceived(list);
  } else {
    zelvoLog("PlaybackRequestCoordinator::eventListReceived : reponse ignored");
  }
}

void PlaybackRequestCoordinator::flush() {
  // Runs behind the requests already queued, so those may still be answered from the old cache.
  coordinationQueue_->async([this] { cacheTimeSliceList_.clear(); });
}

void PlaybackRequestCoordinator::cleanup() {
  // On the queue, so that a login cannot race a request or an answer in progress.
  runSync([this] {
    // Clearing the cache as well keeps lists from before this reset from being served to later
    // requests.
    requestManager_.cleanup();
    cacheTimeSliceList_.clear();
  });
}

void PlaybackRequestCoordinator::sync(const std::function<void()>& task) { runSync(task); }

void PlaybackRequestCoordinator::runSync(const std::function<void()>& task) {
  // Already on the queue, the task runs at once, since waiting for the serial queue from inside it
  // would never return.
  if (coordinationQueue_->isCurrent())
    task();
  else
    coordinationQueue_->sync(task);
}

}  // namespace zelvo
