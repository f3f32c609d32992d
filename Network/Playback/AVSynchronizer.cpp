/*
 * Decides how long to hold a video frame before showing it, from two ReferenceTime records (video
 * and audio), each a base and a last pair of clock time and stamp, guarded by clockMutex_.
 * updateSync feeds both records as frames and samples are presented. delayFromCurrent syncs video
 * to the audio clock at Speedx1 while audio is recent, and to video's own base otherwise. Resets
 * on large jumps make the next frame re-anchor. waitForInterval and wakeup sleep on the same
 * pacing clock under a separate mutex.
 */
#include "Network/Playback/AVSynchronizer.h"

#include <cmath>
#include <limits>

#include "Foundation/Assert.h"
#include "Foundation/Log.h"
#include "Network/Playback/SystemPacingClock.h"

namespace zelvo {

namespace {

// Indexed by realtime(): 2 s when it is false, 180 s when it is true.
constexpr double kVideoSyncThreshold[2] = {2.0, 180.0};

// Elapsed seconds in stamp units, truncated. Time that runs backwards (a race
// with a reset, a clock read before the anchor) counts as none.
uint64_t elapsedStamps(double now, double base, uint32_t scale) {
  double units = (now - base) * static_cast<double>(scale);
  // The negated test also turns NaN into zero.
  if (!(units > 0.0)) return 0;
  // Capped below the uint64 range so that the cast stays defined.
  if (units >= 9.2e18) return static_cast<uint64_t>(9.2e18);
  return static_cast<uint64_t>(units);
}

}  // namespace

AVSynchronizer::AVSynchronizer(std::shared_ptr<PacingClock> clock)
    : clock_(clock ? std::move(clock) : std::make_shared<SystemPacingClock>()) {}

double AVSynchronizer::videoSyncThreshold() const { return kVideoSyncThreshold[realtime() ? 1 : 0]; }

// The unsigned difference is reread as signed, so a stamp behind its reference gives a negative
// value: a=5, from=10 gives -5.
int64_t AVSynchronizer::timeStampDiff(uint64_t a, uint64_t from) { return static_cast<int64_t>(a - from); }

uint64_t AVSynchronizer::timeStampAbsDiff(uint64_t a, uint64_t from) { return a > from ? a - from : from - a; }

double AVSynchronizer::delayFromCurrent(uint64_t timeStamp, uint32_t scale, int speed, int direction) {
  ZELVO_PRECONDITION(speed >= 0);
  // Speed 0 drops both clocks, so that playback re-anchors when it resumes.
  if (speed == 0) {
    reset(VideoClock | AudioClock);
    return 0.0;
  }
  if (scale == 0) return 0.0;
  double delay;
  {
    std::lock_guard lock(clockMutex_);
    const double now = clock_->now();
    // Audio updated within the last half second means the audio clock is live and leads; otherwise
    // video paces itself.
    if (speed == Speedx1 && now - audioRefTime_.lastTime() < 0.5)
      delay = interSyncLocked(now, timeStamp, scale, speed);
    else
      delay = intraSyncLocked(now, timeStamp, scale, speed, direction);
  }
  // Clamped to [0, 1] after the lock is released: a late frame waits 0 s and no wait exceeds 1 s.
  if (!(delay > 0.0)) return 0.0;  // NaN included
  if (delay > 1.0) return 1.0;
  return delay;
}

double AVSynchronizer::interSyncVideoDelay(double now, uint64_t timeStamp, uint32_t scale, int speed, int) {
  if (scale == 0) return 0.0;
  std::lock_guard lock(clockMutex_);
  return interSyncLocked(now, timeStamp, scale, speed);
}

double AVSynchronizer::intraSyncVideoDelay(double now, uint64_t timeStamp, uint32_t scale, int speed, int direction) {
  ZELVO_PRECONDITION(speed > 0);
  if (scale == 0) return 0.0;
  std::lock_guard lock(clockMutex_);
  return intraSyncLocked(now, timeStamp, scale, speed, direction);
}

double AVSynchronizer::interSyncLocked(double now, uint64_t timeStamp, uint32_t scale, int speed) {
  ZELVO_ASSERT(speed == Speedx1);
  // Video's base is cleared while it follows audio, so if audio stops, intra sync re-anchors on
  // the next frame instead of an old base.
  videoRefTime_.reset(ReferenceTime::Base);
  const uint64_t expected = audioRefTime_.baseTimeStamp() + elapsedStamps(now, audioRefTime_.baseTime(), scale);
  // With an audio base stamp of 90000 at t=10.0, now=10.5 and scale 90000, expected is 135000. A
  // frame stamped 144000 then waits 0.1 s.
  const double delay = static_cast<double>(timeStampDiff(timeStamp, expected)) / scale;
  if (delay < -videoSyncThreshold()) resetLocked(VideoClock | AudioClock);
  return delay;
}

double AVSynchronizer::intraSyncLocked(double now, uint64_t timeStamp, uint32_t scale, int speed, int direction) {
  // The first frame after a reset becomes the base, so its delay is 0.
  if (videoRefTime_.isReset(ReferenceTime::Base)) videoRefTime_.update(ReferenceTime::Base, now, timeStamp);
  const uint64_t e = elapsedStamps(now, videoRefTime_.baseTime(), scale);
  const uint64_t base = videoRefTime_.baseTimeStamp();
  const int64_t distance = direction == 1 ? timeStampDiff(timeStamp, base) : timeStampDiff(base, timeStamp);
  // At speed 2, a distance of 180000 stamps counts as 90000. With base 0 at t=0, scale 90000 and
  // now 0.5, a frame at 180000 gives a delay of 0.5 s.
  const int64_t q = distance / speed;  // speed > 0: no overflow
  const double delay = (static_cast<double>(q) - static_cast<double>(e)) / scale;
  const double threshold = videoSyncThreshold();
  // Off realtime, a late frame more than 2 s of stamps away from the last one shown is a seek.
  // Video re-anchors there, and the negative delay becomes 0 in delayFromCurrent.
  if (!realtime() && delay < 0.0 &&
      static_cast<double>(timeStampAbsDiff(timeStamp, videoRefTime_.lastTimeStamp())) / scale > 2.0) {
    videoRefTime_.update(ReferenceTime::Base, now, timeStamp);
    return delay;
  }
  // Drifting past the threshold either way clears video's base, so the next frame re-anchors.
  if (delay > threshold || delay < -threshold) resetLocked(VideoClock);
  return delay;
}

void AVSynchronizer::updateSync(int type, uint64_t timeStamp, uint32_t scale, bool resetBaseTime,
                                double renewSyncInterval) {
  if (scale == 0) return;
  std::lock_guard lock(clockMutex_);
  const double now = clock_->now();
  if (type == 0)
    updateVideoLocked(now, timeStamp, resetBaseTime, renewSyncInterval);
  else
    updateAudioLocked(now, timeStamp, scale, renewSyncInterval);
}

void AVSynchronizer::updateVideoSync(double now, uint64_t timeStamp, uint32_t scale, bool resetBaseTime,
                                     double renewSyncInterval) {
  if (scale == 0) return;
  std::lock_guard lock(clockMutex_);
  updateVideoLocked(now, timeStamp, resetBaseTime, renewSyncInterval);
}

void AVSynchronizer::updateAudioSync(double now, uint64_t timeStamp, uint32_t scale, bool, double renewSyncInterval) {
  if (scale == 0) return;
  std::lock_guard lock(clockMutex_);
  updateAudioLocked(now, timeStamp, scale, renewSyncInterval);
}

void AVSynchronizer::updateVideoLocked(double now, uint64_t timeStamp, bool resetBaseTime, double renewSyncInterval) {
  videoRefTime_.update(ReferenceTime::Last, now, timeStamp);
  // A cleared base stays cleared until intra sync anchors it; only the last pair is kept.
  if (videoRefTime_.isReset(ReferenceTime::Base)) return;
  if (resetBaseTime || now - videoRefTime_.baseTime() > renewSyncInterval)
    videoRefTime_.update(ReferenceTime::Base, now, timeStamp);
}

void AVSynchronizer::updateAudioLocked(double now, uint64_t timeStamp, uint32_t scale, double renewSyncInterval) {
  const uint64_t last = audioRefTime_.lastTimeStamp();
  // A forward jump of more than half a second of stamps (24000 at scale 48000) restarts the audio
  // clock, so the base below is taken from this sample.
  if (last != 0 && last<timeStamp&& static_cast<double>(timeStamp - last)> scale * 0.5) resetLocked(AudioClock);
  audioRefTime_.update(ReferenceTime::Last, now, timeStamp);
  // Unlike video, audio re-anchors its base right away.
  if (audioRefTime_.isReset(ReferenceTime::Base)) {
    audioRefTime_.update(ReferenceTime::Base, now, timeStamp);
    return;
  }
  if (now - audioRefTime_.baseTime() > renewSyncInterval) audioRefTime_.update(ReferenceTime::Base, now, timeStamp);
}

void AVSynchronizer::reset(int which) {
  std::lock_guard lock(clockMutex_);
  resetLocked(which);
}

void AVSynchronizer::resetLocked(int which) {
  zelvoLog("AVSYNCHER RESET : %u", static_cast<unsigned>(which));
  if (which & VideoClock) videoRefTime_.reset(ReferenceTime::Both);
  if (which & AudioClock) audioRefTime_.reset(ReferenceTime::Both);
}

// waitMutex_ is separate from clockMutex_, so a wait does not hold up clock updates while waiters
// are still serialized.
int64_t AVSynchronizer::waitForInterval(double seconds) {
  std::lock_guard lock(waitMutex_);
  return clock_->waitFor(seconds);
}

// Takes no lock, so it never queues behind a waitForInterval in progress.
void AVSynchronizer::wakeup() { clock_->wakeup(); }

// Returns a copy taken under the lock, consistent as of that moment.
ReferenceTime AVSynchronizer::videoRefTime() const {
  std::lock_guard lock(clockMutex_);
  return videoRefTime_;
}

ReferenceTime AVSynchronizer::audioRefTime() const {
  std::lock_guard lock(clockMutex_);
  return audioRefTime_;
}

}  // namespace zelvo
