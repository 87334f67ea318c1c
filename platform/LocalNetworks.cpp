/*
 * Turns dotted-decimal text into a host-order address and lists the IPv4 networks of the machine's
 * interfaces from getifaddrs, each as address and mask for TIPv4Network::Contains and AnyContains.
 */
#include "platform/LocalNetworks.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <charconv>
#include <memory>

std::optional<uint32_t> ParseIPv4(std::string_view text) {
  uint32_t result = 0;
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (p == end || *p != '.') return std::nullopt;
      ++p;
    }
    // Digits only: no sign, no spaces, at most three.
    const char* start = p;
    while (p != end && *p >= '0' && *p <= '9' && p - start < 4) ++p;
    unsigned value = 0;
    if (p == start || p - start > 3 || std::from_chars(start, p, value).ec != std::errc() ||
        value > 255)
      return std::nullopt;
    result = result << 8 | value;
  }
  // Trailing text, as in "1.2.3.4.5", fails the whole parse.
  if (p != end) return std::nullopt;
  return result;
}

std::vector<TIPv4Network> LocalIPv4Networks() {
  std::vector<TIPv4Network> result;
  ifaddrs* list = nullptr;
  // A failing getifaddrs yields an empty list; owner frees the list on every later return.
  if (getifaddrs(&list) != 0) return result;
  const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
  for (const ifaddrs* i = list; i; i = i->ifa_next) {
    // Skips entries with no address, non-IPv4 families and interfaces that are down.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
    TIPv4Network n;
    n.address = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
    n.mask = i->ifa_netmask
                 ? ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr)
                 : 0;
    // A zero mask would make the whole address space this machine's own network.
    if (n.mask == 0) n.mask = ~uint32_t{0};
    result.push_back(n);
  }
  return result;
}
