// Requests come from the network: any datagram is either a request, whose log line
// shows on one line, or ignored.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/DiscoveryReply.h"
#include "framework/StdCtrls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view request(reinterpret_cast<const char*>(data), size);
  if (!IsDiscoveryRequest(request)) return 0;
  const std::string line = TMemo::DisplayText(DiscoveryLogLine("192.168.1.23", "NAME", request));
  if (line.find_first_of("\r\n", 0) != std::string::npos) std::abort();
  return 0;
}
