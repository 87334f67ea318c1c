// Floods the headless program with discovery requests over loopback and prints what it
// manages: answered requests per second, reply latency percentiles and resident memory
// after the flood. The program's ports are fixed, so run it in a network namespace of
// its own:
//   tests/support/in_netns.sh build/bin/responder_flood_bench [requests]
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/Harness.h"

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  const long total = argc > 1 ? std::atol(argv[1]) : 1000000;
  const int window = 32;  // requests in flight during the throughput run
  TempDir registry;
  Process server({BinDir() + "/KorvantisServerService", "--headless"},
                 {{"KORVANTIS_REGISTRY", registry.Path()}, {"KORVANTIS_HOSTNAME", "bench"}});
  if (!WaitForUdpPort(17007, 10s)) {
    std::fprintf(stderr, "the program did not start listening\n");
    return 1;
  }
  UdpPeer station(17008);
  UdpPeer requester(0);
  const std::string request = "KORVANTIS_POS_SERVER";

  // Latency: one request in flight at a time.
  std::vector<double> latency_us;
  for (int i = 0; i < 2000; ++i) {
    auto start = steady_clock::now();
    requester.SendTo(request, 17007);
    if (!station.Receive(2s)) continue;
    latency_us.push_back(duration<double, std::micro>(steady_clock::now() - start).count());
    server.ReadLine(1s);
  }

  // Throughput: keep a window of requests in flight; the log lines are drained as well,
  // as a terminal or journal would.
  long sent = 0, answered = 0, lost = 0;
  auto start = steady_clock::now();
  while (answered + lost < total) {
    while (sent - answered - lost < window && sent < total) {
      requester.SendTo(request, 17007);
      ++sent;
    }
    if (station.Receive(200ms))
      ++answered;
    else
      lost += sent - answered - lost;  // nothing came back in time: count the window lost
    while (server.ReadLine(0ms)) {
    }
  }
  double seconds = duration<double>(steady_clock::now() - start).count();
  long rss = ResidentKiB(server.Pid());

  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::sort(latency_us.begin(), latency_us.end());
  auto pct = [&](double p) {
    return latency_us.empty() ? 0.0 : latency_us[static_cast<size_t>(p * (latency_us.size() - 1))];
  };
  std::printf("requests          %ld (answered %ld, lost %ld)\n", total, answered, lost);
  std::printf("answered/s        %.0f\n", answered / seconds);
  std::printf("latency p50/p90/p99/max  %.0f / %.0f / %.0f / %.0f us\n", pct(0.5), pct(0.9),
              pct(0.99), pct(1.0));
  std::printf("resident memory   %ld KiB after the flood\n", rss);
  server.Signal(SIGTERM);
  server.Wait(5s);
  return 0;
}
