// Replies come from the network: any datagram must either parse into fields that the
// server could have sent, or be refused with a reason.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "DiscoveryReply.h"
#include "app/DiscoveryReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const DiscoveryParseResult result = ParseDiscoveryReply(data, size);
  if (!result.ok) {
    if (result.error.empty()) std::abort();
    return 0;
  }
  // A reply that parses is what the server builds from its fields.
  const DiscoveryReply& r = result.reply;
  std::string text = DiscoveryReplyText(r.seen_address, r.computer_name, r.data_path);
  text.resize(kReplySize, '\0');
  if (size != kReplySize || text != std::string(reinterpret_cast<const char*>(data), size))
    std::abort();
  return 0;
}
