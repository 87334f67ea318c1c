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

namespace nettest {

using namespace std::chrono_literals;

// A UDP socket of the test's own, bound to 127.0.0.1 and a port of the system's choice
// (or the given one).
class Peer {
 public:
  explicit Peer(int port = 0) : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a = Address("127.0.0.1", port);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~Peer() { ::close(fd_); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  bool Bound() const { return bound_; }
  int Port() const { return port_; }
  int Fd() const { return fd_; }

  void SendTo(int port, const std::string& bytes, const char* address = "127.0.0.1") const {
    sockaddr_in a = Address(address, port);
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }

  // The next datagram and its source port, or nothing within the time.
  std::optional<std::pair<std::string, int>> Receive(std::chrono::milliseconds wait = 2000ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(wait.count())) != 1) return std::nullopt;
    std::string buf(70000, '\0');
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(fd_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return std::nullopt;
    buf.resize(static_cast<size_t>(n));
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    last_from_ = text;
    return std::make_pair(buf, static_cast<int>(ntohs(from.sin_port)));
  }

  // The source address of the datagram Receive returned last.
  const std::string& LastFrom() const { return last_from_; }

  static sockaddr_in Address(const char* ip, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
  }

 private:
  int fd_;
  bool bound_ = false;
  int port_ = 0;
  std::string last_from_;
};

// A port on 127.0.0.1 that nobody holds at the moment.
inline int FreePort() {
  return Peer().Port();
}

// The lowest of `count` consecutive ports on 127.0.0.1 that are free at the moment.
inline int FreePortRange(int count) {
  for (int base = 41000 + (getpid() % 500) * 37; base < 64000; base += count + 7) {
    std::vector<std::unique_ptr<Peer>> probe;
    bool all = true;
    for (int p = base; p < base + count && all; ++p) {
      probe.push_back(std::make_unique<Peer>(p));
      all = probe.back()->Bound();
    }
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
