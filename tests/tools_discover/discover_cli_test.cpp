// Runs the real korvantis-discover against a small loopback responder.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

class Socket {
 public:
  // Owns one IPv4 datagram descriptor and closes it in the destructor; copying is deleted so no
  // two objects close the same descriptor.
  Socket() : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
    // A responder waiting for a request that never comes gives up instead of hanging.
    timeval limit{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  ~Socket() { close(fd_); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }
  uint16_t BindLoopback() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
  }

 private:
  int fd_;
};

// The socket closes on return, which releases the port the system chose so the tool can bind it as
// its listening port.
uint16_t FreePort() {
  Socket s;
  return s.BindLoopback();
}

// Every binary of the build lands in one folder; KORVANTIS_BIN_DIR names it, else it is
// this test's own folder.
std::string BinDir() {
  if (const char* dir = std::getenv("KORVANTIS_BIN_DIR")) return dir;
  char self[4096] = {};
  // readlink adds no terminator; reading at most size - 1 bytes into the zeroed buffer keeps one.
  // On failure the current folder is used.
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return ".";
  const std::string path = self;
  // Drops the last path component, the executable's own name.
  return path.substr(0, path.rfind('/'));
}

struct ToolRun {
  int status;
  std::string out;
};

// popen runs the command through the shell, so args may carry redirections such as 2>/dev/null;
// only standard output is collected. status stays -1 when popen fails or the child did not exit
// normally.
ToolRun Discover(const std::string& args) {
  const std::string cmd = BinDir() + "/korvantis-discover " + args;
  FILE* p = popen(cmd.c_str(), "r");
  ToolRun r{-1, {}};
  if (p == nullptr) return r;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Answers `requests` requests like a server named BACKOFFICE with a Cyrillic data path,
// each also followed by a datagram that is no reply.
void Respond(Socket& server, uint16_t reply_port, int requests) {
  // A receive that times out or fails ends the loop early, so the thread still finishes when fewer
  // requests arrive.
  for (int i = 0; i < requests; ++i) {
    char buf[8192];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n =
        recvfrom(server.fd(), buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return;
    std::string text =
        "KORVANTIS_POS_SERVER_FOUND_127.0.0.1*BACKOFFICE**D:\\\xC4\xE0\xED\xED\xFB\xE5***";
    // The reply is zero-padded to 500 bytes, the exact datagram size the reply parser accepts.
    text.resize(500, '\0');
    // The reply goes to reply_port on the sender's address, not to the request's source port, so
    // the tool must be listening on --listen-port.
    from.sin_port = htons(reply_port);
    sendto(server.fd(), text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    // This short datagram is no valid reply; the tool has to skip it without printing a line.
    sendto(server.fd(), "KORVANTIS", 9, 0, reinterpret_cast<sockaddr*>(&from), len);
  }
}

// The responder answers three requests: two from the --repeat 2 run and one from the JSON run. The
// third run gets none.
TEST(DiscoverTool, ListsEachServerOnceAndTellsByExitStatus) {
  Socket server;
  const uint16_t port = server.BindLoopback();
  const uint16_t listen = FreePort();
  std::thread responder(Respond, std::ref(server), listen, 3);
  const std::string ports =
      "--port " + std::to_string(port) + " --listen-port " + std::to_string(listen);

  // Two requests bring two identical replies, yet one line is expected. The expected data path is
  // UTF-8 text, so the tool has to convert the reply's non-ASCII bytes.
  const ToolRun text = Discover(ports + " --timeout 300 --repeat 2 127.0.0.1");
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, "127.0.0.1\t127.0.0.1\tBACKOFFICE\tD:\\Данные\n");

  const ToolRun json = Discover("--json " + ports + " --timeout 300 127.0.0.1");
  // Joining after the JSON run waits until all three requests have been answered.
  responder.join();
  EXPECT_EQ(json.status, 0);
  // The JSON output escapes the backslash, and server_port echoes the port given with --port.
  EXPECT_EQ(json.out, "[{\"server\":\"127.0.0.1\",\"server_port\":" + std::to_string(port) +
                          ",\"seen_address\":\"127.0.0.1\",\"computer_name\":\"BACKOFFICE\","
                          "\"data_path\":\"D:\\\\Данные\"}]\n");

  // Requests still reach the bound server socket, but nothing answers. Exit status 1 with empty
  // output means no server was found.
  const ToolRun none = Discover(ports + " --timeout 200 127.0.0.1");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");

  // Status 2 marks a rejected command line, here a zero repeat count and an unknown option.
  EXPECT_EQ(Discover("--repeat 0 2>/dev/null").status, 2);
  EXPECT_EQ(Discover("--frobnicate 2>/dev/null").status, 2);
}

}  // namespace
