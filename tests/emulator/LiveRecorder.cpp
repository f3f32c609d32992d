/*
 * Plays the live side of a whole recorder on top of RecorderEmulator, with every hook and handler
 * running on the connection's session thread. Login creates the connection's Stream entry and
 * sends the camera table, alarm list, preset labels and event info, and may start a thread of
 * title changes. A connection's first mask message starts its streaming thread, which rereads both
 * masks on every round. mutex_ guards streams_, labels_ and alarms_, while the masks, the counters
 * and stopping_ are atomics read without it. stopStreams takes the map out under the lock and
 * joins every thread.
 */
#include "emulator/LiveRecorder.h"

#include "Network/MessageType.h"
#include "emulator/EmulatorExtension.h"
#include "emulator/RecorderEmulator.h"
#include "emulator/WallMedia.h"

#include <algorithm>
#include <ctime>
#include <optional>

namespace zelvo::emulator {

namespace {

// The local date and time now, as the recorder stamps its frames.
void stampNow(live::Frame& frame) {
  // localtime_r instead of localtime, since several stream threads stamp frames at once. tm_year
  // counts from 1900 and tm_mon from 0, hence the offsets below.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  frame.year = static_cast<int16_t>(local.tm_year + 1900);
  frame.month = static_cast<int8_t>(local.tm_mon + 1);
  frame.day = static_cast<int8_t>(local.tm_mday);
  frame.hour = static_cast<int8_t>(local.tm_hour);
  frame.minute = static_cast<int8_t>(local.tm_min);
  frame.second = static_cast<int8_t>(local.tm_sec);
}

// Static so that the reference given out for an unknown camera stays valid.
const std::vector<Bytes>& noFrames() {
  static const std::vector<Bytes> none;
  return none;
}

// Big-endian read of four bytes, so 00 00 01 02 gives 258. Callers must check that at + 3 is
// inside bytes; the mask handlers check for 4 bytes.
uint32_t be32(const Bytes& bytes, size_t at) {
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

}  // namespace

LiveRecorder::LiveRecorder(LiveRecorderConfig config)
    : config_(std::move(config)), labels_(config_.cameras.size(), std::vector<std::string>(16)), alarms_(config_.alarms) {
  // labels_ follows every configured camera, but media exists only for the first WallCameraCount
  // of them. So video_ and audio_ can be shorter than labels_.
  size_t cameras = std::min<size_t>(config_.cameras.size(), WallCameraCount);
  std::vector<Bytes> sharedVideo, sharedAudio;
  // A fixture is parsed once and copied into every camera's slot.
  if (!config_.videoFixture.empty()) sharedVideo = h264Frames(config_.videoFixture);
  if (!config_.audioFixture.empty()) sharedAudio = lengthPrefixedFrames(config_.audioFixture);
  for (size_t camera = 0; camera < cameras; ++camera) {
    int n = static_cast<int>(camera);
    video_.push_back(config_.videoFixture.empty() ? wallPictureFrames(n) : sharedVideo);
    audio_.push_back(config_.audioFixture.empty() ? wallToneFrames(n) : sharedAudio);
  }
  // Of the 16 labels per camera, only the first four get defaults ("Preset 1" to "Preset 4"). The
  // rest stay empty.
  for (size_t camera = 0; camera < labels_.size(); ++camera)
    for (size_t preset = 0; preset < 4; ++preset) labels_[camera][preset] = "Preset " + std::to_string(preset + 1);
}

// The threads capture this, so they must end before the members go.
LiveRecorder::~LiveRecorder() { stopStreams(); }

void LiveRecorder::stopStreams() {
  // Set first: loggedIn and masksChanged check it under mutex_ and start no thread once it is set,
  // so the swapped-out map holds every thread that will ever run.
  stopping_.store(true);
  std::map<int, std::shared_ptr<Stream>> streams;
  {
    std::lock_guard lock(mutex_);
    streams.swap(streams_);
  }
  // Joined outside mutex_, so a thread that is blocked in a send never holds up the handlers that
  // take the lock. A second call finds the map empty.
  for (auto& [index, stream] : streams) {
    if (stream->thread.joinable()) stream->thread.join();
    if (stream->titles.joinable()) stream->titles.join();
  }
}

const std::vector<Bytes>& LiveRecorder::videoFrames(int camera) const {
  return camera >= 0 && static_cast<size_t>(camera) < video_.size() ? video_[static_cast<size_t>(camera)] : noFrames();
}

const std::vector<Bytes>& LiveRecorder::audioFrames(int camera) const {
  return camera >= 0 && static_cast<size_t>(camera) < audio_.size() ? audio_[static_cast<size_t>(camera)] : noFrames();
}

// The counter arrays hold 32 entries, so any index from WallCameraCount up returns 0.
uint64_t LiveRecorder::videoFramesSent(int camera) const {
  return camera >= 0 && camera < WallCameraCount ? videoSent_[static_cast<size_t>(camera)].load() : 0;
}

uint64_t LiveRecorder::audioFramesSent(int camera) const {
  return camera >= 0 && camera < WallCameraCount ? audioSent_[static_cast<size_t>(camera)].load() : 0;
}

uint64_t LiveRecorder::motionEventsSent(int camera) const {
  return camera >= 0 && camera < WallCameraCount ? eventsSent_[static_cast<size_t>(camera)].load() : 0;
}

std::string LiveRecorder::changedTitle(uint64_t change) { return "Title " + std::to_string(change); }

// Example with 4 cameras, 10 changes and camera 1: last = (10 - 1 - 1) / 4 * 4 + 1 = 9. That
// matches changes 1, 5 and 9, which all name camera 1.
std::string LiveRecorder::titleAfterChanges(int camera) const {
  const auto cameras = static_cast<int64_t>(config_.cameras.size());
  if (camera < 0 || camera >= cameras) return {};
  const auto changes = static_cast<int64_t>(config_.titleChanges);
  if (camera >= changes) return config_.cameras[static_cast<size_t>(camera)].title;
  // The last change i below `changes` with i % cameras == camera.
  const int64_t last = (changes - 1 - camera) / cameras * cameras + camera;
  return changedTitle(static_cast<uint64_t>(last));
}

int LiveRecorder::dropConnections(bool reset) {
  // Indices are copied under the lock and the sessions looked up after it, because
  // emulator_->session takes the emulator's own mutex. Before install, emulator_ is null and
  // nothing is dropped.
  std::vector<int> indices;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [index, stream] : streams_) indices.push_back(index);
  }
  int dropped = 0;
  for (int index : indices) {
    std::shared_ptr<Session> session = emulator_ ? emulator_->session(index) : nullptr;
    // A connection dropped before is not dropped again: its session stays open until
    // the client answers the FIN, which a loaded machine may not have let it do yet.
    if (!session || session->isClosing()) continue;
    if (reset)
      session->reset();
    else
      session->close();
    ++dropped;
  }
  return dropped;
}

// Returns a shared_ptr, so the Stream stays alive for the caller even if stopStreams empties the
// map meanwhile.
std::shared_ptr<LiveRecorder::Stream> LiveRecorder::streamOf(const Session& session) {
  std::lock_guard lock(mutex_);
  auto it = streams_.find(session.index());
  return it == streams_.end() ? nullptr : it->second;
}

void LiveRecorder::install(RecorderEmulator& emulator) {
  // Set before the hooks can run, because loggedIn and masksChanged call emulator_->session.
  emulator_ = &emulator;
  emulator.addLoginHook([this](Session& session) { loggedIn(session); });
  emulator.setHandler(MessageTypeVideoChannelMask, [this](Session& session, const ReceivedPacket& packet) {
    // A payload shorter than 4 bytes leaves the mask as it was and starts nothing.
    if (packet.payload.size() < 4) return;
    std::shared_ptr<Stream> state = streamOf(session);
    if (state) state->videoMask.store(be32(packet.payload, 0));
    masksChanged(session);
  });
  emulator.setHandler(MessageTypeAudioChannelMask, [this](Session& session, const ReceivedPacket& packet) {
    if (packet.payload.size() < 4) return;
    std::shared_ptr<Stream> state = streamOf(session);
    if (state) state->audioMask.store(be32(packet.payload, 0));
    masksChanged(session);
  });
  emulator.setHandler(MessageTypePTZ,
                      [this](Session& session, const ReceivedPacket& packet) { presetRequest(session, packet); });
  emulator.setHandler(MessageTypeAlarmCommand,
                      [this](Session& session, const ReceivedPacket& packet) { alarmRequest(session, packet); });
}

void LiveRecorder::loggedIn(Session& session) {
  std::shared_ptr<Stream> state;
  {
    std::lock_guard lock(mutex_);
    // operator[] inserts a null entry for a new connection, which is then filled in. A repeated
    // login keeps the existing Stream and its masks.
    if (!streams_[session.index()]) streams_[session.index()] = std::make_shared<Stream>();
    state = streams_[session.index()];
  }
  session.send(MessageTypeCameraInfo, live::cameraTable(config_.cameras));
  std::vector<std::vector<std::string>> labels;
  std::vector<EmulatedAlarm> alarms;
  {
    std::lock_guard lock(mutex_);
    // Copied under the lock so that the sends below run without it, since a send can block on a
    // slow client.
    labels = labels_;
    alarms = alarms_;
  }
  session.send(MessageTypeAlarmCommand, live::alarmList(alarms));
  for (size_t camera = 0; camera < labels.size(); ++camera)
    session.send(MessageTypePTZ, live::presetLabels(static_cast<uint8_t>(camera), labels[camera]));
  uint8_t cameras = static_cast<uint8_t>(config_.cameras.size());
  session.send(MessageTypeEventInfo, live::allEvents({cameras, 0x1}, {cameras, 0}, {cameras, 0}, {}));
  // The titles thread is started at most once per Stream. Holding the Session's shared_ptr keeps
  // the Session alive while the thread writes to it. A non-empty camera list is required because
  // sendTitleChanges divides by its size.
  if (config_.titleChanges > 0 && !config_.cameras.empty() && !stopping_.load()) {
    std::lock_guard lock(mutex_);
    std::shared_ptr<Session> held = emulator_->session(session.index());
    if (held && !state->titles.joinable())
      state->titles = std::thread([this, held] { sendTitleChanges(*held); });
  }
}

void LiveRecorder::sendTitleChanges(Session& session) {
  const auto cameras = static_cast<uint64_t>(config_.cameras.size());
  // Example with 4 cameras: change 6 retitles camera 6 % 4 = 2 to "Title 6". The loop stops at the
  // first failed send or once stopping_ is set.
  for (uint64_t i = 0; i < static_cast<uint64_t>(config_.titleChanges) && !stopping_.load(); ++i) {
    if (!session.send(MessageTypeCameraInfo, live::cameraTitle(static_cast<uint8_t>(i % cameras), changedTitle(i))))
      return;
    titlesSent_.fetch_add(1);
  }
}

void LiveRecorder::masksChanged(Session& session) {
  std::lock_guard lock(mutex_);
  auto it = streams_.find(session.index());
  if (it == streams_.end() || stopping_.load()) return;
  Stream& state = *it->second;
  // Only one streaming thread per connection: later masks are picked up through the atomics on the
  // next round.
  if (state.thread.joinable()) return;  // streaming already; it reads the new masks
  std::shared_ptr<Session> held = emulator_->session(session.index());
  std::shared_ptr<Stream> stream = it->second;
  if (!held) return;
  // The lambda holds both shared_ptrs, so the Session and the Stream outlive stopStreams' swap
  // until the thread is joined.
  state.thread = std::thread([this, held, stream] { this->stream(*held, *stream); });
}

void LiveRecorder::stream(Session& session, Stream& state) {
  // Rounds on a fixed beat, and stamps from the same clock, so the stamps follow real
  // time however long a round took. A round late by more than a beat (the client
  // stopped reading for a while) moves the beat instead of sending a burst.
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto next = start;
  uint64_t index = 0;
  // Motion events: event j names camera j mod cameras and is due at
  // eventStart + j / (eventsPerSecond * cameras) s, so each camera gets its rate and
  // the cameras take turns.
  const size_t eventCameras = std::min<size_t>(config_.cameras.size(), WallCameraCount);
  const bool sendsEvents = config_.eventsPerSecond > 0 && eventCameras > 0;
  const double eventsPerSecondInAll = sendsEvents ? double(config_.eventsPerSecond) * double(eventCameras) : 0;
  std::optional<Clock::time_point> eventStart;
  uint64_t event = 0;
  // Event j is due at eventStart + j / (eventsPerSecond * cameras) seconds. With 2 cameras at 5
  // per second, event 7 is due 0.7 s after eventStart.
  auto eventDue = [&](uint64_t j) {
    const std::chrono::duration<double> after(double(j) / eventsPerSecondInAll);
    return *eventStart + std::chrono::duration_cast<Clock::duration>(after);
  };
  while (!stopping_.load() && !session.isClosed()) {
    uint32_t video = state.videoMask.load();
    uint32_t audio = state.audioMask.load();
    auto now = Clock::now();
    if (now >= next) {
      // Microseconds since the thread started, taken when the round begins, so every frame of one
      // round carries the same stamp.
      auto stamp = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now - start).count());
      uint16_t width = config_.videoFixture.empty() ? WallPictureWidth : config_.width;
      uint16_t height = config_.videoFixture.empty() ? WallPictureHeight : config_.height;
      for (size_t camera = 0; camera < video_.size(); ++camera) {
        int n = static_cast<int>(camera);
        const auto& pictures = video_[camera];
        const auto& sounds = audio_[camera];
        // Mask bits above video_.size() are ignored. A failed send is not counted, and the loop
        // ends once the session reports closed.
        if ((video >> camera) & 1u && !pictures.empty() &&
            session.send(MessageTypeLiveMediaFrame,
                         videoFrame(pictures[index % pictures.size()], n, index, width, height, stamp)))
          videoSent_[camera].fetch_add(1);
        if ((audio >> camera) & 1u && !sounds.empty() &&
            session.send(MessageTypeLiveMediaFrame,
                         audioFrame(sounds[index % sounds.size()], n, index, config_.audioChip, stamp)))
          audioSent_[camera].fetch_add(1);
      }
      ++index;
      next += config_.framePause;
      now = Clock::now();
      // With a pause of 40 ms, a round that should have started at T and ends at T + 100 ms moves
      // next to T + 40. Since T + 100 is later than T + 80, next is reset to now, so one round
      // follows at once rather than a burst of catch-up rounds.
      if (now > next + config_.framePause) next = now;
    }
    // Events start at the first round with a non-empty video mask and keep going even if the mask
    // later returns to 0.
    if (sendsEvents && !eventStart && video != 0) eventStart = now;
    if (eventStart) {
      // More than a second behind: whole rounds are skipped, so every camera keeps its turn.
      const uint64_t round = eventCameras * static_cast<uint64_t>(config_.eventsPerSecond);
      while (eventDue(event) + std::chrono::seconds(1) < now) event += round;
      for (; eventDue(event) <= now && !session.isClosed(); ++event) {
        const size_t camera = event % eventCameras;
        if (session.send(MessageTypeEventInfo,
                         live::event(2, static_cast<uint8_t>(config_.cameras.size()), 1u << camera)))
          eventsSent_[camera].fetch_add(1);
        now = Clock::now();
      }
    }
    // Sleeps until the earlier of the next frame round and the next due event.
    std::this_thread::sleep_until(eventStart ? std::min(next, eventDue(event)) : next);
  }
}

Bytes LiveRecorder::videoFrame(const Bytes& picture, int camera, uint64_t index, uint16_t width, uint16_t height,
                               uint64_t timeStamp) {
  live::Frame frame;
  frame.type = 0;
  // syncIndex keeps only the low 16 bits of the round index, so it wraps after 65536 rounds;
  // mediaID keeps the full count.
  frame.syncIndex = static_cast<uint16_t>(index);
  frame.syncKeyID = 1;
  frame.channelMask = 1u << camera;
  frame.mediaID = index;
  frame.width = width;
  frame.height = height;
  frame.timeStamp = timeStamp;
  stampNow(frame);
  frame.data = picture;
  frame.title = "CAM" + std::to_string(camera + 1);
  // A recorder of this chip sends its H.264 pictures without a prefix.
  frame.codec = "HiSi3531h264base1.00";
  return live::mediaFrame(frame);
}

Bytes LiveRecorder::audioFrame(const Bytes& sound, int camera, uint64_t index, const std::string& chip,
                               uint64_t timeStamp) {
  live::Frame frame;
  frame.type = 1;
  frame.syncIndex = static_cast<uint16_t>(index);
  frame.syncKeyID = 1;
  frame.channelMask = 1u << camera;
  frame.relatedChannelMask = 1u << camera;
  frame.mediaID = index;
  frame.timeStamp = timeStamp;
  stampNow(frame);
  frame.data = sound;
  // Only the first four characters of chip are used: chip "3511" gives "HiSi3511apcmima 1.00".
  frame.codec = "HiSi" + chip.substr(0, 4) + "apcmima 1.00";
  return live::mediaFrame(frame);
}

void LiveRecorder::presetRequest(Session& session, const ReceivedPacket& packet) {
  // 03 camera 01 preset label[16]: a saved preset comes back as the camera's labels.
  const Bytes& p = packet.payload;
  // A payload with the wrong layout, or shorter than 20 bytes, is ignored without a reply.
  if (p.size() < 20 || p[0] != 3 || p[2] != 1) return;
  size_t camera = p[1];
  size_t preset = p[3];
  std::vector<std::string> labels;
  {
    std::lock_guard lock(mutex_);
    if (camera >= labels_.size() || preset >= labels_[camera].size()) return;
    std::string label(p.begin() + 4, p.begin() + 20);
    // The 16-byte label field ends at its first NUL, so "Door" followed by twelve zeros becomes
    // "Door". A field without a NUL keeps all 16 bytes.
    label.resize(label.find('\0') == std::string::npos ? label.size() : label.find('\0'));
    labels_[camera][preset] = label;
    labels = labels_[camera];
  }
  // Replies with all of the camera's labels, not only the changed one.
  session.send(MessageTypePTZ, live::presetLabels(static_cast<uint8_t>(camera), labels));
}

void LiveRecorder::alarmRequest(Session& session, const ReceivedPacket& packet) {
  // 01 channel 01 on 00 + 32 zeros: the output's new state comes back.
  const Bytes& p = packet.payload;
  // Only p[0] and the channel and state bytes are checked; the rest of the payload is not read.
  if (p.size() < 4 || p[0] != 1) return;
  EmulatedAlarm alarm;
  {
    std::lock_guard lock(mutex_);
    if (p[1] >= alarms_.size()) return;
    // Any nonzero state byte counts as on (1). A channel beyond alarms_ is ignored without a
    // reply.
    alarms_[p[1]].on = p[3] ? 1 : 0;
    alarm = alarms_[p[1]];
  }
  session.send(MessageTypeAlarmCommand, live::alarm(alarm));
}

namespace {
// Created on first use and kept for the whole process.
LiveRecorderConfig& programConfig() {
  static LiveRecorderConfig config;
  return config;
}
}  // namespace

// Only takes effect before the first installLiveRecorder, because the recorder copies the
// configuration once, when it is built.
void setProgramLiveRecorderConfig(LiveRecorderConfig config) { programConfig() = std::move(config); }

void installLiveRecorder(RecorderEmulator& emulator) {
  // One recorder for the whole program, never destroyed: its streams may run until exit.
  static LiveRecorder* recorder = new LiveRecorder(programConfig());
  recorder->install(emulator);
}

ZELVO_EMULATOR_EXTENSION(live, installLiveRecorder);

}  // namespace zelvo::emulator
