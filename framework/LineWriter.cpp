#include "framework/LineWriter.h"

#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

// What a queued line costs beyond its bytes, so a flood of empty lines is bounded too.
constexpr size_t kLineOverhead = 48;
// A write of at most PIPE_BUF bytes to a pipe that polls writable does not block, so
// the writer keeps noticing the end of the program while its reader is stalled.
constexpr size_t kChunk = PIPE_BUF;
constexpr int kPollMs = 100;
// After a write the writer lets lines gather this long, so a flood of lines costs a few
// writes (and wake-ups of the reader) per second, not one per line.
constexpr auto kGather = std::chrono::milliseconds(10);

}  // namespace

struct TLineWriter::State {
  int fd;
  TFormat format;
  size_t max_bytes;

  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable finished;
  std::deque<std::string> queue;
  size_t queued_bytes = 0;
  uint64_t dropped_pending = 0;  // dropped since the last report of drops
  uint64_t dropped_total = 0;
  // What the writer waits for: lines after a quiet spell (every line wakes it), or the
  // end of a gathering pause (only a queue filling up wakes it early).
  enum { kBusy, kIdle, kGathering } waiting = kBusy;
  bool done = false;

  std::atomic<bool> stopping{false};
  std::atomic<Clock::rep> deadline{0};
  bool broken = false;  // the reader has gone: lines are taken and forgotten

  bool PastDeadline() const {
    return stopping.load() && Clock::now().time_since_epoch().count() >= deadline.load();
  }

  // Queues the report of drops, under the lock.
  void QueueDropReport() {
    std::string text = DroppedText(dropped_pending);
    queued_bytes += text.size() + kLineOverhead;
    queue.push_back(std::move(text));
    dropped_pending = 0;
  }

  // Writes all of out; false when the reader has gone or the writer has to end first.
  bool WriteAll(const std::string& out) {
    size_t off = 0;
    while (off < out.size()) {
      pollfd p{fd, POLLOUT, 0};
      const int ready = poll(&p, 1, kPollMs);
      if (ready < 0 && errno != EINTR) return false;
      if (ready <= 0) {
        if (PastDeadline()) return false;
        continue;
      }
      const size_t n = std::min(out.size() - off, kChunk);
      const ssize_t w = write(fd, out.data() + off, n);
      if (w > 0) {
        off += static_cast<size_t>(w);
      } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
        broken = true;
        return false;
      }
    }
    return true;
  }
};

TLineWriter::TLineWriter(int fd, TFormat format, size_t max_queued_bytes)
    : state_(std::make_shared<State>()) {
  // Writing to a reader that has gone must fail the write, not end the program.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
  state_->fd = fd;
  state_->format = std::move(format);
  state_->max_bytes = max_queued_bytes;
  thread_ = std::thread(&TLineWriter::Run, state_);
}

TLineWriter::~TLineWriter() {
  State& s = *state_;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kDrainTimeMs);
  s.deadline.store(deadline.time_since_epoch().count());
  {
    std::lock_guard lock(s.mutex);
    s.stopping.store(true);
  }
  s.wake.notify_all();
  bool done;
  {
    std::unique_lock lock(s.mutex);
    done = s.finished.wait_until(lock, deadline + std::chrono::milliseconds(2 * kPollMs),
                                 [&] { return s.done; });
  }
  // A write that blocks although the descriptor polled writable (an odd kind of file)
  // must not hold the program's end: the thread keeps the state it needs.
  if (done)
    thread_.join();
  else
    thread_.detach();
}

void TLineWriter::Add(std::string_view line) {
  State& s = *state_;
  bool wake = false;
  {
    std::lock_guard lock(s.mutex);
    const size_t cost = line.size() + kLineOverhead;
    const size_t report = s.dropped_pending ? 2 * kLineOverhead : 0;
    if (s.queued_bytes + cost + report > s.max_bytes) {
      ++s.dropped_pending;
      ++s.dropped_total;
      return;
    }
    if (s.dropped_pending) s.QueueDropReport();
    s.queue.emplace_back(line);
    s.queued_bytes += cost;
    wake = s.waiting == State::kIdle ||
           (s.waiting == State::kGathering && s.queued_bytes >= s.max_bytes / 4);
    if (wake) s.waiting = State::kBusy;
  }
  if (wake) s.wake.notify_one();
}

uint64_t TLineWriter::Dropped() const {
  std::lock_guard lock(state_->mutex);
  return state_->dropped_total;
}

std::string TLineWriter::DroppedText(uint64_t count) {
  return "(" + std::to_string(count) + (count == 1 ? " line" : " lines") +
         " dropped: the reader of this output fell behind)";
}

void TLineWriter::Run(std::shared_ptr<State> state) {
  State& s = *state;
  std::deque<std::string> batch;
  std::string out;
  bool wrote = false;
  std::unique_lock lock(s.mutex);
  for (;;) {
    // The reader has caught up: the drops are reported even when no line follows.
    if (s.queue.empty() && s.dropped_pending && !s.broken) s.QueueDropReport();
    if (wrote && !s.stopping.load()) {
      wrote = false;
      s.waiting = State::kGathering;
      s.wake.wait_for(lock, kGather,
                      [&] { return s.waiting == State::kBusy || s.stopping.load(); });
      s.waiting = State::kBusy;
      continue;
    }
    if (s.queue.empty()) {
      if (s.stopping.load()) break;
      s.waiting = State::kIdle;
      s.wake.wait(lock, [&] { return s.waiting == State::kBusy || s.stopping.load(); });
      s.waiting = State::kBusy;
      continue;
    }
    batch.swap(s.queue);
    s.queued_bytes = 0;
    const bool broken = s.broken;
    lock.unlock();
    out.clear();
    if (!broken) {
      for (const std::string& line : batch) {
        try {
          out += s.format ? s.format(line) : line;
          out += '\n';
        } catch (...) {
          // a line that cannot be formatted is lost, not the writer
        }
      }
    }
    batch.clear();
    const bool written = broken || s.WriteAll(out);
    wrote = !broken;
    lock.lock();
    if (!written && s.PastDeadline()) break;
  }
  s.done = true;
  lock.unlock();
  s.finished.notify_all();
}
