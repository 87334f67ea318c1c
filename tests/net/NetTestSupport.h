// Helpers of the UDP transport tests: a plain POSIX peer on loopback, free ports and the
// main thread's delivery pump.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/Threads.h"
#include "tests/support/Harness.h"

namespace nettest {

using namespace std::chrono_literals;

// A port on 127.0.0.1 that nobody holds at the moment.
inline int FreePort() {
  return UdpPeer(0).Port();
}

// The lowest of `count` consecutive ports on 127.0.0.1 that are free at the moment.
inline int FreePortRange(int count) {
  for (int base = 41000 + (getpid() % 500) * 37; base < 64000; base += count + 7) {
    bool all = true;
    for (int p = base; p < base + count && all; ++p) all = !UdpPortBound(p);
    if (all) return base;
  }
  return 0;
}

// Runs the main thread's pending requests until pred holds or the time is up. Installs
// a wake-up so that a queued request ends the wait at once.
class MainThreadPump {
 public:
  MainThreadPump() {
    SetSynchronizeWakeup([this] {
      std::lock_guard lock(mutex_);
      ++wakeups_;
      cv_.notify_all();
    });
  }
  ~MainThreadPump() { SetSynchronizeWakeup(nullptr); }

  bool Until(const std::function<bool()>& pred, std::chrono::milliseconds limit = 3000ms) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int seen = Wakeups();
      CheckSynchronize();
      if (pred()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::unique_lock lock(mutex_);
      // A wake-up since the check ends the wait at once; the tick covers work that
      // happens without one (a handler on the listener thread).
      cv_.wait_for(lock, 10ms, [&] { return wakeups_ != seen; });
    }
  }

  // Waits, without running anything, until a request for the main thread has been queued
  // since Wakeups() returned `seen`.
  bool WaitForRequest(int seen, std::chrono::milliseconds limit = 3000ms) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limit, [&] { return wakeups_ != seen; });
  }

  int Wakeups() {
    std::lock_guard lock(mutex_);
    return wakeups_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int wakeups_ = 0;
};

}  // namespace nettest
