// The IPv4 networks this machine is on, read from its interfaces.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// An IPv4 network in host byte order; a mask of all ones is one address.
struct TIPv4Network {
  uint32_t address = 0;
  uint32_t mask = 0;
  bool Contains(uint32_t a) const { return (a & mask) == (address & mask); }
  bool operator==(const TIPv4Network&) const = default;
};

// Whether one of ANetworks holds AAddress.
inline bool AnyContains(const std::vector<TIPv4Network>& ANetworks, uint32_t AAddress) {
  for (const TIPv4Network& n : ANetworks)
    if (n.Contains(AAddress)) return true;
  return false;
}

// The mask of a prefix length 0..32.
constexpr uint32_t PrefixMask(int length) {
  return length <= 0 ? 0 : length >= 32 ? ~uint32_t{0} : ~uint32_t{0} << (32 - length);
}

// Dotted decimal (four numbers 0..255, nothing else) to an address in host order.
std::optional<uint32_t> ParseIPv4(std::string_view text);

// The network of each IPv4 address of an interface that is up, loopback included. An
// address without a netmask, or with an empty one, counts as a network of its own.
std::vector<TIPv4Network> LocalIPv4Networks();
