/*
 * Lets tests run a built program as a child process, read its output and talk to it over loopback
 * UDP. Process forks and execs the program with its standard output and error on pipes, and
 * buffers what it reads so ReadLine hands back whole lines. Once waitpid has reaped the child,
 * Process keeps the exit status, and later Wait, Running and Signal calls use it. UdpPortBound
 * scans the kernel's UDP table, so WaitForUdpPort can poll until the child has bound its port
 * before a UdpPeer sends to it. TempDir makes a unique folder with mkdtemp and removes it again on
 * destruction.
 */
#include "tests/support/Harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// A set, non-empty environment value wins; otherwise the folder of the running test executable is
// used, resolved through /proc/self/exe with symlinks followed.
std::string BinDir() {
  const char* dir = std::getenv("KORVANTIS_BIN_DIR");
  if (dir && *dir) return dir;
  return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

bool UdpPortBound(int port) {
  std::ifstream udp("/proc/net/udp");
  std::string line;
  char suffix[8];
  // The local address column ends in a colon and the port as four upper-case hex digits, e.g. port
  // 8080 gives ":1F90". Only this suffix is matched, so a socket bound to any local address
  // counts. Only /proc/net/udp is read, so IPv6 sockets are not seen.
  std::snprintf(suffix, sizeof suffix, ":%04X", port);
  std::getline(udp, line);  // column titles
  while (std::getline(udp, line)) {
    std::istringstream fields(line);
    std::string slot, local;
    fields >> slot >> local;
    if (local.size() > 5 && local.compare(local.size() - 5, 5, suffix) == 0) return true;
  }
  return false;
}

bool WaitForUdpPort(int port, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // Polls every 10 ms. The port is checked before the deadline, so a zero time-out still reports a
  // port that is already bound.
  while (!UdpPortBound(port)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TempDir::TempDir() {
  // mkdtemp replaces the six trailing X characters in place, so it needs the writable buffer that
  // data() gives.
  std::string tmpl = (std::filesystem::temp_directory_path() / "korvantis-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::filesystem::remove_all(path_, ec);
}

void TempDir::WriteFile(const std::string& name, const std::string& content) const {
  // The temporary stream is flushed and closed at the end of the statement. Binary mode writes the
  // content byte for byte.
  std::ofstream(path_ + "/" + name, std::ios::binary) << content;
}

Process::Process(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& env) {
  int out[2], err[2];
  // O_CLOEXEC keeps the pipe ends out of the exec'ed program. The copies that dup2 makes on
  // descriptors 1 and 2 lose the flag, so only those two survive exec.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The environment is extended, not replaced: the child keeps the parent's variables, and these
    // entries override ones with the same name.
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does no PATH search, so argv[0] must be a path. 127 marks a failed exec, as a shell
    // does, and _exit skips the atexit handlers and stdio buffers copied from the parent.
    execv(args[0], args.data());
    _exit(127);
  }
  // Closing the write ends here lets read see end of file once the child exits. Without this,
  // ReadSome would always wait out its time-out.
  close(out[1]);
  close(err[1]);
  out_ = out[0];
  err_ = err[0];
}

Process::~Process() {
  // A child that is still running is killed and reaped, so it does not stay a zombie.
  if (Running()) {
    Signal(SIGKILL);
    Wait(std::chrono::seconds(5));
  }
  CloseOutput();
  close(err_);
}

void Process::CloseOutput() {
  // Resetting to -1 lets the destructor call this again after a test already has, without closing
  // the descriptor twice.
  if (out_ >= 0) close(out_);
  out_ = -1;
}

namespace {

// Reads what is there within the time-out; false at end of file or time-out.
bool ReadSome(int fd, std::string& buf, std::chrono::milliseconds timeout) {
  pollfd p{fd, POLLIN, 0};
  // poll gives 0 on time-out and -1 on error, and both end in false. read gives 0 at end of file.
  if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char chunk[4096];
  ssize_t n = read(fd, chunk, sizeof chunk);
  if (n <= 0) return false;
  buf.append(chunk, n);
  return true;
}

}  // namespace

std::optional<std::string> Process::ReadLine(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Buffered bytes are looked at first, so several lines that arrived in one read come back one
    // per call without touching the pipe.
    size_t nl = out_buf_.find('\n');
    if (nl != std::string::npos) {
      std::string line = out_buf_.substr(0, nl);
      // nl + 1 also drops the newline. A final line without a newline stays in out_buf_ and is not
      // returned.
      out_buf_.erase(0, nl + 1);
      return line;
    }
    // Each read waits only for the time that is left. A partial line caught by the deadline stays
    // buffered for the next call.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // A spent time-out still takes what is already there.
    if (!ReadSome(out_, out_buf_, std::max(left, std::chrono::milliseconds(0))))
      return std::nullopt;
  }
}

std::string Process::ReadError(std::chrono::milliseconds timeout) {
  // After a first chunk it keeps reading while more arrives within 50 ms, so a message split over
  // several writes is gathered. The whole accumulated buffer is returned each time, not just the
  // new bytes.
  if (ReadSome(err_, err_buf_, timeout))
    while (ReadSome(err_, err_buf_, std::chrono::milliseconds(50))) {
    }
  return err_buf_;
}

void Process::Signal(int sig) {
  // Once the child has been reaped its pid can be reused by another process, so no signal is sent
  // after status_ is set.
  if (pid_ > 0 && !status_) kill(pid_, sig);
}

int Process::Wait(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    int st;
    // With WNOHANG, waitpid returns 0 while the child still runs.
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      // Follows the shell convention: a child ended by SIGKILL (9) gives 128 + 9 = 137.
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return *status_;
}

bool Process::Running() {
  // Exit statuses lie in 0..255 and signal ones above 128, so -1 can only mean "not ended yet".
  return Wait(std::chrono::milliseconds(0)) == -1;
}

UdpPeer::UdpPeer(int port, const std::string& address) {
  // Port 0 lets the kernel choose a free port, and Port reads that choice back.
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, address.c_str(), &a.sin_addr);
  if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    throw std::runtime_error("bind of test peer failed on port " + std::to_string(port));
}

UdpPeer::~UdpPeer() {
  close(fd_);
}

int UdpPeer::Port() const {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  // getsockname reports the port actually bound, which differs from the constructor's argument
  // when that was 0.
  getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

void UdpPeer::SendTo(const std::string& data, int port, const std::string& address) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, address.c_str(), &a.sin_addr);
  sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

std::optional<UdpPeer::Datagram> UdpPeer::Receive(std::chrono::milliseconds timeout) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
  // 64 KiB holds any UDP payload, so no datagram is cut short.
  char buf[65536];
  sockaddr_in from{};
  socklen_t len = sizeof from;
  ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
  if (n < 0) return std::nullopt;
  char addr[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &from.sin_addr, addr, sizeof addr);
  // The length-taking string constructor keeps embedded zero bytes. An empty datagram gives empty
  // data.
  return Datagram{std::string(buf, n), addr, ntohs(from.sin_port)};
}
