// The window-manager calls of the platform, answered by the window framework on the
// main thread's event loop: windows with window procedures (message windows of
// components, the application window, the windows of forms), sent and posted
// messages, timers, subclassing, the cursor, the keyboard state and the foreground.
//
// A window is a handle into the process's window table. Its procedure is a "procedure
// address" (WNDPROC): a callable registered in the table, so that a window can be
// subclassed by installing another procedure and the replaced one called on.
// Every call belongs to the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/Messages.h"
#include "platform/WinTypes.h"

struct WNDPROC__;
using WNDPROC = WNDPROC__*;

// A procedure that takes the message record (the framework's method form).
using TWndMethod = std::function<void(TMessage& Message)>;
// A procedure in the platform's form.
using TWndFunction = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Makes a procedure address that calls Method; valid until FreeObjectInstance.
WNDPROC MakeObjectInstance(TWndMethod Method);
void FreeObjectInstance(WNDPROC Instance);
// The same for a procedure in the platform's form.
WNDPROC MakeProcInstance(TWndFunction Function);
// One procedure address, for the process's lifetime, that answers DefWindowProcA.
WNDPROC DefWindowProcInstance();

// What a window stands for beyond its procedure: the framework's forms and the
// application object give their windows one, so that showing, hiding, iconic state
// and the foreground act on what the user sees. A message window has none.
class TWindowPeer {
 public:
  virtual ~TWindowPeer() = default;
  virtual bool IsVisible() const = 0;
  virtual bool IsIconic() const = 0;
  // Acts on one of the SW_ commands.
  virtual void Show(int nCmdShow) = 0;
  virtual void BringToFront() = 0;
};

// Creates a window of the given class and title whose procedure is Proc (a procedure
// address from MakeObjectInstance/MakeProcInstance, owned by the caller). Peer may be
// null (a hidden message window).
HWND CreateFrameworkWindow(const std::string& ClassName, const std::string& Title, WNDPROC Proc,
                           std::unique_ptr<TWindowPeer> Peer = nullptr);
void SetWindowTitle(HWND hWnd, const std::string& Title);

// A hidden window of the framework whose procedure is Method (the message window of a
// non-visual component). DeallocateHWnd destroys it and its timers.
HWND AllocateHWnd(TWndMethod Method);
void DeallocateHWnd(HWND hWnd);

BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);
BOOL IsWindowVisible(HWND hWnd);
BOOL IsIconic(HWND hWnd);

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;
// Returns whether the window was visible before.
BOOL ShowWindow(HWND hWnd, int nCmdShow);
// Restores a minimised window.
BOOL OpenIcon(HWND hWnd);
BOOL SetForegroundWindow(HWND hWnd);

// Runs the window's procedure now and returns its result.
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Queues the message; the main thread's loop delivers it when the window still exists.
// Fails without an event loop or for a handle that is no window.
BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// The default answer: WM_QUERYENDSESSION 1, everything else 0.
LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// Window fields. GWL_WNDPROC reads and replaces the procedure address; the values are
// pointer-wide here.
inline constexpr int GWL_WNDPROC = -4;
LONG_PTR GetWindowLongA(HWND hWnd, int nIndex);
LONG_PTR SetWindowLongA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);

// A timer of a window: each period the window gets WM_TIMER with the identifier in
// wParam. Setting an existing identifier restarts it. Returns 0 when refused (no
// window, no event loop, or the process's timers are used up).
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, void* lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);
// How many timers one process may run at a time.
inline constexpr size_t kTimerLimit = 10000;

// A message number for the name, the same for every caller of the session
// (0xC000..0xFFFF); 0 for an empty name. Names compare without case.
UINT RegisterWindowMessageA(LPCSTR lpString);
// Sends the message to every window of this process, the hidden message windows too
// (e.g. the shell's restart message).
void BroadcastWindowMessage(UINT Msg, WPARAM wParam, LPARAM lParam);

// Top-level windows by class name and title (either may be null to match any),
// continuing after hwndChildAfter. hwndParent must be null. Windows of other
// processes of the same user that published themselves are found too.
HWND FindWindowExA(HWND hwndParent, HWND hwndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow);
int GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount);
int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);

// The cursor in screen coordinates.
BOOL GetCursorPos(LPPOINT lpPoint);

inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
// High bit set while the key is down.
SHORT GetKeyState(int nVirtKey);
