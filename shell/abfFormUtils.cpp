/*
 * Acts on the application window and the main form together, and finds another process's
 * application window by class and title.
 */
#include "shell/abfFormUtils.h"

#include "framework/Forms.h"
#include "framework/WinUser.h"

void abfShowApplication(TApplication& App) {
  if (IsWindow(App.Handle())) ShowWindow(App.Handle(), SW_SHOWNORMAL);
  if (TForm* form = App.MainForm()) form->SetVisible(true);
}

void abfHideApplication(TApplication& App) {
  if (IsWindow(App.Handle()) && IsWindowVisible(App.Handle())) ShowWindow(App.Handle(), SW_HIDE);
  if (TForm* form = App.MainForm()) form->SetVisible(false);
}

void abfActivatePrevious(TApplication& App) {
  const char* cls = TApplication::kWindowClassName;
  HWND target = nullptr;
  // FindWindowExA walks the top-level windows with this class and title; the first one that is not
  // this application's own window is taken.
  for (HWND h = FindWindowExA(nullptr, nullptr, cls, App.Title().c_str()); h;
       h = FindWindowExA(nullptr, h, cls, App.Title().c_str())) {
    if (h != App.Handle()) {
      target = h;
      break;
    }
  }
  if (!target || !IsWindow(target)) return;
  if (IsIconic(target))
    OpenIcon(target);
  else
    SetForegroundWindow(target);
}
