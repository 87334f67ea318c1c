#include "app/ServiceLog.h"

#include <algorithm>

#include "framework/StdCtrls.h"
#include "platform/CodePage.h"

std::string RequestLogLine(std::string_view peer, std::string_view computer_name,
                           std::string_view request) {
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

void TMemoLogSink::Write(const std::string& line) {
  memo_->Lines().Add(line);
}

TStdoutLogSink::TStdoutLogSink(int fd)
    : writer_(fd, [](std::string_view line) { return AnsiToUtf8(TMemo::DisplayText(line)); }) {}
