// Floods discovery responders over loopback and prints what each manages: a minimal
// responder of the bench's own (recvmmsg/sendmmsg, the same 500-byte reply, no log) as
// the baseline, the program headless with its standard output read, and the program
// with its window on the offscreen display. For each: answered requests per second with
// 4 stations keeping 16 requests in flight each, the latency of one request at a time,
// a burst of 5,000 requests sent at once by one station, and resident memory; then the
// ratios to the baseline. The latency is taken with the station and every thread of the
// responder on one core: across two cores each round trip also waits for the idle core to
// wake, which on a virtual machine alone can take tens of microseconds, now for one
// responder and now for the other, as the scheduler happens to place them. Last, the headless
// program under 1,000,000 requests of sizes up to 8,192 bytes, and with a standard output that
// nobody reads.
//
// The ports are fixed, so run it in a network namespace of its own:
//   tests/support/in_netns.sh build/bin/responder_flood_bench [requests-for-memory-run]
//       [baseline|headless|window|memory|unread ...]
// Naming runs does only those (a profile of one, say); the ratios need the baseline.
// Stations use 127.0.0.1 to 127.0.0.4, each with its own port 17008.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/DiscoveryProtocol.h"
#include "tests/support/Harness.h"

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

constexpr int kStations = 4;
constexpr int kInFlight = 16;
constexpr int kBurst = 5000;
constexpr auto kFloodTime = 3s;
constexpr auto kQuiet = 1s;  // no reply for this long: the requests in flight are lost
const char* const kComputerName = "BENCH";
const char* const kDataPath = "C:\\Program Files\\Korvantis\\Data\\New Company";

long ResidentKiB(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = -1;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      break;
    }
    status.ignore(1 << 16, '\n');
  }
  return value;
}

sockaddr_in Address(const std::string& ip, int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
  return a;
}

class Socket {
 public:
  explicit Socket(const sockaddr_in& local) : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    const int big = 8 << 20;  // a burst's replies wait here (the system may give less)
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
      std::perror("bench: bind");
      std::exit(1);
    }
  }
  ~Socket() { close(fd_); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

// Datagrams received without waiting, up to 64 at once.
int ReceiveWaiting(int fd) {
  static thread_local std::vector<char> buffers(64 * 1024);
  mmsghdr msgs[64]{};
  iovec iov[64];
  for (int i = 0; i < 64; ++i) {
    iov[i] = {buffers.data() + i * 1024, 1024};
    msgs[i].msg_hdr.msg_iov = &iov[i];
    msgs[i].msg_hdr.msg_iovlen = 1;
  }
  const int n = recvmmsg(fd, msgs, 64, MSG_DONTWAIT, nullptr);
  return n < 0 ? 0 : n;
}

bool WaitReadable(int fd, milliseconds limit) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, static_cast<int>(limit.count())) == 1;
}

// The baseline: batches in and out, the same reply, nothing else. A process of its own, as
// the program is: a switch between two processes costs more than one between two threads
// of the stations' process, and the latencies would not compare.
class BaselineResponder {
 public:
  BaselineResponder() : socket_(Address("0.0.0.0", discovery::kServerPort)) {
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      Run();
      _exit(0);
    }
  }
  ~BaselineResponder() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_t Pid() const { return pid_; }

 private:
  [[noreturn]] void Run() {
    constexpr int kBatch = 64;
    std::vector<char> in(kBatch * discovery::kMaxRequestSize);
    std::vector<discovery::Reply> out(kBatch);
    sockaddr_in from[kBatch], to[kBatch];
    mmsghdr rmsgs[kBatch], smsgs[kBatch];
    iovec riov[kBatch], siov[kBatch];
    for (;;) {
      if (!WaitReadable(socket_.Fd(), 100ms)) continue;
      for (int i = 0; i < kBatch; ++i) {
        riov[i] = {in.data() + i * discovery::kMaxRequestSize, discovery::kMaxRequestSize};
        rmsgs[i] = {};
        rmsgs[i].msg_hdr = {&from[i], sizeof from[i], &riov[i], 1, nullptr, 0, 0};
      }
      const int n = recvmmsg(socket_.Fd(), rmsgs, kBatch, MSG_DONTWAIT, nullptr);
      int replies = 0;
      for (int i = 0; i < n; ++i) {
        const std::string_view request(static_cast<char*>(riov[i].iov_base), rmsgs[i].msg_len);
        if (!discovery::IsRequest(request)) continue;
        char peer[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &from[i].sin_addr, peer, sizeof peer);
        out[replies] = *discovery::BuildReply(discovery::ReplyText(peer, kComputerName, kDataPath));
        to[replies] = from[i];
        to[replies].sin_port = htons(discovery::kStationPort);
        siov[replies] = {out[replies].data(), out[replies].size()};
        smsgs[replies] = {};
        smsgs[replies].msg_hdr = {
            &to[replies], sizeof to[replies], &siov[replies], 1, nullptr, 0, 0};
        ++replies;
      }
      if (replies) sendmmsg(socket_.Fd(), smsgs, replies, 0);
    }
  }

  Socket socket_;
  pid_t pid_;
};

// The program, with a reader of its standard output unless told otherwise.
class Program {
 public:
  Program(bool window, bool read_output) {
    // Folders of its own for the one-copy lock and the autostart lists, so that it
    // neither meets a running copy nor registers itself on the machine. The machine's
    // name is its own, asked of the system as on a server.
    std::map<std::string, std::string> env{
        {"KORVANTIS_REGISTRY", registry_.Path()},
        {"XDG_RUNTIME_DIR", registry_.Path()},
        {"XDG_CONFIG_DIRS", registry_.Path() + "/xdg"},
        {"XDG_CONFIG_HOME", registry_.Path() + "/config"},
    };
    std::vector<std::string> argv{BinDir() + "/KorvantisServerService"};
    if (window)
      env["QT_QPA_PLATFORM"] = "offscreen";
    else
      argv.push_back("--headless");
    process_ = std::make_unique<Process>(argv, env);
    if (!WaitForUdpPort(discovery::kServerPort, 10s)) {
      std::fprintf(stderr, "the program did not start listening\n");
      std::exit(1);
    }
    if (read_output)
      reader_ = std::thread([this] {
        while (reading_)
          while (process_->ReadLine(50ms)) {
          }
      });
  }
  ~Program() {
    if (process_->Running()) {
      process_->Signal(SIGTERM);
      process_->Wait(5s);
    }
    reading_ = false;
    if (reader_.joinable()) reader_.join();
  }
  Process& process() { return *process_; }
  int Pid() const { return process_->Pid(); }

 private:
  TempDir registry_;
  std::unique_ptr<Process> process_;
  std::atomic<bool> reading_{true};
  std::thread reader_;
};

// The first `size` bytes of this are a request of that size.
const std::string& Requests() {
  static const std::string bytes =
      std::string(discovery::kRequestMarker) +
      std::string(discovery::kMaxRequestSize - discovery::kRequestMarker.size(), 'r');
  return bytes;
}

struct FloodResult {
  long sent = 0, answered = 0, lost = 0;
  double seconds = 0;
};

// kStations stations keep kInFlight requests each in flight until `total` were sent or
// the time is up. size_of(i) gives the size of request i.
template <class SizeOf>
FloodResult Flood(long total, steady_clock::duration limit, SizeOf size_of) {
  std::vector<std::unique_ptr<Socket>> stations;
  std::vector<int> in_flight(kStations, 0);
  std::vector<steady_clock::time_point> progress(kStations);
  const sockaddr_in server = Address("127.0.0.1", discovery::kServerPort);
  for (int s = 0; s < kStations; ++s)
    stations.push_back(std::make_unique<Socket>(
        Address("127.0.0." + std::to_string(s + 1), discovery::kStationPort)));
  FloodResult r;
  long& sent = r.sent;
  mmsghdr msgs[kInFlight];
  iovec iov[kInFlight];
  // Tops the station up to kInFlight requests with one call, as a quick client would.
  bool open = true;
  auto send = [&](int s) {
    int n = 0;
    if (!open) return;
    while (in_flight[s] + n < kInFlight && sent + n < total) {
      iov[n] = {const_cast<char*>(Requests().data()), static_cast<size_t>(size_of(sent + n))};
      msgs[n] = {};
      msgs[n].msg_hdr = {
          const_cast<sockaddr_in*>(&server), sizeof server, &iov[n], 1, nullptr, 0, 0};
      ++n;
    }
    const int done = n ? sendmmsg(stations[s]->Fd(), msgs, n, 0) : 0;
    sent += std::max(done, 0);
    in_flight[s] += std::max(done, 0);
  };
  const auto start = steady_clock::now();
  for (int s = 0; s < kStations; ++s) {
    progress[s] = start;
    send(s);
  }
  pollfd fds[kStations];
  // After the time is up the replies still in flight are waited for, so none arrives in
  // the next measurement.
  for (;;) {
    for (int s = 0; s < kStations; ++s) fds[s] = {stations[s]->Fd(), POLLIN, 0};
    poll(fds, kStations, 50);
    const auto now = steady_clock::now();
    open = now - start < limit;
    bool busy = false;
    for (int s = 0; s < kStations; ++s) {
      if (fds[s].revents & POLLIN) {
        const int n = ReceiveWaiting(stations[s]->Fd());
        r.answered += n;
        in_flight[s] = std::max(0, in_flight[s] - n);
        progress[s] = now;
      } else if (in_flight[s] > 0 && now - progress[s] > kQuiet) {
        r.lost += in_flight[s];
        in_flight[s] = 0;
        progress[s] = now;
      }
      send(s);
      busy = busy || in_flight[s] > 0;
    }
    if (!busy && (sent >= total || !open)) break;
  }
  r.seconds = duration<double>(steady_clock::now() - start).count();
  return r;
}

// The threads of process pid.
std::vector<pid_t> Threads(int pid) {
  std::vector<pid_t> tids;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') tids.push_back(static_cast<pid_t>(std::atol(e->d_name)));
    closedir(d);
  }
  return tids;
}

// Keeps the calling thread and the given ones on the first core this thread may use, and
// gives each back the cores it had.
class OnOneCore {
 public:
  explicit OnOneCore(std::vector<pid_t> tids) : tids_(std::move(tids)) {
    tids_.push_back(0);
    cpu_set_t mine;
    sched_getaffinity(0, sizeof mine, &mine);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &mine)) {
        CPU_SET(c, &one);
        break;
      }
    for (pid_t t : tids_) {
      cpu_set_t before;
      sched_getaffinity(t, sizeof before, &before);
      before_.push_back(before);
      sched_setaffinity(t, sizeof one, &one);
    }
  }
  ~OnOneCore() {
    for (size_t i = 0; i < tids_.size(); ++i)
      sched_setaffinity(tids_[i], sizeof before_[i], &before_[i]);
  }
  OnOneCore(const OnOneCore&) = delete;
  OnOneCore& operator=(const OnOneCore&) = delete;

 private:
  std::vector<pid_t> tids_;
  std::vector<cpu_set_t> before_;
};

struct Latency {
  double p50 = 0, p99 = 0;
};

Latency OneAtATime(int count) {
  Socket station(Address("127.0.0.1", discovery::kStationPort));
  const sockaddr_in server = Address("127.0.0.1", discovery::kServerPort);
  const std::string_view req = discovery::kRequestMarker;
  std::vector<double> us;
  for (int i = 0; i < count; ++i) {
    const auto start = steady_clock::now();
    sendto(station.Fd(), req.data(), req.size(), 0, reinterpret_cast<const sockaddr*>(&server),
           sizeof server);
    if (!WaitReadable(station.Fd(), 1s) || ReceiveWaiting(station.Fd()) == 0) continue;
    us.push_back(duration<double, std::micro>(steady_clock::now() - start).count());
  }
  std::sort(us.begin(), us.end());
  if (us.empty()) return {};
  return {us[us.size() / 2], us[us.size() * 99 / 100]};
}

// One station sends kBurst requests at once; the number answered.
long Burst() {
  Socket station(Address("127.0.0.1", discovery::kStationPort));
  sockaddr_in server = Address("127.0.0.1", discovery::kServerPort);
  const std::string_view req = discovery::kRequestMarker;
  std::vector<mmsghdr> msgs(kBurst);
  std::vector<iovec> iov(kBurst, iovec{const_cast<char*>(req.data()), req.size()});
  for (int i = 0; i < kBurst; ++i)
    msgs[i].msg_hdr = {&server, sizeof server, &iov[i], 1, nullptr, 0, 0};
  // Replies of the flood that came too late for it are not counted here.
  while (WaitReadable(station.Fd(), 300ms)) ReceiveWaiting(station.Fd());
  long answered = 0;
  for (int off = 0; off < kBurst;) {
    const int n = sendmmsg(station.Fd(), msgs.data() + off, kBurst - off, 0);
    if (n <= 0) break;
    off += n;
    answered += ReceiveWaiting(station.Fd());
  }
  while (WaitReadable(station.Fd(), 1s)) answered += ReceiveWaiting(station.Fd());
  return answered;
}

struct Figures {
  const char* name;
  double per_second = 0;
  long lost = 0;
  Latency latency;
  long burst = 0;
  long rss_kib = -1;
};

void Print(const Figures& f, const Figures& base) {
  std::printf("%-30s %10.0f/s %6.2fx  p50 %6.0f us (%5.2fx)  p99 %7.0f us  burst %5ld/%d  ", f.name,
              f.per_second, f.per_second / base.per_second, f.latency.p50,
              f.latency.p50 / base.latency.p50, f.latency.p99, f.burst, kBurst);
  if (f.rss_kib >= 0)
    std::printf("resident %6ld KiB", f.rss_kib);
  else
    std::printf("resident      -");
  std::printf("  (lost in flood %ld)\n", f.lost);
}

// pid: the responder's process; threads: its threads.
Figures Measure(const char* name, int pid, const std::vector<pid_t>& threads) {
  Figures f;
  f.name = name;
  {
    OnOneCore pinned(threads);
    f.latency = OneAtATime(2000);
  }
  const FloodResult r = Flood(1L << 40, kFloodTime, [](long) { return 20; });
  f.per_second = r.answered / r.seconds;
  f.lost = r.lost;
  f.burst = Burst();
  if (pid > 0) f.rss_kib = ResidentKiB(pid);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const long memory_requests = argc > 1 ? std::atol(argv[1]) : 1000000;
  const std::vector<std::string> named(argv + std::min(argc, 2), argv + argc);
  auto wanted = [&](const char* run) {
    return named.empty() || std::find(named.begin(), named.end(), run) != named.end();
  };
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("cores: %u; flood: %d stations x %d in flight for %lld s; burst: %d at once\n",
              std::thread::hardware_concurrency(), kStations, kInFlight,
              static_cast<long long>(duration_cast<seconds>(kFloodTime).count()), kBurst);

  Figures base;
  base.per_second = base.latency.p50 = 1;
  if (wanted("baseline")) {
    BaselineResponder baseline;
    base = Measure("baseline (recvmmsg/sendmmsg)", baseline.Pid(), {baseline.Pid()});
    Print(base, base);
  }
  if (wanted("headless")) {
    Program program(false, true);
    Print(Measure("program headless, output read", program.Pid(), Threads(program.Pid())), base);
  }
  if (wanted("window")) {
    Program program(true, false);
    Print(Measure("program with window (offscreen)", program.Pid(), Threads(program.Pid())), base);
  }
  if (wanted("memory")) {
    Program program(false, true);
    std::mt19937 random(7);
    std::uniform_int_distribution<long> size(discovery::kRequestMarker.size(),
                                             discovery::kMaxRequestSize);
    const FloodResult r = Flood(memory_requests, 1h, [&](long) { return size(random); });
    std::printf(
        "headless, %ld requests of %zu..%zu bytes: answered %ld, lost %ld, %.0f/s, "
        "resident %ld KiB\n",
        memory_requests, discovery::kRequestMarker.size(), discovery::kMaxRequestSize, r.answered,
        r.lost, r.answered / r.seconds, ResidentKiB(program.Pid()));
  }
  if (wanted("unread")) {
    Program program(false, false);
    const FloodResult r = Flood(100000, 1min, [](long) { return 300; });
    const auto start = steady_clock::now();
    program.process().Signal(SIGTERM);
    const int status = program.process().Wait(10s);
    std::printf(
        "headless, standard output not read: answered %ld of %ld; SIGTERM ended it in "
        "%.0f ms with status %d\n",
        r.answered, r.sent, duration<double, std::milli>(steady_clock::now() - start).count(),
        status);
  }
  return 0;
}
