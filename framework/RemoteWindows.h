// Top-level windows that other processes of the same user can find and act on: what
// finding another copy's application window and bringing it forward need. A published
// window answers requests from other processes on the main thread's event loop.
#pragma once

#include <string>

#include "platform/WinTypes.h"

// Makes the window findable by class name and title from other processes, until it is
// destroyed or unpublished or the process ends. Needs an event loop (a published window
// answers from it). Publishing it again passes on a changed title.
void PublishWindow(HWND hWnd);
void UnpublishWindow(HWND hWnd);

// The next published window of another process after hwndAfter (null: the first one)
// whose class (without case) and title match; null matches any. The handle found is a
// window of this process that stands for the other one: IsWindow, IsIconic, OpenIcon,
// SetForegroundWindow and GetWindowTextA act on the other process's window.
// Such a window goes (IsWindow false) once the event loop sees the other one has gone.
HWND FindPublishedWindow(HWND hwndAfter, const char* lpszClass, const char* lpszWindow);

// Whether the handle is a window that stands for another process's window.
bool IsRemoteWindow(HWND hWnd);
