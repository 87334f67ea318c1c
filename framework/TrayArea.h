// The desktop's notification area on Qt's system tray: the default area behind
// Shell_NotifyIconA. Framework-internal; its pieces of logic are open for tests.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ShellApi.h"

// One tray icon per (hWnd, uID). Everything is refused without a widget application or
// without a tray host. From its first call on it watches for a tray host that appears
// (the panel restarts, or none was there) and then broadcasts the shell's restart
// message "TaskbarCreated" to the process's windows.
std::unique_ptr<TNotificationArea> CreateDesktopNotificationArea();

// What the shell reads of a record: the fields that cbSize covers (the basic record
// has a 64-byte tip and no balloon) and uFlags names. Texts stop at the first zero
// and leave room for one.
struct TNotifyFields {
  struct Balloon {
    std::string text;
    std::string title;
    UINT timeout = 0;
    DWORD flags = 0;
  };
  std::optional<UINT> callback_message;
  std::optional<HICON> icon;
  std::optional<std::string> tip;
  std::optional<Balloon> balloon;
};
TNotifyFields ReadNotifyRecord(const NOTIFYICONDATAA& Data);

// Turns the activations that Qt reports for a tray icon into the callback codes of the
// platform, in its order. Tray hosts report a double click as a second click, as a
// click and a double click, or both; a second left click within the double-click
// interval is the double click (LBUTTONDBLCLK, LBUTTONUP), reported once.
class TTrayClickTranslator {
 public:
  // Reason is a QSystemTrayIcon::ActivationReason; Now counts milliseconds.
  std::vector<LPARAM> Activated(int Reason, long long Now, int DoubleClickInterval);

 private:
  std::optional<long long> click_;         // a click that may still become a double click
  std::optional<long long> double_click_;  // a double click made of two clicks
};

// Tells when a tray host appears: true on a change from none to one.
class TTrayHostWatch {
 public:
  explicit TTrayHostWatch(bool Available) : available_(Available) {}
  bool Appeared(bool Available);

 private:
  bool available_;
};
