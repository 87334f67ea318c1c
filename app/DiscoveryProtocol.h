// The discovery protocol between the stations and the server: the request marker, the
// ports and the 500-byte reply, built by the server and parsed by the station. Texts are
// bytes in the server's ANSI code page and go on the wire unconverted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace discovery {

// A request is any datagram holding the marker, byte for byte, anywhere.
inline constexpr std::string_view kRequestMarker = "KORVANTIS_POS_SERVER";
inline constexpr std::string_view kReplyPrefix = "KORVANTIS_POS_SERVER_FOUND_";
inline constexpr std::string_view kAfterAddress = "*";
inline constexpr std::string_view kAfterName = "**";
inline constexpr std::string_view kReplyEnd = "***";
inline constexpr std::size_t kReplySize = 500;
// The server listens here and replies from here.
inline constexpr int kServerPort = 17007;
// Replies go to this port of the requester, whatever port the request came from.
inline constexpr int kStationPort = 17008;
// The largest request the server receives; longer ones are discarded whole.
inline constexpr std::size_t kMaxRequestSize = 8192;

using Reply = std::array<char, kReplySize>;

bool IsRequest(std::string_view datagram);

// prefix + seen address + "*" + computer name + "**" + data path + "***".
std::string ReplyText(std::string_view seen_address, std::string_view computer_name,
                      std::string_view data_path);

// The reply text padded with zero bytes to 500; nothing when the text is longer (cutting
// it would announce a wrong path without its end mark).
std::optional<Reply> BuildReply(std::string_view reply_text);

// Fields of a valid reply.
struct ReplyFields {
  std::string seen_address;   // the station's address as the server saw it
  std::string computer_name;  // the server's computer name
  std::string data_path;      // the company data folder
};

struct ParseResult {
  bool ok = false;
  ReplyFields fields;  // filled when ok
  std::string error;   // why the datagram is not a reply, when not ok
};

// Checks a received datagram: exactly 500 bytes; the text up to the first zero byte (or
// all 500 bytes) is a reply text with a dotted IPv4 address; every byte after the first
// zero is zero. The computer name ends at the first "**" after the address.
ParseResult ParseReply(const std::uint8_t* data, std::size_t size);

}  // namespace discovery
