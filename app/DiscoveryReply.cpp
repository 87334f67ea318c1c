/*
 * Builds the discovery texts in the global namespace. The request test looks for the marker
 * anywhere in the datagram. The log line joins the peer, the computer name and the raw request.
 * The reply text joins the prefix, the peer, the name and the path with one, two and three stars.
 */
#include "app/DiscoveryReply.h"

bool IsDiscoveryRequest(std::string_view request) {
  return request.find(kRequestMarker) != std::string_view::npos;
}

std::string DiscoveryLogLine(std::string_view peer, std::string_view computer_name,
                             std::string_view request) {
  std::string line;
  // The 6 covers " (" and ") - ".
  line.reserve(peer.size() + computer_name.size() + request.size() + 6);
  line.append(peer).append(" (").append(computer_name).append(") - ").append(request);
  return line;
}

std::string DiscoveryReplyText(std::string_view peer, std::string_view computer_name,
                               std::string_view data_path) {
  std::string text;
  // The 6 covers the separators "*", "**" and "***".
  text.reserve(kReplyPrefix.size() + peer.size() + computer_name.size() + data_path.size() + 6);
  text.append(kReplyPrefix).append(peer).append("*").append(computer_name).append("**");
  text.append(data_path).append("***");
  return text;
}
