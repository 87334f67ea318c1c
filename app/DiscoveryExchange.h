// What the server makes of one datagram: ignored, refused, or answered with a log line
// and a reply. The sending is the caller's.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/DiscoveryProtocol.h"
#include "app/RequesterPolicy.h"

struct TExchange {
  enum TKind {
    NotARequest,  // no marker: no reply, no log line
    Refused,      // a request the policy does not answer: counted, nothing else
    Answered,     // log_line, then reply (or, when the reply cannot be built, failure)
  };
  TKind kind = NotARequest;
  TRequesterVerdict verdict = TRequesterVerdict::Answer;
  std::string log_line;
  std::optional<discovery::Reply> reply;
  // Why no reply could be built, as a log line; empty when there is a reply.
  std::string failure;
};

// AComputerName is asked once, and only for a request that is answered.
TExchange Exchange(std::string_view ADatagram, std::string_view APeer,
                   const std::function<std::string()>& AComputerName, std::string_view ADataPath,
                   TRequesterPolicy& APolicy);

// The log line for a reply that could not be sent, and why.
std::string ReplyNotSentLine(std::string_view APeer, std::string_view AReason);
