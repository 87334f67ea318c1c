// The computer name for the answers, asked of the system at most once a second: asking
// costs a system call, and a flood would ask for every request. A new name is in the
// answers within a second of the change.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class TRecentComputerName {
 public:
  using TClock = std::chrono::steady_clock;
  static constexpr auto kFreshFor = std::chrono::seconds(1);

  // AAsk reads the name anew (the system information's computer name).
  explicit TRecentComputerName(std::function<std::string()> AAsk) : ask_(std::move(AAsk)) {}

  // Not for several threads at once: the thread that answers is its one user.
  const std::string& Get(TClock::time_point ANow = TClock::now()) {
    if (!asked_ || ANow - *asked_ >= kFreshFor) {
      name_ = ask_();
      asked_ = ANow;
    }
    return name_;
  }

 private:
  std::function<std::string()> ask_;
  std::string name_;
  std::optional<TClock::time_point> asked_;
};
