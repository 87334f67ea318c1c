// Datagrams per second that the UDP server delivers to its read handler over loopback:
// on the main thread (the default hand-over, the listener waiting for each) and on the
// listener thread itself, so the cost of the hand-over shows as the difference.
// Needs the socket library (libkorvantis_ws2_32.so) beside the executable.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "framework/Threads.h"
#include "net/IdUDPServer.h"

namespace {

using namespace std::chrono_literals;

// One server on 127.0.0.1, a plain sender socket, and the main thread's wake-up.
class Rig {
 public:
  explicit Rig(bool threaded) {
    // Like a message posted to an event loop, a wake-up is never lost.
    SetSynchronizeWakeup([this] {
      std::lock_guard lock(mutex_);
      ++wakeups_;
      cv_.notify_all();
    });
    server_ = TComponent::Create<TIdUDPServer>(&owner_);
    server_->SetThreadedEvent(threaded);
    server_->OnUDPRead = [this](TObject*, TStream*, TIdSocketHandle*) {
      std::lock_guard lock(mutex_);
      ++delivered_;
      cv_.notify_all();
    };
    server_->Bindings()->AddBinding()->SetIP("127.0.0.1");
    server_->SetActive(true);
    to_.sin_family = AF_INET;
    to_.sin_port = htons(static_cast<uint16_t>(server_->Bindings()->Items(0)->Port()));
    to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sender_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  }
  ~Rig() {
    close(sender_);
    server_->SetActive(false);
    SetSynchronizeWakeup(nullptr);
  }

  void Send(const std::string& payload) {
    sendto(sender_, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to_),
           sizeof to_);
  }

  // Waits (running main-thread requests) until `count` datagrams in all were delivered.
  bool WaitFor(int64_t count) {
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    std::unique_lock lock(mutex_);
    for (;;) {
      wakeups_ = 0;
      lock.unlock();
      CheckSynchronize();
      lock.lock();
      if (delivered_ >= count) return true;
      if (!cv_.wait_until(lock, deadline, [&] { return wakeups_ > 0 || delivered_ >= count; }))
        return false;
    }
  }

  int64_t Delivered() {
    std::lock_guard lock(mutex_);
    return delivered_;
  }

 private:
  TComponent owner_{nullptr};
  TIdUDPServer* server_ = nullptr;
  std::mutex mutex_;
  std::condition_variable cv_;
  int64_t delivered_ = 0;
  int wakeups_ = 0;
  sockaddr_in to_{};
  int sender_ = -1;
};

// Each iteration sends a burst of range(0) datagrams of range(1) bytes and waits until
// all were delivered; a burst small enough that loopback drops nothing.
void Deliver(benchmark::State& state, bool threaded) {
  std::unique_ptr<Rig> rig;
  try {
    rig = std::make_unique<Rig>(threaded);
  } catch (const Exception& e) {
    state.SkipWithError(e.Message().c_str());
    return;
  }
  const int burst = static_cast<int>(state.range(0));
  const std::string payload(static_cast<size_t>(state.range(1)), 'K');
  int64_t expected = 0;
  for (auto _ : state) {
    for (int i = 0; i < burst; ++i) rig->Send(payload);
    expected += burst;
    if (!rig->WaitFor(expected)) {
      state.SkipWithError("datagrams lost on loopback");
      break;
    }
  }
  state.SetItemsProcessed(rig->Delivered());
  state.SetBytesProcessed(rig->Delivered() * static_cast<int64_t>(payload.size()));
  state.counters["datagrams/s"] =
      benchmark::Counter(static_cast<double>(rig->Delivered()), benchmark::Counter::kIsRate);
}

void BM_DeliverOnMainThread(benchmark::State& state) {
  Deliver(state, false);
}
void BM_DeliverOnListenerThread(benchmark::State& state) {
  Deliver(state, true);
}

// Bursts of 1 show the round trip of one datagram; bursts of 32 the sustained rate.
// 500 bytes is the size of a discovery reply, 8192 the largest datagram delivered.
#define DELIVERY_ARGS \
  ->Args({1, 32})->Args({32, 32})->Args({32, 500})->Args({8, 8192})->UseRealTime()
BENCHMARK(BM_DeliverOnMainThread) DELIVERY_ARGS;
BENCHMARK(BM_DeliverOnListenerThread) DELIVERY_ARGS;

}  // namespace

BENCHMARK_MAIN();
