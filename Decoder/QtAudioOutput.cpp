#include "Decoder/QtAudioOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QDeadlineTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/QueuedHandOff.h"

namespace zelvo {

struct QtAudioOutput::Shared {
  // Never held across a call into the sound server: the caller takes it.
  std::mutex mutex;
  // What the caller wants, under mutex.
  uint64_t configuration = 0;  // a new number for each create and dispose
  bool exists = false;
  int sampleRate = 0;
  size_t bufferBytes = 0;
  Pull pull;
  bool wantRunning = false;
  uint64_t run = 0;  // a new number for each start, stop, create and dispose
  float volume = 1.0f;

  std::atomic<bool> running{false};
  std::atomic<size_t> granted{0};
  std::atomic<bool> lookQueued{false};

  // The sound thread's own.
  QAudioSink* sink = nullptr;
  QIODevice* device = nullptr;
  uint64_t sinkConfiguration = 0;
  uint64_t sinkRun = 0;  // the run the sink plays for; 0 when stopped
  float sinkVolume = -1.0f;
  bool looking = false;

  // The run ended without being asked to (no device, the server refused it).
  void failed(uint64_t failedRun) {
    std::lock_guard lock(mutex);
    if (run != failedRun) return;  // the caller has moved on
    wantRunning = false;
    running = false;
  }
};

namespace {

using Shared = QtAudioOutput::Shared;

std::atomic<int> leftRunning{0};

// What the sink reads: the player's pull while the sink's run is the wanted one,
// silence otherwise; never empty (an empty read would turn the sink idle), never
// written to.
class PullDevice final : public QIODevice {
 public:
  explicit PullDevice(Shared& shared) : shared_(shared) {}
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return 1 << 16; }
  uint64_t run = 0;

 protected:
  qint64 readData(char* data, qint64 max) override {
    if (max < 2) return 0;
    const size_t even = static_cast<size_t>(max & ~qint64{1});
    {
      // The caller closes the gate under this lock: a pull in progress ends first.
      std::lock_guard lock(shared_.mutex);
      if (run == shared_.run && shared_.pull)
        return static_cast<qint64>(shared_.pull(reinterpret_cast<uint8_t*>(data), even));
    }
    std::memset(data, 0, even);
    return static_cast<qint64>(even);
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  Shared& shared_;
};

void stopSink(Shared& s) {
  s.sinkRun = 0;
  s.sink->reset();
  s.sink->stop();
}

void disposeSink(Shared& s) {
  s.granted = 0;
  s.sinkVolume = -1.0f;
  // Out of the shared state before it goes: a sink may run the thread's events while it
  // is destroyed, and a look that runs then must not find it.
  QAudioSink* sink = std::exchange(s.sink, nullptr);
  QIODevice* device = std::exchange(s.device, nullptr);
  if (sink) {
    sink->disconnect();
    s.sinkRun = 0;
    sink->reset();
    sink->stop();
    delete sink;
  }
  delete device;
}

void makeSink(Shared& s, int sampleRate, size_t bufferBytes) {
  QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) {
    zelvoLog("No audio output device: sound is dropped");
    return;
  }
  QAudioFormat format;
  format.setSampleRate(sampleRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  s.sink = new QAudioSink(device, format);
  s.sink->setBufferSize(static_cast<qsizetype>(bufferBytes));
  Shared* shared = &s;
  QAudioSink* sink = s.sink;
  QObject::connect(sink, &QAudioSink::stateChanged, sink, [shared, sink](QAudio::State state) {
    // Our own stops clear sinkRun first; this is one the sink made.
    if (state != QAudio::StoppedState || shared->sinkRun == 0) return;
    zelvoLog("Audio output stopped: %d", static_cast<int>(sink->error()));
    shared->failed(std::exchange(shared->sinkRun, 0));
  });
  s.device = new PullDevice(s);
  s.device->open(QIODevice::ReadOnly);
}

void lookNow(Shared& s);
void post(const std::shared_ptr<Shared>& shared, QObject* context);

// On the sound thread: brings the sink to what is wanted now.
void look(const std::shared_ptr<Shared>& shared, QObject* context) {
  Shared& s = *shared;
  if (s.looking) {
    // A sink ran the thread's events from inside a look: this one waits its turn.
    s.lookQueued = true;
    post(shared, context);
    return;
  }
  s.looking = true;
  lookNow(s);
  s.looking = false;
}

void post(const std::shared_ptr<Shared>& shared, QObject* context) {
  invokeOnThreadOf(context, [shared, context] { look(shared, context); });
}

void lookNow(Shared& s) {
  // Cleared before the wanted state is read: a change after this queues another look.
  s.lookQueued = false;
  uint64_t configuration = 0, run = 0;
  bool exists = false, wantRunning = false;
  int sampleRate = 0;
  size_t bufferBytes = 0;
  float volume = 1.0f;
  {
    std::lock_guard lock(s.mutex);
    configuration = s.configuration;
    exists = s.exists;
    sampleRate = s.sampleRate;
    bufferBytes = s.bufferBytes;
    wantRunning = s.wantRunning;
    run = s.run;
    volume = s.volume;
  }
  if (s.sinkConfiguration != configuration) {
    disposeSink(s);
    s.sinkConfiguration = configuration;
    if (exists) makeSink(s, sampleRate, bufferBytes);
  }
  if (!s.sink) {
    if (wantRunning) s.failed(run);
    return;
  }
  if (s.sinkVolume != volume) {
    s.sink->setVolume(volume);
    s.sinkVolume = volume;
  }
  if (wantRunning && s.sinkRun != run) {
    if (s.sinkRun != 0) stopSink(s);
    auto* device = static_cast<PullDevice*>(s.device);
    device->run = run;
    s.sink->setBufferSize(static_cast<qsizetype>(bufferBytes));
    s.sinkRun = run;
    s.sink->start(device);
    s.granted = static_cast<size_t>(s.sink->bufferSize());
    if (s.sink->state() == QAudio::StoppedState && s.sinkRun == run) {
      zelvoLog("Audio output failed to start: %d", static_cast<int>(s.sink->error()));
      s.sinkRun = 0;
      s.failed(run);
    }
  } else if (!wantRunning && s.sinkRun != 0) {
    stopSink(s);
  }
}

}  // namespace

QtAudioOutput::QtAudioOutput() : shared_(std::make_shared<Shared>()), thread_(new QThread), context_(new QObject) {
  thread_->setObjectName("com.ostrel-security.audio");
  thread_->start();
  context_->moveToThread(thread_);
}

QtAudioOutput::~QtAudioOutput() {
  dispose();  // the gate is closed: the player is not called again
  // The sink goes on its own thread, and then the thread ends. A server that hangs
  // holds the thread in a call into it: it is then left to end by itself when the call
  // returns, or with the process; what it still uses is its own (Shared).
  std::shared_ptr<Shared> shared = shared_;
  QObject* context = context_;
  invokeOnThreadOf(context, [shared, context] {
    disposeSink(*shared);
    delete context;
    QThread::currentThread()->quit();
  });
  // Connected before the wait, so that a thread ending just after it is not missed.
  QObject::connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
  if (thread_->wait(QDeadlineTimer(QuitLimitMs))) {
    delete thread_;
    return;
  }
  zelvoLog("The sound server does not answer: its thread is left to end by itself");
  ++leftRunning;
  QObject::connect(thread_, &QObject::destroyed, [] { --leftRunning; });
}

int QtAudioOutput::threadsLeftRunning() { return leftRunning.load(); }

void QtAudioOutput::kick() {
  if (shared_->lookQueued.exchange(true)) return;
  std::shared_ptr<Shared> shared = shared_;
  post(shared, context_);
}

void QtAudioOutput::create(int sampleRate, size_t bufferBytes, Pull pull) {
  {
    std::lock_guard lock(shared_->mutex);
    ++shared_->configuration;
    shared_->exists = true;
    shared_->sampleRate = sampleRate;
    shared_->bufferBytes = bufferBytes;
    shared_->pull = std::move(pull);
    shared_->wantRunning = false;
    ++shared_->run;
    shared_->running = false;
  }
  kick();
}

void QtAudioOutput::dispose() {
  Pull old;
  {
    std::lock_guard lock(shared_->mutex);
    ++shared_->configuration;
    shared_->exists = false;
    old = std::move(shared_->pull);
    shared_->pull = nullptr;
    shared_->wantRunning = false;
    ++shared_->run;
    shared_->running = false;
  }
  kick();
}

void QtAudioOutput::start() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->wantRunning = true;
    ++shared_->run;
    shared_->running = true;
  }
  kick();
}

void QtAudioOutput::stopNow() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->wantRunning = false;
    ++shared_->run;
    shared_->running = false;
  }
  kick();
}

bool QtAudioOutput::isRunning() const { return shared_->running.load(); }

void QtAudioOutput::setVolume(float volume) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->volume = volume;
  }
  kick();
}

size_t QtAudioOutput::grantedBufferBytes() const { return shared_->granted.load(); }

}  // namespace zelvo
