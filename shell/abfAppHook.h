// Subclassing of the application window: the component's handler sees each of the
// window's messages first and then passes it on to the procedure it replaced. Hooks
// chain: the last installed runs first, and they come off in reverse order.
#pragma once

#include "framework/Messages.h"
#include "framework/WinUser.h"

class TabfApplicationHook {
 public:
  TabfApplicationHook() = default;
  TabfApplicationHook(const TabfApplicationHook&) = delete;
  TabfApplicationHook& operator=(const TabfApplicationHook&) = delete;
  ~TabfApplicationHook() { Unhook(); }

  // Installs Handler on the application window hWnd.
  void Hook(HWND hWnd, TWndMethod Handler);
  // Puts the saved procedure back, whatever is installed now, and frees the instance.
  void Unhook();
  bool Hooked() const { return saved_proc_ != nullptr; }

  // Runs the saved procedure for the message; its result becomes the message's.
  void CallSaved(TMessage& Message) const;

 private:
  HWND window_ = nullptr;
  WNDPROC saved_proc_ = nullptr;
  WNDPROC instance_ = nullptr;
};
