/*
 * Decides what to do with one received datagram and returns the decision as a TExchange, leaving
 * logging and sending to the caller. Control runs from the marker test to the requester policy,
 * then to the computer name, the log line, the reply text and the fixed-size reply. Each stage
 * runs only when the one before lets the request through.
 */
#include "app/DiscoveryExchange.h"

#include "app/ServiceLog.h"

TExchange Exchange(std::string_view ADatagram, std::string_view APeer,
                   const std::function<std::string()>& AComputerName, std::string_view ADataPath,
                   TRequesterPolicy& APolicy) {
  TExchange result;
  // A datagram without the marker returns the default result, kind NotARequest, and never reaches
  // the policy.
  if (!discovery::IsRequest(ADatagram)) return result;
  result.verdict = APolicy.Check(APeer);
  if (result.verdict != TRequesterVerdict::Answer) {
    result.kind = TExchange::Refused;
    return result;
  }
  result.kind = TExchange::Answered;
  // The name is fetched only after the policy answers, so refused and stray datagrams cost no
  // lookup.
  const std::string computer = AComputerName();
  result.log_line = RequestLogLine(APeer, computer, ADatagram);
  const std::string text = discovery::ReplyText(APeer, computer, ADataPath);
  result.reply = discovery::BuildReply(text);
  // For example, a 520-byte text gives "Reply to <peer> not sent: 520 bytes do not fit in 500";
  // log_line stays set either way.
  if (!result.reply)
    result.failure = ReplyNotSentLine(APeer, std::to_string(text.size()) + " bytes do not fit in " +
                                                 std::to_string(discovery::kReplySize));
  return result;
}

// Used both for a reply too long to build here and for socket send errors in the main form.
std::string ReplyNotSentLine(std::string_view APeer, std::string_view AReason) {
  return "Reply to " + std::string(APeer) + " not sent: " + std::string(AReason);
}
