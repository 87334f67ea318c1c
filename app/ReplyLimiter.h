// A reply budget per requester address (a token bucket each), so that a source flooding
// the server with requests gets a bounded stream of replies.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

class TReplyLimiter {
 public:
  using TClock = std::chrono::steady_clock;

  // A station retrying every second, or an installer's scan repeating its request a few
  // times, stays far below these.
  static constexpr double kBurst = 30;      // replies at once
  static constexpr double kPerSecond = 10;  // replies regained each second
  // Addresses tracked at most; beyond, addresses with a full budget are forgotten first
  // and a new address is refused while none can be.
  static constexpr size_t kMaxTracked = 65536;

  // Takes one reply from the address's budget: false when it is spent.
  bool Take(uint32_t address, TClock::time_point now);
  size_t Tracked() const { return buckets_.size(); }

 private:
  struct TBucket {
    double tokens;
    TClock::time_point updated;
  };
  static double Refilled(const TBucket& b, TClock::time_point now);
  // Forgets the addresses whose budget is full again: they are as good as new.
  void ForgetIdle(TClock::time_point now);

  std::unordered_map<uint32_t, TBucket> buckets_;
  TClock::time_point last_sweep_{};
};
