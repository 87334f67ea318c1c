// Which requesters get a reply. A 20-byte request buys a 500-byte reply, so a server
// that answered any source would reflect floods at addresses spoofed as requesters. By
// default it answers the networks of its own interfaces, loopback and the private and
// link-local ranges, where the stations of a store are; the setting "Allowed Networks"
// names other networks, or "*" for any. Each address also has a reply budget
// (TReplyLimiter), except loopback.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ReplyLimiter.h"
#include "platform/LocalNetworks.h"

// The networks a setting allows: any, or a list.
struct TAllowedNetworks {
  bool any = false;
  std::vector<TIPv4Network> networks;
};

// "*", or networks "a.b.c.d/n" and single addresses "a.b.c.d" separated by commas,
// semicolons or white space. Nothing, with the reason in AError, when an item is none of
// these or the list is empty.
std::optional<TAllowedNetworks> ParseAllowedNetworks(std::string_view AText, std::string& AError);

// The private and link-local ranges: 10/8, 172.16/12, 192.168/16, 169.254/16.
const std::vector<TIPv4Network>& PrivateNetworks();

enum class TRequesterVerdict { Answer, OutsideNetworks, OverLimit };

class TRequesterPolicy {
 public:
  using TClock = TReplyLimiter::TClock;
  using TLocalNetworksSource = std::function<std::vector<TIPv4Network>()>;

  // How long the interfaces' networks are trusted before they are read again; a refused
  // requester makes them read again sooner, at most once a second.
  static constexpr std::chrono::seconds kInterfacesFresh{10};
  static constexpr std::chrono::seconds kSummaryInterval{60};

  // AConfigured: the setting's networks; nothing for the default ones.
  explicit TRequesterPolicy(std::optional<TAllowedNetworks> AConfigured = std::nullopt,
                            TLocalNetworksSource ALocalNetworks = LocalIPv4Networks);

  // Whether the requester at AAddress (dotted decimal) is answered now; a refusal is
  // counted for the summary. Safe to call from any thread.
  TRequesterVerdict Check(std::string_view AAddress, TClock::time_point ANow = TClock::now());

  // One line counting the refusals since the last summary, when there are any and the
  // last summary is at least a minute old.
  std::optional<std::string> TakeSummary(TClock::time_point ANow = TClock::now());

 private:
  bool Allowed(uint32_t AAddress, TClock::time_point ANow);

  std::mutex mutex_;
  std::optional<TAllowedNetworks> configured_;
  TLocalNetworksSource local_source_;
  std::vector<TIPv4Network> local_;
  std::optional<TClock::time_point> local_read_;
  TReplyLimiter limiter_;
  uint64_t outside_ = 0;
  uint64_t over_limit_ = 0;
  std::string last_outside_;
  std::string last_over_limit_;
  std::optional<TClock::time_point> last_summary_;
};
