#include "framework/RemoteWindows.h"

// First cut: windows are found within the process only.
void PublishWindow(HWND) {}
void UnpublishWindow(HWND) {}
HWND FindPublishedWindow(HWND, const char*, const char*) {
  return nullptr;
}
