// A notification area for tests: it records every call with a copy of the record as
// the caller gave it and answers as the shell does (an add is refused for an icon that
// is present, a change or removal for one that is not; everything while no area runs).
#pragma once

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/ShellApi.h"

class TRecordingNotificationArea : public TNotificationArea {
 public:
  struct Call {
    DWORD message;
    NOTIFYICONDATAA data;
    BOOL result;

    std::string Tip() const { return Text(data.szTip, sizeof data.szTip); }
    std::string Info() const { return Text(data.szInfo, sizeof data.szInfo); }
    std::string InfoTitle() const { return Text(data.szInfoTitle, sizeof data.szInfoTitle); }
  };

  BOOL Notify(DWORD dwMessage, const NOTIFYICONDATAA& Data) override {
    const auto key = std::make_pair(Data.hWnd, Data.uID);
    BOOL result = FALSE;
    if (available_) {
      if (dwMessage == NIM_ADD)
        result = icons_.insert(key).second;
      else if (dwMessage == NIM_MODIFY)
        result = icons_.count(key) != 0;
      else if (dwMessage == NIM_DELETE)
        result = icons_.erase(key) != 0;
    }
    calls.push_back({dwMessage, Data, result});
    return result;
  }

  bool Present(HWND hWnd, UINT uID) const { return icons_.count({hWnd, uID}) != 0; }
  // The area goes away (its icons with it) or comes back empty.
  void SetAvailable(bool value) {
    available_ = value;
    icons_.clear();
  }

  std::vector<Call> calls;

 private:
  static std::string Text(const CHAR* field, size_t size) {
    return std::string(field, strnlen(field, size));
  }

  bool available_ = true;
  std::set<std::pair<HWND, UINT>> icons_;
};

// Puts a recording area in place for its lifetime, then the one it replaced back.
class TScopedNotificationArea {
 public:
  TScopedNotificationArea() {
    auto area = std::make_unique<TRecordingNotificationArea>();
    area_ = area.get();
    previous_ = SetNotificationArea(std::move(area));
  }
  ~TScopedNotificationArea() { SetNotificationArea(std::move(previous_)); }
  TScopedNotificationArea(const TScopedNotificationArea&) = delete;
  TScopedNotificationArea& operator=(const TScopedNotificationArea&) = delete;

  TRecordingNotificationArea& operator*() const { return *area_; }
  TRecordingNotificationArea* operator->() const { return area_; }

 private:
  TRecordingNotificationArea* area_;
  std::unique_ptr<TNotificationArea> previous_;
};
