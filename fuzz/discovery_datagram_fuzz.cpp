// A datagram on the server port, from any source, through the exchange the listener hands
// it to: only a request is answered, only from an allowed source, and what is sent parses
// back into the fields it was built from.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/DiscoveryExchange.h"
#include "app/ServiceLog.h"
#include "fuzz/FuzzCheck.h"

const char* const kFuzzTarget = "discovery_datagram";

namespace {

constexpr std::string_view kComputer = "BACKOFFICE";

bool AllowedByDefault(uint32_t a) {
  return a >> 24 == 127 || AnyContains(PrivateNetworks(), a);
}

}  // namespace

// Input: four bytes of source address, one byte of data-path length, the data path, then
// the datagram.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint32_t source =
      uint32_t{data[0]} << 24 | uint32_t{data[1]} << 16 | uint32_t{data[2]} << 8 | data[3];
  const size_t path_size = std::min<size_t>(data[4], size - 5);
  const std::string_view path(reinterpret_cast<const char*>(data + 5), path_size);
  const std::string_view datagram(reinterpret_cast<const char*>(data + 5 + path_size),
                                  size - 5 - path_size);
  const std::string peer = std::to_string(data[0]) + "." + std::to_string(data[1]) + "." +
                           std::to_string(data[2]) + "." + std::to_string(data[3]);

  // One policy for the whole run, as in the program: budgets carry over between inputs.
  static TRequesterPolicy policy(std::nullopt, [] { return std::vector<TIPv4Network>{}; });
  int name_queries = 0;
  const TExchange x = Exchange(
      datagram, peer,
      [&] {
        ++name_queries;
        return std::string(kComputer);
      },
      path, policy);

  if (!discovery::IsRequest(datagram)) {
    if (x.kind != TExchange::NotARequest || name_queries != 0)
      Broken("a datagram without the marker was taken for a request");
    return 0;
  }
  if (x.kind == TExchange::Refused) {
    if (x.verdict == TRequesterVerdict::Answer || name_queries != 0 || x.reply)
      Broken("a refused request was answered or asked the name");
    return 0;
  }
  if (x.kind != TExchange::Answered || name_queries != 1 || !AllowedByDefault(source))
    Broken("a request was answered from outside the default networks, or asked the name twice");
  const std::string head = peer + " (" + std::string(kComputer) + ") - ";
  if (x.log_line.compare(0, head.size(), head) != 0 ||
      x.log_line.size() > head.size() + kLoggedRequestBytes + 32)
    Broken("the log line is not address, name and the request cut to its bound");
  const std::string text = discovery::ReplyText(peer, kComputer, path);
  if (!x.reply) {
    if (text.size() <= discovery::kReplySize || x.failure.empty())
      Broken("a reply that fits was not built, or a missing one not reported");
    return 0;
  }
  const auto parsed =
      discovery::ParseReply(reinterpret_cast<const uint8_t*>(x.reply->data()), x.reply->size());
  // A path holding a zero byte or stars cannot come back whole; any other must.
  if (path.find_first_of(std::string_view("\0*", 2)) == std::string_view::npos &&
      (!parsed.ok || parsed.fields.seen_address != peer ||
       parsed.fields.computer_name != kComputer || parsed.fields.data_path != path))
    Broken("the reply sent does not read back as its fields");
  return 0;
}
