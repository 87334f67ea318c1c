// Replies come from the network: any datagram must either parse into fields that the
// server could have sent, or be refused with a reason. The other way round, what a server
// builds from its fields reads back as those fields at a station, whenever they fit.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/DiscoveryProtocol.h"
#include "fuzz/FuzzCheck.h"

const char* const kFuzzTarget = "discovery_reply";

namespace {

void CheckParse(const uint8_t* data, size_t size) {
  const discovery::ParseResult result = discovery::ParseReply(data, size);
  if (!result.ok) {
    if (result.error.empty()) Broken("a refusal without a reason");
    return;
  }
  // A reply that parses is what the server builds from its fields.
  const discovery::ReplyFields& r = result.fields;
  const auto reply =
      discovery::BuildReply(discovery::ReplyText(r.seen_address, r.computer_name, r.data_path));
  if (!reply || std::string_view(reply->data(), reply->size()) !=
                    std::string_view(reinterpret_cast<const char*>(data), size))
    Broken("a parsed reply is not what its fields build");
}

// The input as fields: four address bytes, then the computer name up to the first zero
// byte and the data path after it. A name holds no "**" and does not end in "*" (the
// station would end it there), and no field holds a zero byte (the padding).
void CheckBuild(const uint8_t* data, size_t size) {
  if (size < 4) return;
  std::string address;
  for (int i = 0; i < 4; ++i) address.append(i ? "." : "").append(std::to_string(data[i]));
  const std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
  const size_t zero = rest.find('\0');
  const std::string_view name = rest.substr(0, zero);
  const std::string_view path = zero == std::string_view::npos ? "" : rest.substr(zero + 1);
  if (name.find("**") != std::string_view::npos || name.ends_with('*') ||
      path.find('\0') != std::string_view::npos)
    return;
  const std::string text = discovery::ReplyText(address, name, path);
  const auto reply = discovery::BuildReply(text);
  if (!reply) {
    if (text.size() <= discovery::kReplySize) Broken("a reply that fits was not built");
    return;
  }
  if (text.size() > discovery::kReplySize) Broken("a reply too long for the datagram was built");
  const discovery::ParseResult back =
      discovery::ParseReply(reinterpret_cast<const uint8_t*>(reply->data()), reply->size());
  if (!back.ok || back.fields.seen_address != address || back.fields.computer_name != name ||
      back.fields.data_path != path)
    Broken("a built reply reads back as other fields");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckParse(data, size);
  CheckBuild(data, size);
  return 0;
}
