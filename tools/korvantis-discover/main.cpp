// korvantis-discover: the station's side of the discovery exchange. Sends the request
// to the server port (by default as a broadcast), listens for 500-byte replies and
// prints one line per server found.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/DiscoveryProtocol.h"
#include "app/ProgramInfo.h"
#include "platform/CodePage.h"

namespace {

// Exit statuses as the help text states them; kExitFound is also returned after --help and
// --version.
constexpr int kExitFound = 0;
constexpr int kExitNone = 1;
constexpr int kExitUsage = 2;
constexpr int kExitSystem = 3;

constexpr const char* kHelp =
    "Usage: korvantis-discover [OPTIONS] [ADDRESS]\n"
    "       korvantis-discover --help | --version\n"
    "\n"
    "Finds the Korvantis POS servers: sends the discovery request to ADDRESS (default\n"
    "255.255.255.255, the local network's broadcast) and lists every server that\n"
    "answers, one line each: the server's address, the address the server saw for\n"
    "this station, its computer name and its data path, separated by tabs.\n"
    "\n"
    "Options:\n"
    "  --json               print the servers as a JSON array instead\n"
    "  --timeout MS         wait MS milliseconds for replies after each request (2000)\n"
    "  --repeat N           send the request N times (1); each server is listed once\n"
    "  --port PORT          server port the request goes to (17007)\n"
    "  --listen-port PORT   port the replies come to (17008)\n"
    "  --verbose            report datagrams that are not valid replies on stderr\n"
    "  --help               show this text and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "Exit status: 0 a server answered, 1 none did, 2 command line not understood,\n"
    "3 the request could not be sent or the reply port not opened.\n"
    "\n"
    "More in the manual: man korvantis-discover\n";

struct Options {
  std::string address = "255.255.255.255";
  int timeout_ms = 2000;
  int repeat = 1;
  uint16_t port = discovery::kServerPort;
  uint16_t listen_port = discovery::kStationPort;
  bool json = false;
  bool verbose = false;
};

// Key covers the sender's address and port and all three reply fields, so the same server
// answering with different text is listed twice, while an identical repeat from another round is
// dropped.
struct Server {
  std::string address;
  uint16_t port;
  discovery::ReplyFields reply;
  auto Key() const {
    return std::tie(address, port, reply.seen_address, reply.computer_name, reply.data_path);
  }
  bool operator<(const Server& other) const { return Key() < other.Key(); }
};

// Owns the socket descriptor and closes it on destruction, so each early return from main closes
// the socket; copying is deleted so it is never closed twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// A usage error in the form every Korvantis program uses.
int UsageError(const std::string& text) {
  std::fprintf(stderr, "korvantis-discover: %s\nTry 'korvantis-discover --help'.\n", text.c_str());
  return kExitUsage;
}

// Takes the whole text as a base-10 number within [min, max]: "2s", "" and out-of-range values
// fail, errno catches overflow, and out is left untouched on failure.
bool ParseNumber(const char* text, long min, long max, long& out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < min || v > max) return false;
  out = v;
  return true;
}

// Returns kExitUsage on bad usage, -1 to go on, kExitFound after --help or --version.
int ParseOptions(int argc, char** argv, Options& o) {
  bool have_address = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Reads the number after the current option and steps i past it, so "--port 9000" uses two
    // arguments; on failure it prints the usage message itself and the caller only returns
    // kExitUsage.
    auto value = [&](long min, long max, long& out) {
      if (i + 1 >= argc || !ParseNumber(argv[i + 1], min, max, out)) {
        UsageError(std::string(arg) + " needs a number from " + std::to_string(min) + " to " +
                   std::to_string(max));
        return false;
      }
      ++i;
      return true;
    };
    long n = 0;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return kExitFound;
    } else if (arg == "--version") {
      std::printf("korvantis-discover (%s) %s\n", kProgramName, kProgramVersion);
      return kExitFound;
    } else if (arg == "--json") {
      o.json = true;
    } else if (arg == "--verbose") {
      o.verbose = true;
    } else if (arg == "--timeout") {
      if (!value(0, 3600000, n)) return kExitUsage;
      o.timeout_ms = static_cast<int>(n);
    } else if (arg == "--repeat") {
      if (!value(1, 10000, n)) return kExitUsage;
      o.repeat = static_cast<int>(n);
    } else if (arg == "--port") {
      if (!value(1, 65535, n)) return kExitUsage;
      o.port = static_cast<uint16_t>(n);
    } else if (arg == "--listen-port") {
      if (!value(1, 65535, n)) return kExitUsage;
      o.listen_port = static_cast<uint16_t>(n);
    } else if (!arg.empty() && arg[0] == '-') {
      return UsageError("unknown option '" + std::string(arg) + "'");
    } else if (have_address) {
      return UsageError("one address only");
    } else {
      o.address = argv[i];
      have_address = true;
    }
  }
  return -1;
}

// A dotted address is taken as it is; any other name goes through getaddrinfo restricted to IPv4,
// and only the first result is used.
bool Resolve(const std::string& name, in_addr& out) {
  if (inet_pton(AF_INET, name.c_str(), &out) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  out = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

// Terminal text: the server's bytes in UTF-8, control characters shown as "?" so that
// a reply cannot break or forge lines.
std::string ForTerminal(const std::string& ansi) {
  std::string s = AnsiToUtf8(ansi);
  for (char& c : s) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return s;
}

std::string JsonString(const std::string& ansi) {
  const std::string s = AnsiToUtf8(ansi);
  std::string out = "\"";
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // ParseOptions returns -1 to go on and an exit status of 0 or more to stop, so help and version
  // end here with status 0.
  if (int rc = ParseOptions(argc, argv, o); rc >= 0) return rc;
  in_addr target{};
  if (!Resolve(o.address, target)) {
    return UsageError("unknown address " + o.address);
  }

  Fd sock(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (sock.get() < 0) {
    std::perror("korvantis-discover: socket");
    return kExitSystem;
  }
  const int on = 1;
  // Broadcast must be allowed on the socket before sendto can reach the default 255.255.255.255.
  setsockopt(sock.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(o.listen_port);
  // Binding to the listen port on every interface is what lets replies sent to that port reach
  // this socket; if the port is already taken, this is where the tool fails with status 3.
  if (bind(sock.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    std::fprintf(stderr, "korvantis-discover: cannot listen on port %u: %s\n", o.listen_port,
                 std::strerror(errno));
    return kExitSystem;
  }
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_addr = target;
  server.sin_port = htons(o.port);

  // found only removes duplicates; order keeps the arrival order in which the servers are printed
  // as JSON and decides the exit status.
  std::set<Server> found;
  std::vector<Server> order;
  // One byte more than a reply, so a datagram longer than a reply is still seen to be longer, even
  // before MSG_TRUNC's length is checked.
  std::vector<std::uint8_t> buffer(discovery::kReplySize + 1);
  for (int round = 0; round < o.repeat; ++round) {
    if (sendto(sock.get(), discovery::kRequestMarker.data(), discovery::kRequestMarker.size(), 0,
               reinterpret_cast<sockaddr*>(&server), sizeof server) < 0) {
      std::fprintf(stderr, "korvantis-discover: cannot send to %s port %u: %s\n", o.address.c_str(),
                   o.port, std::strerror(errno));
      return kExitSystem;
    }
    // Each round waits the full timeout again after its own send, so the tool can wait up to
    // repeat × timeout in all.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(o.timeout_ms);
    for (;;) {
      // The time left is worked out again on every pass, so each datagram received shortens the
      // next poll rather than restarting it.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) break;
      pollfd p{sock.get(), POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(left));
      // An interrupted poll is retried with the time that is left; a timeout or any other poll
      // error ends this round.
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      sockaddr_in from{};
      socklen_t from_len = sizeof from;
      // MSG_TRUNC gives the datagram's real length, so an oversized one is seen as such.
      const ssize_t n = recvfrom(sock.get(), buffer.data(), buffer.size(), MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&from), &from_len);
      if (n < 0) continue;  // e.g. port unreachable reported for a unicast request
      char from_text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &from.sin_addr, from_text, sizeof from_text);
      const auto size = static_cast<size_t>(n);
      // A longer datagram was cut by the receive; the parser sees its real size.
      const discovery::ParseResult r =
          discovery::ParseReply(size <= buffer.size() ? buffer.data() : nullptr, size);
      if (!r.ok) {
        if (o.verbose) {
          std::fprintf(stderr, "korvantis-discover: ignored datagram from %s:%u: %s\n", from_text,
                       ntohs(from.sin_port), r.error.c_str());
        }
        continue;
      }
      Server s{from_text, ntohs(from.sin_port), r.fields};
      // A server already listed in an earlier round or earlier in this one is skipped, so it
      // appears once in either output form.
      if (!found.insert(s).second) continue;
      order.push_back(s);
      // Text lines are printed and flushed as each server answers, while JSON is held back until
      // every round has ended.
      if (!o.json) {
        std::printf("%s\t%s\t%s\t%s\n", s.address.c_str(), s.reply.seen_address.c_str(),
                    ForTerminal(s.reply.computer_name).c_str(),
                    ForTerminal(s.reply.data_path).c_str());
        std::fflush(stdout);
      }
    }
  }
  if (o.json) {
    std::string out = "[";
    for (size_t i = 0; i < order.size(); ++i) {
      const Server& s = order[i];
      // Objects after the first start on a new line, so two servers print as "[{...},\n {...}]".
      out += i ? ",\n " : "";
      out += "{\"server\":" + JsonString(s.address) + ",\"server_port\":" + std::to_string(s.port) +
             ",\"seen_address\":" + JsonString(s.reply.seen_address) +
             ",\"computer_name\":" + JsonString(s.reply.computer_name) +
             ",\"data_path\":" + JsonString(s.reply.data_path) + "}";
    }
    out += "]\n";
    std::fputs(out.c_str(), stdout);
  }
  return order.empty() ? kExitNone : kExitFound;
}
