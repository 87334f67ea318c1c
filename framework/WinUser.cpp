/*
 * Keeps the process's windows in one table and gives the platform's window calls their meaning
 * over it. A handle is a number from a counter, and a WNDPROC is the address of a ProcInstance
 * that CallWindowProcA looks up rather than calls; SendMessageA runs the procedure at once, while
 * PostMessageA queues it on the Qt application's thread. Visibility and focus go to a window's
 * TWindowPeer, timers are QTimers kept per window and counted against kTimerLimit, and
 * DestroyWindow takes a window out of the table before stopping its timers, unpublishing it and
 * freeing a procedure it owns.
 */
#include "framework/WinUser.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "framework/RemoteWindows.h"
#include "framework/SysUtils.h"
#include "platform/Kernel32.h"

namespace {

// Its heap address serves as the WNDPROC value; it is only a key in the procs table and is never
// called directly.
struct ProcInstance {
  TWndFunction function;
};

struct Window {
  std::string class_name;
  std::string title;
  WNDPROC proc = nullptr;
  std::unique_ptr<TWindowPeer> peer;
  std::map<UINT_PTR, std::unique_ptr<QTimer>> timers;
  // Set for a hidden message window (AllocateHWnd), whose procedure the framework made;
  // FindWindowExA does not find such a window.
  WNDPROC owned_proc = nullptr;
};

// The process's windows and procedure addresses. Handles are never reused, so a late
// message to a destroyed window finds nothing.
struct WindowTable {
  std::map<HWND, std::unique_ptr<Window>> windows;
  std::map<WNDPROC, std::unique_ptr<ProcInstance>> procs;
  // Each new handle adds 4 to this value first, so the first window gets 0x10004.
  std::uintptr_t next_handle = 0x10000;
  // Timers of all windows together, checked against kTimerLimit when SetTimer adds one.
  size_t timer_count = 0;
};

WindowTable& Table() {
  // Built on first use and shared by every window call in the process.
  static WindowTable table;
  return table;
}

Window* Find(HWND h) {
  auto& windows = Table().windows;
  auto it = windows.find(h);
  return it == windows.end() ? nullptr : it->second.get();
}

HWND NewHandle() {
  return reinterpret_cast<HWND>(Table().next_handle += 4);
}

// The text, cut to fit with its zero; returns the length copied.
int CopyTruncated(const std::string& text, LPSTR buffer, int size) {
  // A size of zero or less writes nothing; "Button" into 4 bytes gives "But" and returns 3.
  if (size <= 0) return 0;
  const size_t length = std::min(text.size(), static_cast<size_t>(size - 1));
  std::copy_n(text.begin(), length, buffer);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

void KillTimers(Window& w) {
  // Each timer is released and freed later, as in KillTimer, since the window may be destroyed
  // from inside one of its own ticks.
  Table().timer_count -= w.timers.size();
  for (auto& [id, timer] : w.timers) {
    QTimer* t = timer.release();
    t->stop();
    t->deleteLater();
  }
  w.timers.clear();
}

}  // namespace

WNDPROC MakeProcInstance(TWndFunction Function) {
  auto instance = std::make_unique<ProcInstance>(ProcInstance{std::move(Function)});
  // The entry, and with it the address, stays until FreeObjectInstance erases it.
  auto address = reinterpret_cast<WNDPROC>(instance.get());
  Table().procs.emplace(address, std::move(instance));
  return address;
}

WNDPROC MakeObjectInstance(TWndMethod Method) {
  return MakeProcInstance(
      [Method = std::move(Method)](HWND, UINT msg, WPARAM wparam, LPARAM lparam) {
        TMessage message{msg, wparam, lparam, 0};
        Method(message);
        return message.Result;
      });
}

WNDPROC DefWindowProcInstance() {
  // Made once, so all callers share one address for DefWindowProcA.
  static WNDPROC instance = MakeProcInstance(DefWindowProcA);
  return instance;
}

void FreeObjectInstance(WNDPROC Instance) {
  // Erasing an unknown address does nothing; a later CallWindowProcA with a freed address returns
  // 0.
  Table().procs.erase(Instance);
}

HWND CreateFrameworkWindow(const std::string& ClassName, const std::string& Title, WNDPROC Proc,
                           std::unique_ptr<TWindowPeer> Peer) {
  auto window = std::make_unique<Window>();
  window->class_name = ClassName;
  window->title = Title;
  window->proc = Proc;
  window->peer = std::move(Peer);
  // Proc is stored as given; one not in the procs table makes SendMessageA return 0.
  HWND handle = NewHandle();
  Table().windows.emplace(handle, std::move(window));
  return handle;
}

void SetWindowTitle(HWND hWnd, const std::string& Title) {
  if (Window* w = Find(hWnd)) w->title = Title;
}

HWND AllocateHWnd(TWndMethod Method) {
  WNDPROC proc = MakeObjectInstance(std::move(Method));
  HWND handle = CreateFrameworkWindow("TPUtilWindow", "", proc);
  // Hides the window from FindWindowExA and ties the procedure's lifetime to the window.
  Find(handle)->owned_proc = proc;
  return handle;
}

void DeallocateHWnd(HWND hWnd) {
  DestroyWindow(hWnd);
}

BOOL DestroyWindow(HWND hWnd) {
  auto& windows = Table().windows;
  auto it = windows.find(hWnd);
  if (it == windows.end()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Out of the table first: what the destruction sets off can no longer reach it.
  std::unique_ptr<Window> window = std::move(it->second);
  windows.erase(it);
  KillTimers(*window);
  UnpublishWindow(hWnd);
  // Only a procedure made by AllocateHWnd is freed; procedures set through SetWindowLongA stay in
  // the table.
  if (window->owned_proc) FreeObjectInstance(window->owned_proc);
  return TRUE;
}

BOOL IsWindow(HWND hWnd) {
  return Find(hWnd) != nullptr;
}

BOOL IsWindowVisible(HWND hWnd) {
  Window* w = Find(hWnd);
  return w && w->peer && w->peer->IsVisible();
}

BOOL IsIconic(HWND hWnd) {
  Window* w = Find(hWnd);
  return w && w->peer && w->peer->IsIconic();
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  Window* w = Find(hWnd);
  if (!w || !w->peer) return FALSE;
  bool was_visible = w->peer->IsVisible();
  w->peer->Show(nCmdShow);
  // Returns whether the window was visible before, not whether the call worked.
  return was_visible;
}

BOOL OpenIcon(HWND hWnd) {
  Window* w = Find(hWnd);
  if (!w || !w->peer) return FALSE;
  w->peer->Show(SW_RESTORE);
  return TRUE;
}

BOOL SetForegroundWindow(HWND hWnd) {
  Window* w = Find(hWnd);
  if (!w || !w->peer) return FALSE;
  w->peer->BringToFront();
  return TRUE;
}

LRESULT CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto& procs = Table().procs;
  auto it = procs.find(lpPrevWndFunc);
  // An address not made by MakeProcInstance, or already freed, gives 0 without calling anything.
  if (it == procs.end()) return 0;
  // A copy: the procedure may free its own instance while it runs.
  TWndFunction function = it->second->function;
  return function(hWnd, Msg, wParam, lParam);
}

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Runs at once on the caller's thread through the window's current procedure, which
  // SetWindowLongA may have replaced.
  return CallWindowProcA(w->proc, hWnd, Msg, wParam, lParam);
}

BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!Find(hWnd) || !app) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Queued on the application object, so delivery happens in its event loop; the window is looked
  // up again then, and a message for a window destroyed meanwhile is dropped.
  QMetaObject::invokeMethod(
      app,
      [=] {
        if (Find(hWnd)) SendMessageA(hWnd, Msg, wParam, lParam);
      },
      Qt::QueuedConnection);
  return TRUE;
}

LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // Lets the session end; every other message gives 0.
  return Msg == WM_QUERYENDSESSION ? 1 : 0;
}

LONG_PTR GetWindowLongA(HWND hWnd, int nIndex) {
  Window* w = Find(hWnd);
  // Only GWL_WNDPROC is kept; another index on a known window sets ERROR_INVALID_PARAMETER, an
  // unknown window ERROR_INVALID_WINDOW_HANDLE.
  if (!w || nIndex != GWL_WNDPROC) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return reinterpret_cast<LONG_PTR>(w->proc);
}

LONG_PTR SetWindowLongA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  Window* w = Find(hWnd);
  if (!w || nIndex != GWL_WNDPROC) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Returns the previous procedure, which the caller can chain to through CallWindowProcA.
  return reinterpret_cast<LONG_PTR>(std::exchange(w->proc, reinterpret_cast<WNDPROC>(dwNewLong)));
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, void* lpTimerFunc) {
  Window* w = Find(hWnd);
  if (!w || !QCoreApplication::instance()) return 0;
  auto& table = Table();
  // Calling again with a known id restarts that timer with the new period and does not count it
  // twice; only new ids are checked against kTimerLimit.
  auto it = w->timers.find(nIDEvent);
  if (it == w->timers.end()) {
    if (table.timer_count >= kTimerLimit) return 0;
    it = w->timers.emplace(nIDEvent, std::make_unique<QTimer>()).first;
    ++table.timer_count;
    // Each tick is sent as WM_TIMER with the id in wParam, and only while the window still exists.
    QObject::connect(it->second.get(), &QTimer::timeout, [hWnd, nIDEvent] {
      if (Find(hWnd)) SendMessageA(hWnd, WM_TIMER, nIDEvent, 0);
    });
  }
  // The platform raises too short a period to its minimum.
  it->second->start(static_cast<int>(std::max<UINT>(uElapse, 10)));
  // An id of 0 is stored under 0, yet 1 is returned.
  return nIDEvent == 0 ? 1 : nIDEvent;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  Window* w = Find(hWnd);
  if (!w) return FALSE;
  auto it = w->timers.find(uIDEvent);
  if (it == w->timers.end()) return FALSE;
  // The timer may be the one whose tick is running: let Qt free it afterwards.
  QTimer* timer = it->second.release();
  timer->stop();
  timer->deleteLater();
  w->timers.erase(it);
  --Table().timer_count;
  return TRUE;
}

UINT RegisterWindowMessageA(LPCSTR lpString) {
  // A null or empty name gives 0.
  if (!lpString || !*lpString) return 0;
  static std::mutex lock;
  static std::map<std::string, UINT> registered;
  std::lock_guard guard(lock);
  // Names match without case; a new name gets 0xC000 plus the count already registered, so the
  // first is 0xC000 and the next 0xC001, and a repeated name returns its first value. The mutex
  // guards the static map across threads.
  auto [it, added] =
      registered.emplace(UpperCase(lpString), static_cast<UINT>(0xC000 + registered.size()));
  return it->second;
}

void BroadcastWindowMessage(UINT Msg, WPARAM wParam, LPARAM lParam) {
  // Every window: the hidden message windows are top-level on the platform too.
  std::vector<HWND> targets;
  for (auto& [handle, window] : Table().windows) targets.push_back(handle);
  for (HWND h : targets)
    if (Find(h)) SendMessageA(h, Msg, wParam, lParam);
}

HWND FindWindowExA(HWND hwndParent, HWND hwndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow) {
  // Only top-level windows exist here, so any parent finds nothing.
  if (hwndParent) return nullptr;
  // Class names match without case, titles exactly; a null argument matches anything.
  auto matches = [&](const std::string& cls, const std::string& title) {
    return (!lpszClass || UpperCase(cls) == UpperCase(lpszClass)) &&
           (!lpszWindow || title == lpszWindow);
  };
  // Windows that stand for another process's come from the published list alone, so
  // that one whose process has gone is never found.
  if (!hwndChildAfter || !IsRemoteWindow(hwndChildAfter)) {
    auto& windows = Table().windows;
    // The search resumes after hwndChildAfter in handle order, which is creation order since
    // handles only grow.
    auto it = hwndChildAfter ? windows.upper_bound(hwndChildAfter) : windows.begin();
    for (; it != windows.end(); ++it)
      if (!it->second->owned_proc && !IsRemoteWindow(it->first) &&
          matches(it->second->class_name, it->second->title))
        return it->first;
  }
  // The windows of other processes come after the process's own.
  return FindPublishedWindow(hwndChildAfter, lpszClass, lpszWindow);
}

int GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount) {
  Window* w = Find(hWnd);
  return w ? CopyTruncated(w->class_name, lpClassName, nMaxCount) : 0;
}

int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
  Window* w = Find(hWnd);
  return w ? CopyTruncated(w->title, lpString, nMaxCount) : 0;
}

BOOL GetCursorPos(LPPOINT lpPoint) {
  if (!lpPoint) return FALSE;
  // Without a GUI application the position reads as (0, 0) and the call still succeeds.
  QPoint p =
      qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QCursor::pos() : QPoint(0, 0);
  lpPoint->x = p.x();
  lpPoint->y = p.y();
  return TRUE;
}

SHORT GetKeyState(int nVirtKey) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0;
  Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
  Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
  bool down = false;
  switch (nVirtKey) {
    case VK_SHIFT:
      down = mods & Qt::ShiftModifier;
      break;
    case VK_CONTROL:
      down = mods & Qt::ControlModifier;
      break;
    case VK_MENU:
      down = mods & Qt::AltModifier;
      break;
    case VK_LBUTTON:
      down = buttons & Qt::LeftButton;
      break;
    case VK_RBUTTON:
      down = buttons & Qt::RightButton;
      break;
    case VK_MBUTTON:
      down = buttons & Qt::MiddleButton;
      break;
  }
  // Only the high bit, meaning down, is ever set; keys other than Shift, Ctrl, Alt and the three
  // mouse buttons read as up.
  return down ? static_cast<SHORT>(0x8000) : 0;
}
