/*
 * requestDispatch takes one of the semaphore's slots and queues dispatch on the serial queue.
 * There, each visible video frame is paced by the synchronizer, recorded as the last popped frame
 * and posted; every frame then updates the sync, and the slot is released. The dispatching_ flag
 * is the switch between pacing and falling through: start sets it and wakeupToStop clears it, from
 * any thread. closing_ stops queued pause reports after close.
 */
#include "Network/Playback/MediaDispatcher.h"

#include "Foundation/Assert.h"

namespace zelvo {

MediaDispatcher::MediaDispatcher(MediaDispatcherContext& context, Poster poster, std::shared_ptr<PacingClock> clock)
    : context_(context),
      poster_(std::move(poster)),
      avSyncher_(std::make_unique<AVSynchronizer>(std::move(clock))),
      dispatchQueue_(std::make_unique<SerialQueue>("com.ostrel-security.Orvet2.MediaDispatcher")) {
  avSyncher_->setRealtime(false);
}

MediaDispatcher::~MediaDispatcher() {
  // Resetting the queue from one of its own tasks would make it wait for itself.
  ZELVO_PRECONDITION(!dispatchQueue_->isCurrent());
  close();
  // By now close has cleared dispatching_, so the tasks still queued drain quickly without pacing
  // and without posting, and each releases its slot.
  dispatchQueue_.reset();
}

void MediaDispatcher::close() {
  closing_ = true;
  dispatchBlocker_.close();
  wakeupToStop();
}

void MediaDispatcher::requestDispatch(std::shared_ptr<const MediaFrame> frame, const MediaPosition& position,
                                      bool visible, int speed, int direction) {
  ZELVO_PRECONDITION(frame != nullptr);
  // A closed blocker means the dispatcher is going away: nothing is queued.
  if (!dispatchBlocker_.wait()) return;
  // The frame and its parameters are captured by value, so they outlive the caller's arguments
  // until the task runs.
  dispatchQueue_->async([this, frame = std::move(frame), position, visible, speed, direction] {
    dispatch(frame, position, visible, speed, direction);
  });
}

void MediaDispatcher::dispatch(const std::shared_ptr<const MediaFrame>& frame, const MediaPosition& position,
                               bool visible, int speed, int direction) {
  // When not dispatching, the frame is dropped unposted and its slot is still released below.
  if (dispatching_.load()) {
    if (frame->type() == MediaFrameTypeVideo && visible) {
      sleepToSync(*frame, speed, direction);
      // Posted even when the wait was cut short: it is the frame the recorder is
      // told to stop at.
      setLastPoppedMediaInfo(*frame, position);
    }
    fireMediaFrameReceivedNotification(frame, position, visible);
    // Every posted frame updates the sync, audio and invisible frames included, renewing it at
    // most every RenewSyncInterval.
    updateSync(*frame);
  }
  // Releases the slot taken in requestDispatch whichever branch ran; without it, five dropped
  // frames would block the producer for good.
  dispatchBlocker_.signal();
}

void MediaDispatcher::start() {
  // The clocks are reset before dispatching_ turns on, so the first paced frame is measured from
  // fresh clocks.
  avSyncher_->reset(AVSynchronizer::VideoClock | AVSynchronizer::AudioClock);
  dispatching_ = true;
}

void MediaDispatcher::wakeupToStop() {
  dispatching_ = false;
  avSyncher_->wakeup();
}

void MediaDispatcher::clear() {
  ZELVO_PRECONDITION(!dispatchQueue_->isCurrent());
  // The empty sync task returns only after every earlier task has run. The clocks are reset
  // afterwards, so no earlier frame updates them again.
  dispatchQueue_->sync([] {});
  avSyncher_->reset(AVSynchronizer::VideoClock | AVSynchronizer::AudioClock);
}

void MediaDispatcher::notifyPlaybackPausedWithReason(int reason, std::shared_ptr<const PlayRequest> request,
                                                     bool withAllMediaDispatchedNotification) {
  dispatchQueue_->async([this, reason, request = std::move(request), withAllMediaDispatchedNotification] {
    // Checked when the task runs, not when it is queued, so a pause queued before close is also
    // dropped.
    if (closing_.load()) return;
    firePlaybackPausedWithReasonNotification(reason, request);
    // Runs after the pause notification, on the dispatch queue and behind every frame queued
    // earlier.
    if (withAllMediaDispatchedNotification) context_.allMediaDispatched();
  });
}

void MediaDispatcher::sleepToSync(const MediaFrame& frame, int speed, int direction) {
  // A delay of zero or less means the frame is already due, and it is posted without waiting.
  const double delay = avSyncher_->delayFromCurrent(frame, speed, direction);
  // A stop that came while the delay was computed would otherwise be lost (a
  // wake-up with nobody waiting has no effect) and the frame would wait in full.
  if (delay > 0.0 && dispatching_.load()) avSyncher_->waitForInterval(delay);
}

void MediaDispatcher::updateSync(const MediaFrame& frame) { avSyncher_->updateSync(frame, false, RenewSyncInterval); }

void MediaDispatcher::setLastPoppedMediaInfo(const MediaFrame& frame, const MediaPosition& position) {
  // The info is built outside the lock, so only the assignment is guarded.
  LastPoppedMediaInfo info;
  info.setPosition(position);
  info.setMediaID(frame.mediaID());
  info.setChannel(frame.channel());
  info.setDateTime(frame.dateTime());
  std::lock_guard lock(infoMutex_);
  lastPoppedMediaInfo_ = info;
  // Set under the same lock as the info, so a reader that sees the flag also sees the matching
  // info.
  hasPoppedMedia_ = true;
}

LastPoppedMediaInfo MediaDispatcher::lastPoppedMediaInfo() const {
  std::lock_guard lock(infoMutex_);
  return lastPoppedMediaInfo_;
}

bool MediaDispatcher::hasPoppedMedia() const {
  std::lock_guard lock(infoMutex_);
  return hasPoppedMedia_;
}

void MediaDispatcher::fireMediaFrameReceivedNotification(const std::shared_ptr<const MediaFrame>& frame,
                                                         const MediaPosition& position, bool visible) {
  // Invisible and audio frames are posted here too, but unpaced.
  poster_(
      PlaybackMediaFrameReceivedNotification,
      UserInfo{{PlaybackMediaFrameKey, frame}, {PlaybackMediaPositionKey, position}, {PlaybackVisibleKey, visible}});
}

void MediaDispatcher::firePlaybackPausedWithReasonNotification(int reason,
                                                               const std::shared_ptr<const PlayRequest>& request) {
  poster_(PlaybackPausedWithReasonNotification,
          UserInfo{{PlaybackPauseReasonKey, reason}, {PlaybackPlayRequestKey, request}});
}

}  // namespace zelvo
