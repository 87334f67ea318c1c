// Replies come from the network: any datagram must either parse into fields that the
// server could have sent, or be refused with a reason.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/DiscoveryProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const discovery::ParseResult result = discovery::ParseReply(data, size);
  if (!result.ok) {
    if (result.error.empty()) std::abort();
    return 0;
  }
  // A reply that parses is what the server builds from its fields.
  const discovery::ReplyFields& r = result.fields;
  const auto reply =
      discovery::BuildReply(discovery::ReplyText(r.seen_address, r.computer_name, r.data_path));
  if (!reply || size != reply->size() ||
      std::string(reply->data(), reply->size()) !=
          std::string(reinterpret_cast<const char*>(data), size))
    std::abort();
  return 0;
}
