#include "framework/ShellApi.h"

#include <utility>

#include "framework/TrayArea.h"

namespace {

// Null until the first call makes the desktop's area.
std::unique_ptr<TNotificationArea>& Installed() {
  static std::unique_ptr<TNotificationArea> area;
  return area;
}

}  // namespace

BOOL Shell_NotifyIconA(DWORD dwMessage, PNOTIFYICONDATAA lpData) {
  // What no version of the shell takes, whichever area stands behind it.
  if (!lpData || lpData->cbSize < NOTIFYICONDATAA_V1_SIZE || dwMessage > NIM_DELETE) return FALSE;
  auto& area = Installed();
  if (!area) area = CreateDesktopNotificationArea();
  return area->Notify(dwMessage, *lpData);
}

std::unique_ptr<TNotificationArea> SetNotificationArea(std::unique_ptr<TNotificationArea> Area) {
  return std::exchange(Installed(), std::move(Area));
}
