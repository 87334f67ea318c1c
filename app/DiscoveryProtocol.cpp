/*
 * Implements the protocol declared in the header: the request test, the reply text, its
 * zero-padded 500-byte datagram, and parsing that datagram back into three fields. ReplyText joins
 * the parts with "*", "**" and "***", and BuildReply pads the result with zeros. ParseReply strips
 * the padding, the prefix and the end mark, then splits at the first "*" and the first "**" after
 * it. Rejections carry a one-line reason instead of throwing.
 */
#include "app/DiscoveryProtocol.h"

#include <algorithm>
#include <cstring>

namespace discovery {
namespace {

// A failed result: ok stays false and the fields stay empty.
ParseResult Reject(std::string why) {
  ParseResult r;
  r.error = std::move(why);
  return r;
}

// Four decimal numbers 0..255 with dots between, no leading "+" or blanks.
bool IsDottedIPv4(std::string_view text) {
  // Each pass reads one number; the digit loop stops at a fourth digit, so "1234.0.0.0" fails the
  // digits > 3 test. Leading zeros pass, so "010" reads as 10.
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
    // After the fourth number the text must be used up: "1.2.3.4.5" fails here, and "1.2.3" fails
    // at the dot test.
    if (++parts == 4) return i == text.size();
    if (i >= text.size() || text[i] != '.') return false;
    ++i;
  }
}

}  // namespace

bool IsRequest(std::string_view datagram) {
  return datagram.find(kRequestMarker) != std::string_view::npos;
}

std::string ReplyText(std::string_view seen_address, std::string_view computer_name,
                      std::string_view data_path) {
  std::string text;
  // The 6 covers the separators "*", "**" and "***".
  text.reserve(kReplyPrefix.size() + seen_address.size() + computer_name.size() + data_path.size() +
               6);
  text.append(kReplyPrefix).append(seen_address).append(kAfterAddress).append(computer_name);
  text.append(kAfterName).append(data_path).append(kReplyEnd);
  return text;
}

std::optional<Reply> BuildReply(std::string_view reply_text) {
  if (reply_text.size() > kReplySize) return std::nullopt;
  // Value-initialised, so every byte after the text is zero. A text of exactly 500 bytes fills the
  // array with no zero, and ParseReply then takes all 500 bytes as the text.
  Reply reply{};
  std::memcpy(reply.data(), reply_text.data(), reply_text.size());
  return reply;
}

ParseResult ParseReply(const std::uint8_t* data, std::size_t size) {
  if (size != kReplySize || data == nullptr)
    return Reject("size " + std::to_string(size) + ", a reply has " + std::to_string(kReplySize) +
                  " bytes");
  const std::uint8_t* end = data + size;
  // When no zero byte exists, zero equals end, so the text is all 500 bytes and the padding test
  // checks nothing.
  const std::uint8_t* zero = std::find(data, end, std::uint8_t{0});
  if (std::any_of(zero, end, [](std::uint8_t b) { return b != 0; }))
    return Reject("non-zero bytes after the zero padding");
  const std::string_view text(reinterpret_cast<const char*>(data),
                              static_cast<size_t>(zero - data));
  if (!text.starts_with(kReplyPrefix)) return Reject("no " + std::string(kReplyPrefix));
  // Rejects texts too short to hold the prefix, three more bytes and the end mark, which also
  // keeps the length given to substr below from wrapping.
  if (text.size() < kReplyPrefix.size() + 1 + 2 + kReplyEnd.size() || !text.ends_with(kReplyEnd))
    return Reject("no \"***\" at the end of the text");
  const std::string_view body =
      text.substr(kReplyPrefix.size(), text.size() - kReplyPrefix.size() - kReplyEnd.size());
  const size_t star = body.find(kAfterAddress);
  if (star == std::string_view::npos) return Reject("no \"*\" after the address");
  const std::string_view address = body.substr(0, star);
  if (!IsDottedIPv4(address)) return Reject("the address is not a dotted IPv4 address");
  const std::string_view rest = body.substr(star + kAfterAddress.size());
  const size_t stars = rest.find(kAfterName);
  // The data path is everything after that first "**" and may itself hold stars.
  if (stars == std::string_view::npos) return Reject("no \"**\" after the computer name");

  ParseResult r;
  r.ok = true;
  r.fields.seen_address = std::string(address);
  r.fields.computer_name = std::string(rest.substr(0, stars));
  r.fields.data_path = std::string(rest.substr(stars + kAfterName.size()));
  return r;
}

}  // namespace discovery
