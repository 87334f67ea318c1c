// The discovery protocol's texts: the request marker, the log line and the reply.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::string_view kRequestMarker = "KORVANTIS_POS_SERVER";
inline constexpr std::string_view kReplyPrefix = "KORVANTIS_POS_SERVER_FOUND_";
inline constexpr size_t kReplySize = 500;
inline constexpr int kReplyPort = 17008;
inline constexpr int kListenPort = 17007;

// True when the request text holds the marker anywhere, byte for byte; zero bytes are
// ordinary characters.
bool IsDiscoveryRequest(std::string_view request);

// peer + " (" + computer name + ") - " + request.
std::string DiscoveryLogLine(std::string_view peer, std::string_view computer_name,
                             std::string_view request);

// prefix + peer + "*" + computer name + "**" + data path + "***".
std::string DiscoveryReplyText(std::string_view peer, std::string_view computer_name,
                               std::string_view data_path);
