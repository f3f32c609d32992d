/*
 * Waits by polling a condition while the main thread's event loop runs, and collects logged lines
 * into one file-level list that a mutex guards. LogCapture clears that list and installs a sink
 * that appends to it; the destructor removes the sink.
 */
#include "support/Wait.h"

#include <QCoreApplication>
#include <QThread>
#include <mutex>

#include "Foundation/Log.h"

namespace zelvo::test {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is checked before the deadline, so one that already holds returns true even with
  // a zero limit.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::usleep(200);
  }
  return true;
}

namespace {
// Shared by every LogCapture: a new one clears lines an earlier one gathered.
std::mutex captureMutex;
std::vector<std::string> captured;
}  // namespace

LogCapture::LogCapture() {
  {
    std::lock_guard lock(captureMutex);
    captured.clear();
  }
  setLogSinkForTesting([](const std::string& line) {
    std::lock_guard lock(captureMutex);
    captured.push_back(line);
  });
}

LogCapture::~LogCapture() { setLogSinkForTesting(nullptr); }

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(captureMutex);
  return captured;
}

bool LogCapture::contains(const std::string& fragment) const { return count(fragment) > 0; }

size_t LogCapture::count(const std::string& fragment) const {
  std::lock_guard lock(captureMutex);
  size_t n = 0;
  // Counts matching lines, not occurrences: a line holding the fragment twice adds 1.
  for (const std::string& line : captured) n += line.find(fragment) != std::string::npos;
  return n;
}

}  // namespace zelvo::test
