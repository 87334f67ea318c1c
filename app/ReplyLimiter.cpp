/*
 * Refills each address's bucket from the time since its last use, at each Take rather than on a
 * timer; full buckets are swept out only once the map reaches its cap.
 */
#include "app/ReplyLimiter.h"

#include <algorithm>

// E.g. 5 tokens, updated 2 s ago: min(30, 5 + 2 × 10) = 25; a time earlier than updated adds
// nothing.
double TReplyLimiter::Refilled(const TBucket& b, TClock::time_point now) {
  const double seconds = std::chrono::duration<double>(now - b.updated).count();
  return std::min(kBurst, b.tokens + std::max(0.0, seconds) * kPerSecond);
}

void TReplyLimiter::ForgetIdle(TClock::time_point now) {
  std::erase_if(buckets_, [&](const auto& entry) { return Refilled(entry.second, now) >= kBurst; });
}

bool TReplyLimiter::Take(uint32_t address, TClock::time_point now) {
  auto it = buckets_.find(address);
  if (it == buckets_.end()) {
    if (buckets_.size() >= kMaxTracked) {
      // At most one sweep a second: a flood of new addresses must not cost a sweep each.
      if (now - last_sweep_ >= std::chrono::seconds(1)) {
        last_sweep_ = now;
        ForgetIdle(now);
      }
      if (buckets_.size() >= kMaxTracked) return false;
    }
    // Starts full less this reply.
    buckets_.emplace(address, TBucket{kBurst - 1, now});
    return true;
  }
  TBucket& b = it->second;
  b.tokens = Refilled(b, now);
  b.updated = now;
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}
