/*
 * Builds request lines and passes each line to the attached sinks, each write caught so that one
 * failing sink affects neither the others nor the caller. The log-list sink appends at once on the
 * main thread; other threads queue lines in shared state and post one flush to the main thread,
 * which a destroyed sink turns into nothing through the weak pointer and the cleared memo.
 */
#include "app/ServiceLog.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

#include "framework/Threads.h"

#include "framework/StdCtrls.h"
#include "platform/CodePage.h"

std::string RequestLogLine(std::string_view peer, std::string_view computer_name,
                           std::string_view request) {
  // A 300-byte request keeps 256 bytes plus "... [300 bytes]"; one of exactly 256 is not cut.
  const bool cut = request.size() > kLoggedRequestBytes;
  std::string line;
  line.reserve(peer.size() + computer_name.size() + std::min(request.size(), kLoggedRequestBytes) +
               32);
  line.append(peer).append(" (").append(computer_name).append(") - ");
  line.append(request.substr(0, kLoggedRequestBytes));
  if (cut) line.append("... [").append(std::to_string(request.size())).append(" bytes]");
  return line;
}

void TServiceLog::Attach(std::unique_ptr<TLogSink> sink) {
  sinks_.push_back(std::move(sink));
}

void TServiceLog::AttachFailureSink(std::unique_ptr<TLogSink> sink) {
  failure_sinks_.push_back(std::move(sink));
}

void TServiceLog::Add(const std::string& line) noexcept {
  WriteTo(sinks_, line);
}

void TServiceLog::Failure(const std::string& line) noexcept {
  WriteTo(sinks_, line);
  WriteTo(failure_sinks_, line);
}

void TServiceLog::WriteTo(const std::vector<std::unique_ptr<TLogSink>>& sinks,
                          const std::string& line) noexcept {
  for (const auto& sink : sinks) {
    try {
      sink->Write(line);
    } catch (...) {
      // the line is lost to this sink only
    }
  }
}

struct TMemoLogSink::TState {
  TState(TMemo* m, size_t k) : memo(m), keep(k) {}
  std::mutex mutex;
  TMemo* memo;  // null once the sink is gone
  size_t keep;
  std::deque<std::string> pending;
  bool flush_queued = false;
};

TMemoLogSink::TMemoLogSink(TMemo* memo)
    : state_(std::make_shared<TState>(memo, memo->MaxLines())) {}

// Under the mutex, so a flush that already holds the state appends nothing once the sink is gone.
TMemoLogSink::~TMemoLogSink() {
  std::lock_guard lock(state_->mutex);
  state_->memo = nullptr;
}

void TMemoLogSink::Write(const std::string& line) {
  if (IsMainThread()) {
    // Lines written earlier on other threads go first.
    Flush(state_);
    state_->memo->Lines().Add(line);
    return;
  }
  bool queue = false;
  {
    std::lock_guard lock(state_->mutex);
    state_->pending.push_back(line);
    if (state_->keep && state_->pending.size() > state_->keep) state_->pending.pop_front();
    // Only the first line since the last flush posts a task; later ones join its batch while
    // flush_queued stays true.
    queue = !std::exchange(state_->flush_queued, true);
  }
  if (queue)
    Queue([weak = std::weak_ptr<TState>(state_)] {
      if (auto state = weak.lock()) Flush(state);
    });
}

void TMemoLogSink::Flush(const std::shared_ptr<TState>& state) {
  std::deque<std::string> lines;
  TMemo* memo;
  {
    std::lock_guard lock(state->mutex);
    // Swapped under the lock and appended outside it, so writers on other threads are not held
    // while the list grows; a line arriving after this posts a new flush.
    lines.swap(state->pending);
    state->flush_queued = false;
    memo = state->memo;
  }
  if (!memo) return;
  for (const std::string& line : lines) memo->Lines().Add(line);
}

TDescriptorLogSink::TDescriptorLogSink(int fd)
    : writer_(fd, [](std::string_view line) { return AnsiToUtf8(TMemo::DisplayText(line)); }) {}
