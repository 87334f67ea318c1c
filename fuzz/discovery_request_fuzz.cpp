// Requests come from the network: any datagram is either a request, whose log line
// shows on one line and within its documented length, or ignored.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/DiscoveryProtocol.h"
#include "app/ServiceLog.h"
#include "framework/StdCtrls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view request(reinterpret_cast<const char*>(data), size);
  if (!discovery::IsRequest(request)) return 0;
  const std::string raw = RequestLogLine("192.168.1.23", "NAME", request);
  // Address, name and separators, the kept bytes and the cut marker with a 20-digit size.
  if (raw.size() > 12 + 4 + 4 + kLoggedRequestBytes + 32) std::abort();
  const std::string line = TMemo::DisplayText(raw);
  if (line.find_first_of("\r\n", 0) != std::string::npos) std::abort();
  return 0;
}
