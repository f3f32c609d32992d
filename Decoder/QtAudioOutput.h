#pragma once
// The sound output over Qt Multimedia: a QAudioSink in pull mode, living on a
// thread of its own (the sink reads its device from a timer in the thread that
// owns it), with its buffer kept to the size the player asks for so that the
// sound stays close to the picture. Without a sound device the output never runs
// and the sound is dropped.
//
// The sink waits on the sound server (making, starting and stopping a stream), and a
// server that hangs would hang whoever waits with it; so the caller never does. Each
// call records what is wanted (made or not, running or not, the volume) and queues
// one look at it for the sound thread, which brings the sink there when it can: calls
// made meanwhile fold into that one look, the newest volume wins. The pull goes
// through a gate that the caller closes itself, so "no pull after stopNow/dispose"
// holds at once, whatever the sink does.

#include <QThread>
#include <memory>

#include "Decoder/AudioOutput.h"

namespace zelvo {

class QtAudioOutput final : public AudioOutput {
 public:
  // How long the destructor waits for the sound thread to end.
  static constexpr int QuitLimitMs = 1000;

  QtAudioOutput();
  ~QtAudioOutput() override;

  void create(int sampleRate, size_t bufferBytes, Pull pull) override;
  void dispose() override;
  void start() override;
  void stopNow() override;
  bool isRunning() const override;
  void setVolume(float volume) override;

  // The sink's buffer as Qt granted it, in bytes (0 until a sink started).
  size_t grantedBufferBytes() const;
  // Sound threads whose output was destroyed while the server held them, and that have
  // not ended yet (their QThread goes once they end and the GUI thread's loop runs).
  static int threadsLeftRunning();

  struct Shared;

 private:
  void kick();

  // Shared with the sound thread, which may outlive this object when the server hangs.
  std::shared_ptr<Shared> shared_;
  QThread* thread_;
  QObject* context_;  // lives on thread_
};

}  // namespace zelvo
