/*
 * Checks a 500-byte discovery datagram and splits its text into the seen address, the computer
 * name and the data path. ParseDiscoveryReply works in a fixed order: the size, the zero padding,
 * the prefix and the "***" end, then it cuts at the first "*" and the next "**". IsDottedIPv4
 * checks the address part, and Reject builds each failing result with ok left false.
 */
#include "DiscoveryReply.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view kPrefix = "KORVANTIS_POS_SERVER_FOUND_";
constexpr std::string_view kEnd = "***";

DiscoveryParseResult Reject(std::string why) {
  DiscoveryParseResult r;
  r.error = std::move(why);
  return r;
}

// Four decimal numbers 0..255 with dots between, no leading "+" or blanks.
bool IsDottedIPv4(std::string_view text) {
  int parts = 0;
  size_t i = 0;
  while (true) {
    size_t digits = 0;
    unsigned value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
      ++i;
      ++digits;
    }
    if (digits == 0 || digits > 3 || value > 255) return false;
    if (++parts == 4) return i == text.size();
    if (i >= text.size() || text[i] != '.') return false;
    ++i;
  }
}

}  // namespace

DiscoveryParseResult ParseDiscoveryReply(const std::uint8_t* data, std::size_t size) {
  if (size != kDiscoveryReplySize || data == nullptr) {
    return Reject("size " + std::to_string(size) + ", a reply has 500 bytes");
  }
  const std::uint8_t* end = data + size;
  // With no zero byte, zero equals end, the whole 500 bytes are the text and any_of has nothing to
  // check.
  const std::uint8_t* zero = std::find(data, end, std::uint8_t{0});
  if (std::any_of(zero, end, [](std::uint8_t b) { return b != 0; })) {
    return Reject("non-zero bytes after the zero padding");
  }
  const std::string_view text(reinterpret_cast<const char*>(data),
                              static_cast<size_t>(zero - data));
  if (text.substr(0, kPrefix.size()) != kPrefix) return Reject("no KORVANTIS_POS_SERVER_FOUND_");
  // The length floor (the prefix plus "*", "**" and "***") keeps the body length computed below
  // from going negative.
  if (text.size() < kPrefix.size() + 1 + 2 + kEnd.size() ||
      text.substr(text.size() - kEnd.size()) != kEnd) {
    return Reject("no \"***\" at the end of the text");
  }
  const std::string_view body =
      text.substr(kPrefix.size(), text.size() - kPrefix.size() - kEnd.size());
  const size_t star = body.find('*');
  if (star == std::string_view::npos) return Reject("no \"*\" after the address");
  const std::string_view address = body.substr(0, star);
  if (!IsDottedIPv4(address)) return Reject("the address is not a dotted IPv4 address");
  const std::string_view rest = body.substr(star + 1);
  const size_t stars = rest.find("**");
  if (stars == std::string_view::npos) return Reject("no \"**\" after the computer name");

  DiscoveryParseResult r;
  r.ok = true;
  r.reply.seen_address = std::string(address);
  r.reply.computer_name = std::string(rest.substr(0, stars));
  r.reply.data_path = std::string(rest.substr(stars + 2));
  return r;
}
