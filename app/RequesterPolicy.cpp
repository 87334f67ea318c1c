/*
 * Answers loopback first, then checks the configured networks or, by default, the private ranges
 * and the interfaces' networks, then the reply budget. The mutex covers the interface cache, the
 * limiter and the refusal counters, which Check updates and TakeSummary reads and resets.
 */
#include "app/RequesterPolicy.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr bool IsSeparator(char c) {
  return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

constexpr bool IsLoopback(uint32_t a) {
  return a >> 24 == 127;
}

std::string Plural(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Runs of separators yield no empty items; "*" sets any while the other items are still parsed and
// kept.
std::optional<TAllowedNetworks> ParseAllowedNetworks(std::string_view AText, std::string& AError) {
  TAllowedNetworks result;
  size_t i = 0;
  while (i < AText.size()) {
    if (IsSeparator(AText[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < AText.size() && !IsSeparator(AText[end])) ++end;
    const std::string_view item = AText.substr(i, end - i);
    i = end;
    if (item == "*") {
      result.any = true;
      continue;
    }
    // Without a slash, find gives npos, the whole item is the address and the length stays 32.
    const size_t slash = item.find('/');
    const std::optional<uint32_t> address = ParseIPv4(item.substr(0, slash));
    int length = 32;
    bool ok = address.has_value();
    if (ok && slash != std::string_view::npos) {
      // At most two digits, all consumed, 0 to 32: "/8" passes; "/", "/033" and "/33" fail.
      const std::string_view digits = item.substr(slash + 1);
      const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
      ok = !digits.empty() && digits.size() <= 2 && ec == std::errc() &&
           p == digits.data() + digits.size() && length >= 0 && length <= 32;
    }
    if (!ok) {
      AError = "\"" + std::string(item) +
               "\" is neither a network such as 192.0.2.0/24, an address nor *";
      return std::nullopt;
    }
    result.networks.push_back({*address, PrefixMask(length)});
  }
  // "*" alone passes; text of separators only does not.
  if (!result.any && result.networks.empty()) {
    AError = "the list names no network";
    return std::nullopt;
  }
  return result;
}

const std::vector<TIPv4Network>& PrivateNetworks() {
  static const std::vector<TIPv4Network> networks{
      {0x0A000000, PrefixMask(8)},   // 10/8
      {0xAC100000, PrefixMask(12)},  // 172.16/12
      {0xC0A80000, PrefixMask(16)},  // 192.168/16
      {0xA9FE0000, PrefixMask(16)},  // 169.254/16
  };
  return networks;
}

TRequesterPolicy::TRequesterPolicy(std::optional<TAllowedNetworks> AConfigured,
                                   TLocalNetworksSource ALocalNetworks)
    : configured_(std::move(AConfigured)), local_source_(std::move(ALocalNetworks)) {}

bool TRequesterPolicy::Allowed(uint32_t AAddress, TClock::time_point ANow) {
  // A configured list replaces the defaults: the private ranges and the interfaces are not
  // consulted.
  if (configured_) return configured_->any || AnyContains(configured_->networks, AAddress);
  if (AnyContains(PrivateNetworks(), AAddress)) return true;
  const bool local = local_read_ && AnyContains(local_, AAddress);
  // Read again when stale, or, before refusing, when an interface may have come up since.
  if (local_read_ && (local || ANow - *local_read_ < std::chrono::seconds(1)) &&
      ANow - *local_read_ < kInterfacesFresh)
    return local;
  // Reached when never read, read at least 10 s ago, or the address is missing from a read at
  // least 1 s old: missing from a read 3 s ago rereads, missing from one 0.5 s ago refuses.
  local_ = local_source_();
  local_read_ = ANow;
  return AnyContains(local_, AAddress);
}

TRequesterVerdict TRequesterPolicy::Check(std::string_view AAddress, TClock::time_point ANow) {
  const std::optional<uint32_t> address = ParseIPv4(AAddress);
  std::lock_guard lock(mutex_);
  // Before Allowed and the limiter: loopback is never refused, counted or tracked, even under a
  // list that omits it.
  if (address && IsLoopback(*address)) return TRequesterVerdict::Answer;
  if (!address || !Allowed(*address, ANow)) {
    ++outside_;
    last_outside_ = AAddress;
    return TRequesterVerdict::OutsideNetworks;
  }
  // Only allowed addresses reach the limiter, so refused sources take none of its tracked slots.
  if (!limiter_.Take(*address, ANow)) {
    ++over_limit_;
    last_over_limit_ = AAddress;
    return TRequesterVerdict::OverLimit;
  }
  return TRequesterVerdict::Answer;
}

std::optional<std::string> TRequesterPolicy::TakeSummary(TClock::time_point ANow) {
  std::lock_guard lock(mutex_);
  // Returning here leaves last_summary_ as it was, so the next line's period runs from the last
  // line actually given; the first line is given at once.
  if (outside_ + over_limit_ == 0) return std::nullopt;
  if (last_summary_ && ANow - *last_summary_ < kSummaryInterval) return std::nullopt;
  std::string line = Plural(outside_ + over_limit_, "request", "requests") + " not answered";
  if (last_summary_)
    line += " in the last " +
            std::to_string(
                std::chrono::duration_cast<std::chrono::seconds>(ANow - *last_summary_).count()) +
            " s";
  line += ":";
  if (outside_)
    line += " " + std::to_string(outside_) + " from outside the allowed networks (latest " +
            last_outside_ + ")";
  if (outside_ && over_limit_) line += ",";
  if (over_limit_)
    line += " " + std::to_string(over_limit_) + " over the reply limit of " +
            std::to_string(static_cast<int>(TReplyLimiter::kBurst)) + " at once and " +
            std::to_string(static_cast<int>(TReplyLimiter::kPerSecond)) +
            " a second per address (latest " + last_over_limit_ + ")";
  outside_ = over_limit_ = 0;
  last_summary_ = ANow;
  return line;
}
