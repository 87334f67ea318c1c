/*
 * Swaps a window's procedure for an instance built from a handler method, keeping the replaced
 * procedure so CallSaved can pass messages on and Unhook can put it back.
 */
#include "shell/abfAppHook.h"

void TabfApplicationHook::Hook(HWND hWnd, TWndMethod Handler) {
  // Unhooking first keeps a second Hook from overwriting the first saved procedure and leaking its
  // instance.
  Unhook();
  window_ = hWnd;
  saved_proc_ = reinterpret_cast<WNDPROC>(GetWindowLongA(hWnd, GWL_WNDPROC));
  instance_ = MakeObjectInstance(std::move(Handler));
  SetWindowLongA(hWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(instance_));
}

void TabfApplicationHook::Unhook() {
  if (saved_proc_) SetWindowLongA(window_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(saved_proc_));
  if (instance_) FreeObjectInstance(instance_);
  saved_proc_ = nullptr;
  instance_ = nullptr;
  window_ = nullptr;
}

void TabfApplicationHook::CallSaved(TMessage& Message) const {
  Message.Result =
      CallWindowProcA(saved_proc_, window_, Message.Msg, Message.WParam, Message.LParam);
}
