// Text lines written to a file descriptor (standard output) by a thread of its own, so
// that whoever adds a line never waits for the reader. The queue is bounded: while it is
// full new lines are dropped and counted, and one line telling how many were dropped
// follows once the reader has caught up. A reader that has gone ends nothing: SIGPIPE is
// ignored once a writer exists, and a failed write only loses lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

class TLineWriter {
 public:
  // How a line is written (runs on the writer's thread); without one, as it is.
  using TFormat = std::function<std::string(std::string_view line)>;

  static constexpr size_t kDefaultQueueBytes = 1 << 20;

  explicit TLineWriter(int fd, TFormat format = nullptr,
                       size_t max_queued_bytes = kDefaultQueueBytes);
  // Writes what is queued while the reader keeps up, for at most kDrainTime, then ends.
  ~TLineWriter();
  TLineWriter(const TLineWriter&) = delete;
  TLineWriter& operator=(const TLineWriter&) = delete;

  // Queues the line (a line end is added); drops it when the queue is full.
  void Add(std::string_view line);
  // Lines dropped so far.
  uint64_t Dropped() const;

  // The line that reports `count` dropped lines.
  static std::string DroppedText(uint64_t count);

  static constexpr int kDrainTimeMs = 300;

 private:
  struct State;
  static void Run(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
  std::thread thread_;
};
