#pragma once
// A process stopped (SIGSTOP) as a hung daemon is, until resume() or the end of scope,
// or until the limit passes: a thread of its own continues it then (SIGCONT), so that a
// caller the stop holds is let go and the test ends instead of hanging.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zelvo::test {

class StoppedProcess {
 public:
  StoppedProcess(pid_t pid, std::chrono::milliseconds limit) : pid_(pid) {
    ::kill(pid_, SIGSTOP);
    waker_ = std::thread([this, limit] {
      std::unique_lock lock(mutex_);
      changed_.wait_for(lock, limit, [this] { return resumed_; });
      ::kill(pid_, SIGCONT);
    });
  }
  ~StoppedProcess() { resume(); }
  StoppedProcess(const StoppedProcess&) = delete;
  StoppedProcess& operator=(const StoppedProcess&) = delete;

  void resume() {
    {
      std::lock_guard lock(mutex_);
      resumed_ = true;
    }
    changed_.notify_all();
    if (waker_.joinable()) waker_.join();
  }

 private:
  pid_t pid_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool resumed_ = false;
  std::thread waker_;
};

}  // namespace zelvo::test
