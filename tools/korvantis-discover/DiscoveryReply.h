// The discovery reply as a station receives it, checked byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::size_t kDiscoveryReplySize = 500;

// Fields of a valid reply, as bytes in the server's ANSI code page.
struct DiscoveryReply {
  std::string seen_address;   // the station's address as the server saw it
  std::string computer_name;  // the server's computer name
  std::string data_path;      // the company data folder
};

struct DiscoveryParseResult {
  bool ok = false;
  DiscoveryReply reply;  // filled when ok
  std::string error;     // why the datagram is not a reply, when not ok
};

// Checks a received datagram: exactly 500 bytes; the text up to the first zero byte
// (or all 500 bytes) is "KORVANTIS_POS_SERVER_FOUND_" + dotted IPv4 address + "*" +
// computer name + "**" + data path + "***"; every byte after the first zero is zero.
// The computer name ends at the first "**" after the address.
DiscoveryParseResult ParseDiscoveryReply(const std::uint8_t* data, std::size_t size);
