// The service log: one line per answered request, and the program's few reports, passed
// to every attached sink. The window's log list is one sink; headless, standard output
// is another, written from a thread of its own so that answering never waits on the
// reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/LineWriter.h"

class TMemo;

// A logged request text keeps this many bytes; a longer one is cut there and followed
// by "... [N bytes]" with its full size N, so a line stays short and the log list's
// bounded number of lines is bounded in bytes too.
inline constexpr size_t kLoggedRequestBytes = 256;

// peer + " (" + computer name + ") - " + request text, the text cut as above.
std::string RequestLogLine(std::string_view peer, std::string_view computer_name,
                           std::string_view request);

class TLogSink {
 public:
  virtual ~TLogSink() = default;
  virtual void Write(const std::string& line) = 0;
};

class TServiceLog {
 public:
  TServiceLog() = default;
  TServiceLog(const TServiceLog&) = delete;
  TServiceLog& operator=(const TServiceLog&) = delete;

  void Attach(std::unique_ptr<TLogSink> sink);
  // A sink that gets only the failure lines (headless: standard error).
  void AttachFailureSink(std::unique_ptr<TLogSink> sink);
  // Passes the line to every sink. A sink that fails loses the line, nothing more: a
  // log never stops answering.
  void Add(const std::string& line) noexcept;
  // A line saying what failed: to every sink, and to the failure sinks too.
  void Failure(const std::string& line) noexcept;

 private:
  static void WriteTo(const std::vector<std::unique_ptr<TLogSink>>& sinks,
                      const std::string& line) noexcept;

  std::vector<std::unique_ptr<TLogSink>> sinks_;
  std::vector<std::unique_ptr<TLogSink>> failure_sinks_;
};

// Appends to a log list. Lines written on another thread are collected and appended on
// the main thread, all that came meanwhile in one request; while the main thread is
// busy only as many are kept as the list keeps.
class TMemoLogSink : public TLogSink {
 public:
  explicit TMemoLogSink(TMemo* memo);
  ~TMemoLogSink() override;
  void Write(const std::string& line) override;

 private:
  struct TState;
  static void Flush(const std::shared_ptr<TState>& state);

  std::shared_ptr<TState> state_;
};

// Standard output (or another descriptor), one line per line as the log list shows it
// (control characters as \xNN), in UTF-8.
class TDescriptorLogSink : public TLogSink {
 public:
  explicit TDescriptorLogSink(int fd);
  void Write(const std::string& line) override { writer_.Add(line); }
  uint64_t Dropped() const { return writer_.Dropped(); }

 private:
  TLineWriter writer_;
};
