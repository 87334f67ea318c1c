// Requests come from the network: any datagram is either a request, whose log line keeps
// the documented form (the first bytes of the request, then "... [N bytes]" when it was
// cut) and shows on one line, as valid UTF-8 on standard output; or it is ignored.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/DiscoveryProtocol.h"
#include "app/ServiceLog.h"
#include "framework/StdCtrls.h"
#include "fuzz/FuzzCheck.h"
#include "platform/CodePage.h"
#include "platform/Hive.h"

const char* const kFuzzTarget = "discovery_request";

namespace {}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view request(reinterpret_cast<const char*>(data), size);
  if (!discovery::IsRequest(request)) return 0;

  const std::string raw = RequestLogLine("192.168.1.23", "NAME", request);
  const std::string_view head = "192.168.1.23 (NAME) - ";
  const bool cut = size > kLoggedRequestBytes;
  const std::string tail = cut ? "... [" + std::to_string(size) + " bytes]" : "";
  if (!std::string_view(raw).starts_with(head) ||
      raw.size() != head.size() + std::min(size, kLoggedRequestBytes) + tail.size() ||
      raw.compare(head.size(), std::string::npos,
                  std::string(request.substr(0, kLoggedRequestBytes)) + tail) != 0)
    Broken("the log line is not address, name, the request's first bytes and its size");

  const std::string line = TMemo::DisplayText(raw);
  size_t controls = 0;
  for (unsigned char c : raw) controls += c < 0x20 && c != '\t';
  if (line.size() != raw.size() + 3 * controls) Broken("a control byte is not shown as \\xNN");
  for (unsigned char c : line)
    if (c < 0x20 && c != '\t') Broken("the shown line holds a control byte");
  if (!hive::IsValidUtf8(AnsiToUtf8(line))) Broken("the line on standard output is not UTF-8");
  return 0;
}
