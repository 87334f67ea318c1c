// Which requesters are answered, with a clock and interfaces of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/RequesterPolicy.h"

namespace {

using namespace std::chrono_literals;
using TClock = TRequesterPolicy::TClock;
using V = TRequesterVerdict;

// The parser splits on commas, semicolons and whitespace, and "*" alone means any address. Each
// network is held as an address and a mask, with a bare address getting the full mask 0xFFFFFFFF
// and "/16" giving 0xFFFF0000.
TEST(AllowedNetworks, ParsesListsAndNamesTheFirstBadItem) {
  struct Case {
    const char* text;
    bool ok;
    bool any;
    std::vector<TIPv4Network> networks;
    const char* error;
  } cases[] = {
      {"*", true, true, {}, ""},
      {" 203.0.113.0/24,198.51.100.7 ;\t10.1.0.0/16\n",
       true,
       false,
       {{0xCB007100, 0xFFFFFF00}, {0xC6336407, 0xFFFFFFFF}, {0x0A010000, 0xFFFF0000}},
       ""},
      {"0.0.0.0/0", true, false, {{0, 0}}, ""},
      {"10.0.0.0/33", false, false, {}, "\"10.0.0.0/33\""},
      {"10.0.0.0/", false, false, {}, "\"10.0.0.0/\""},
      {"10.0.0/8", false, false, {}, "\"10.0.0/8\""},
      {"10.0.0.256", false, false, {}, "\"10.0.0.256\""},
      {"10.0.0.1/+8", false, false, {}, "\"10.0.0.1/+8\""},
      {"any", false, false, {}, "\"any\""},
      {" , ", false, false, {}, "the list names no network"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto parsed = ParseAllowedNetworks(c.text, error);
    ASSERT_EQ(parsed.has_value(), c.ok) << c.text;
    if (!c.ok) {
      // The error must start with the offending item in quotes, or with the sentence for a list
      // that names nothing; find(...) == 0 checks only the start, so more text may follow.
      EXPECT_EQ(error.find(c.error), 0u) << c.text << " -> " << error;
      continue;
    }
    EXPECT_EQ(parsed->any, c.any) << c.text;
    EXPECT_EQ(parsed->networks, c.networks) << c.text;
  }
}

TEST(RequesterPolicy, ByDefaultAnswersLoopbackPrivateRangesAndTheInterfacesNetworks) {
  // A server with a public address: its own network is answered, others are not.
  TRequesterPolicy policy(std::nullopt, [] {
    return std::vector<TIPv4Network>{{0x7F000001, 0xFF000000}, {0xCB007105, 0xFFFFFF00}};
  });
  const TClock::time_point t0{};
  struct Case {
    const char* address;
    V verdict;
  } cases[] = {
      {"127.0.0.1", V::Answer},        {"127.200.0.9", V::Answer},
      {"10.20.30.40", V::Answer},      {"172.16.0.1", V::Answer},
      {"172.31.255.255", V::Answer},   {"172.32.0.1", V::OutsideNetworks},
      {"192.168.1.23", V::Answer},     {"169.254.7.7", V::Answer},
      {"203.0.113.77", V::Answer},     {"203.0.114.1", V::OutsideNetworks},
      {"8.8.8.8", V::OutsideNetworks}, {"not an address", V::OutsideNetworks},
  };
  // Every case is checked at the same instant, and each address is checked only once, so the reply
  // budget never decides a verdict here.
  for (const Case& c : cases) EXPECT_EQ(policy.Check(c.address, t0), c.verdict) << c.address;
}

// The interface list is read again only after a second has passed since the last read, so a burst
// of refusals costs one read.
TEST(RequesterPolicy, AnInterfaceThatCameUpIsHonouredWithinASecond) {
  std::vector<TIPv4Network> interfaces{{0x7F000001, 0xFF000000}};
  int reads = 0;
  TRequesterPolicy policy(std::nullopt, [&] {
    ++reads;
    return interfaces;
  });
  const TClock::time_point t0{};
  // This first check reads the interfaces, so reads is 1 even though two checks have run by the
  // next assertion.
  EXPECT_EQ(policy.Check("198.51.100.7", t0), V::OutsideNetworks);
  interfaces.push_back({0xC6336401, 0xFFFFFF00});
  // Refusals in the same second do not read the interfaces again.
  EXPECT_EQ(policy.Check("198.51.100.7", t0 + 500ms), V::OutsideNetworks);
  EXPECT_EQ(reads, 1);
  // At exactly one second the list is read again, and the new /24 now covers 198.51.100.7.
  EXPECT_EQ(policy.Check("198.51.100.7", t0 + 1s), V::Answer);
  EXPECT_EQ(reads, 2);
}

TEST(RequesterPolicy, TheSettingReplacesTheDefaultButNeverLoopback) {
  std::string error;
  TRequesterPolicy policy(ParseAllowedNetworks("198.51.100.0/24", error), [] {
    return std::vector<TIPv4Network>{{0x0A000001, 0xFF000000}};
  });
  const TClock::time_point t0{};
  EXPECT_EQ(policy.Check("198.51.100.7", t0), V::Answer);
  EXPECT_EQ(policy.Check("10.0.0.5", t0), V::OutsideNetworks);
  EXPECT_EQ(policy.Check("127.0.0.1", t0), V::Answer);
}

// Each address starts with 30 replies and regains 10 a second, up to 30.
TEST(RequesterPolicy, EachAddressHas30RepliesAtOnceAndRegains10ASecondLoopbackIsNotLimited) {
  TRequesterPolicy policy(std::nullopt, [] { return std::vector<TIPv4Network>{}; });
  const TClock::time_point t0{};
  auto answered = [&](const char* address, int n, TClock::time_point t) {
    int k = 0;
    for (int i = 0; i < n; ++i) k += policy.Check(address, t) == V::Answer;
    return k;
  };
  EXPECT_EQ(answered("10.0.0.5", 100, t0), 30);
  EXPECT_EQ(answered("10.0.0.6", 100, t0), 30) << "a budget per address";
  EXPECT_EQ(answered("10.0.0.5", 100, t0 + 500ms), 5);
  // Ten seconds would regain 100, but the budget stops at 30.
  EXPECT_EQ(answered("10.0.0.5", 100, t0 + 10s), 30) << "never more than 30 at once";
  // Loopback is never counted against a budget.
  EXPECT_EQ(answered("127.0.0.1", 1000, t0), 1000);
}

// The first refusal is summed up as soon as a summary is asked for. After that, a summary comes at
// most once every 60 s, and only when there were refusals since the last one.
TEST(RequesterPolicy, RefusalsAreSummedUpAtOnceAndThenAtMostOnceAMinute) {
  TRequesterPolicy policy(std::nullopt, [] { return std::vector<TIPv4Network>{}; });
  const TClock::time_point t0{};
  EXPECT_EQ(policy.TakeSummary(t0), std::nullopt);
  policy.Check("8.8.8.8", t0);
  policy.Check("1.1.1.1", t0);
  for (int i = 0; i < 31; ++i) policy.Check("10.0.0.5", t0);
  EXPECT_EQ(policy.TakeSummary(t0 + 1s),
            "3 requests not answered: 2 from outside the allowed networks (latest 1.1.1.1), 1 "
            "over the reply limit of 30 at once and 10 a second per address (latest 10.0.0.5)");
  policy.Check("8.8.4.4", t0 + 2s);
  // A refusal at 2 s is held back because only 29 s have passed since the last summary.
  EXPECT_EQ(policy.TakeSummary(t0 + 30s), std::nullopt);
  EXPECT_EQ(policy.TakeSummary(t0 + 61s),
            "1 request not answered in the last 60 s: 1 from outside the allowed networks "
            "(latest 8.8.4.4)");
  // Nothing was refused after 2 s, so no summary is due even though more than 60 s have passed.
  EXPECT_EQ(policy.TakeSummary(t0 + 200s), std::nullopt);
}

// The limiter remembers at most kMaxTracked addresses. An address can be dropped only once its
// budget is full again, because then forgetting it loses nothing.
TEST(ReplyLimiter, TracksABoundedNumberOfAddressesForgettingThoseWithAFullBudget) {
  TReplyLimiter limiter;
  const TReplyLimiter::TClock::time_point t0{};
  for (uint32_t a = 0; a < TReplyLimiter::kMaxTracked; ++a) ASSERT_TRUE(limiter.Take(a, t0));
  // Full, and everyone spent a reply a moment ago: a new address waits.
  EXPECT_FALSE(limiter.Take(0xFFFFFFFF, t0 + 10ms));
  EXPECT_EQ(limiter.Tracked(), TReplyLimiter::kMaxTracked);
  // A second on, every budget is full again and can be forgotten.
  EXPECT_TRUE(limiter.Take(0xFFFFFFFF, t0 + 1s));
  EXPECT_EQ(limiter.Tracked(), 1u);
}

}  // namespace
