/*
 * Keeps one icon in the notification area. Each call to Shell_NotifyIconA first refills the record
 * data_ in FillNotifyData from the hint, icon, id and flags_. The tray's callbacks reach the timer
 * base's hidden window, where WndProc hands them to Callback to become mouse, click and balloon
 * events. A hook on the application window catches minimising so the application can be hidden
 * into the tray, and the base timer's ticks step through the image list. ShowIcon and HideIcon
 * keep flags_, in_tray_ and the visibility fields in step, and the shell's restart message adds
 * the icon again.
 */
#include "shell/abfTrayIcon.h"

#include <algorithm>
#include <cstring>

#include "framework/Forms.h"
#include "framework/Icons.h"
#include "framework/ImgList.h"
#include "framework/Menus.h"
#include "shell/abfFormUtils.h"
#include "shell/abfSysUtils.h"

// Registered on first call; the system gives every process the same number for the same string.
UINT WM_TASKBARCREATED() {
  static const UINT message = RegisterWindowMessageA("TaskbarCreated");
  return message;
}

namespace {

// Copies text into a fixed field, cut to limit characters, with a terminating zero.
template <size_t N>
void CopyField(char (&field)[N], const std::string& text, size_t limit) {
  // Example: a 200-character hint with limit 127 into a 128-byte field copies 127 characters and
  // puts the zero at index 127; N - 1 also caps a limit larger than the field.
  size_t n = std::min({text.size(), limit, N - 1});
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

TShiftState KeyboardShift() {
  TShiftState shift = 0;
  // The high bit of GetKeyState marks the key as down at the time of the message.
  if (GetKeyState(VK_SHIFT) & 0x8000) shift |= ssShift;
  if (GetKeyState(VK_MENU) & 0x8000) shift |= ssAlt;
  if (GetKeyState(VK_CONTROL) & 0x8000) shift |= ssCtrl;
  return shift;
}

}  // namespace

TabfTrayIcon::TabfTrayIcon(TComponent* AOwner)
    : TabfCustomTimer(AOwner),
      extended_(abfPlatform().ExtendedTray),
      icon_(std::make_unique<TIcon>()),
      change_link_(std::make_unique<TChangeLink>()) {
  // Any change in the attached image list reloads the current image into the icon.
  change_link_->OnChange = [this](TObject*) { IconFromList(); };
  // The timer base runs its timer only with a handler; the tick itself cycles.
  if (!IsDesigning()) SetOnTimer([](TObject*) {});
  // The cycle timer starts stopped at 200 ms; CycleIcons is the base's Enabled.
  SetCycleIcons(false);
  SetCycleInterval(200);
  if (!IsDesigning()) HookApplication();
  // The restart message's number is known before the shell can send it.
  WM_TASKBARCREATED();
}

// SetVisible(false) takes the icon out of the tray before the hook is undone.
TabfTrayIcon::~TabfTrayIcon() {
  try {
    SetVisible(false);
  } catch (...) {
    // A tray that fails while the program ends has nothing more to say.
  }
  // The hook's handler captures this, so the application window's procedure is restored before the
  // object goes.
  UnhookApplication();
  if (image_list_) image_list_->UnRegisterChanges(change_link_.get());
}

void TabfTrayIcon::HookApplication() {
  if (IsDesigning()) return;
  // The hook needs the application window to exist already; without it minimising is never seen.
  if (TApplication* app = ApplicationOf(this); app && app->Handle())
    hook_.Hook(app->Handle(), [this](TMessage& m) { ApplicationWndProc(m); });
}

void TabfTrayIcon::UnhookApplication() {
  hook_.Unhook();
}

HWND TabfTrayIcon::OwnerWindow() const {
  auto* control = dynamic_cast<TWinControl*>(Owner());
  return control ? control->Handle() : nullptr;
}

bool TabfTrayIcon::OwnerVisible() const {
  auto* control = dynamic_cast<TWinControl*>(Owner());
  return control && control->Visible();
}

void TabfTrayIcon::SetHint(const std::string& value) {
  if (value == hint_) return;
  hint_ = value;
  UpdateIcon();
}

void TabfTrayIcon::SetShowHint(bool value) {
  if (value == show_hint_) return;
  show_hint_ = value;
  UpdateIcon();
}

void TabfTrayIcon::SetIcon(const TIcon& value) {
  icon_->Assign(value);
  UpdateIcon();
}

// The shell knows the icon by window and id, so it is removed under the old id and added again
// under the new one.
void TabfTrayIcon::SetIconID(int value) {
  if (value == icon_id_) return;
  bool was_visible = visible_;
  SetVisible(false);
  icon_id_ = value;
  SetVisible(was_visible);
}

void TabfTrayIcon::SetImageList(TImageList* value) {
  if (value == image_list_) return;
  if (image_list_) image_list_->UnRegisterChanges(change_link_.get());
  image_list_ = value;
  if (image_list_) {
    // FreeNotification makes Notification clear the pointer when the list is destroyed.
    image_list_->FreeNotification(this);
    image_list_->RegisterChanges(change_link_.get());
  }
  IconFromList();
}

void TabfTrayIcon::SetImageIndex(int value) {
  // No range check here; the index goes straight to the list's GetIcon.
  image_index_ = value;
  IconFromList();
}

void TabfTrayIcon::SetPopupMenu(TPopupMenu* value) {
  if (value == popup_menu_) return;
  popup_menu_ = value;
  if (popup_menu_) popup_menu_->FreeNotification(this);
}

void TabfTrayIcon::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  // At design time only the stored value changes; VisibleOnDesigning drives the icon there.
  if (IsDesigning()) return;
  if (value)
    ShowIcon();
  else
    HideIcon();
}

void TabfTrayIcon::SetVisibleOnDesigning(bool value) {
  if (value == visible_on_designing_) return;
  visible_on_designing_ = value;
  if (!IsDesigning()) return;
  if (value)
    ShowIcon();
  else
    HideIcon();
}

void TabfTrayIcon::Notification(TComponent* AComponent, TOperation Operation) {
  TabfCustomTimer::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == popup_menu_) popup_menu_ = nullptr;
  if (AComponent == image_list_) image_list_ = nullptr;
}

void TabfTrayIcon::IconFromList() {
  if (!image_list_) return;
  icon_->Clear();
  image_list_->GetIcon(image_index_, *icon_);
  UpdateIcon();
}

void TabfTrayIcon::FillNotifyData() {
  // The balloon fields keep what the last balloon put there.
  data_.cbSize = extended_ ? NOTIFYICONDATAA_V2_SIZE : NOTIFYICONDATAA_V1_SIZE;
  data_.hWnd = WindowHandle();
  data_.uID = static_cast<UINT>(icon_id_);
  data_.uFlags = flags_;
  data_.uCallbackMessage = WM_TRAYICONCALLBACK;
  data_.hIcon = icon_->Handle();
  std::memset(data_.szTip, 0, sizeof data_.szTip);
  if (show_hint_) CopyField(data_.szTip, hint_, extended_ ? 127 : 63);
}

void TabfTrayIcon::Send(DWORD action, const char* failure) {
  try {
    FillNotifyData();
    BOOL accepted = Shell_NotifyIconA(action, &data_);
    if (action == NIM_ADD && accepted) in_tray_ = true;
    // Cleared whatever the result, so minimising never counts on an icon that was asked to go.
    if (action == NIM_DELETE) in_tray_ = false;
  } catch (...) {
    if (failure) throw EabfTrayIcon(Format(failure, Name()));
    throw;
  }
}

void TabfTrayIcon::InsertToTray() {
  Send(NIM_ADD, "%s.InsertToTray failed");
}

void TabfTrayIcon::DeleteFromTray() {
  Send(NIM_DELETE, "%s.DeleteFromTray failed");
}

void TabfTrayIcon::UpdateIcon() {
  FillNotifyData();
  // The result is not checked; when the icon is not in the tray the modify simply has no effect.
  Shell_NotifyIconA(NIM_MODIFY, &data_);
}

void TabfTrayIcon::ShowIcon() {
  // NIF_ICON is set before the add so the icon handle goes with it; HideIcon clears it again.
  flags_ |= NIF_ICON;
  InsertToTray();
  // The fields are set directly rather than through the setters, which call back into ShowIcon and
  // HideIcon.
  if (IsDesigning())
    visible_on_designing_ = true;
  else
    visible_ = true;
  if (OnShow) OnShow(this);
}

void TabfTrayIcon::HideIcon() {
  flags_ &= ~NIF_ICON;
  DeleteFromTray();
  if (IsDesigning())
    visible_on_designing_ = false;
  else
    visible_ = false;
  if (OnHide) OnHide(this);
  // With the icon gone, a hidden application is brought back so it stays reachable, and a hidden
  // owner form is shown.
  if (minimize_to_tray_) RestoreApplication();
  if (auto* control = dynamic_cast<TWinControl*>(Owner()); control && !control->Visible())
    control->SetVisible(true);
}

void TabfTrayIcon::RestoreApplication() {
  if (TApplication* app = ApplicationOf(this)) abfShowApplication(*app);
}

void TabfTrayIcon::HideApplication() {
  if (TApplication* app = ApplicationOf(this)) abfHideApplication(*app);
}

void TabfTrayIcon::ShowBalloon() {
  if (!extended_) return;
  FillNotifyData();
  data_.dwInfoFlags = static_cast<DWORD>(info_type_);
  // Only NIF_INFO is sent, so this modify changes the balloon and leaves icon and tip as they are.
  data_.uFlags = NIF_INFO;
  data_.uTimeout = static_cast<UINT>(info_timeout_);
  CopyField(data_.szInfo, info_text_, 255);
  CopyField(data_.szInfoTitle, info_title_, 63);
  Shell_NotifyIconA(NIM_MODIFY, &data_);
}

void TabfTrayIcon::Loaded() {
  TabfCustomTimer::Loaded();
  // Keeping the main form from showing, then minimising, starts the program with the tray icon
  // alone.
  if (!IsDesigning() && minimize_on_start_) {
    if (TApplication* app = ApplicationOf(this)) app->SetShowMainForm(false);
    Minimize();
  }
  if (IsDesigning() ? visible_on_designing_ : visible_) ShowIcon();
}

void TabfTrayIcon::WndProc(TMessage& Message) {
  if (Message.Msg == WM_TRAYICONCALLBACK) {
    // This enabled_ is the tray's own flag, not the timer base's; LParam carries the mouse or
    // balloon message.
    if (!IsDesigning() && enabled_) Callback(Message.LParam);
    return;
  }
  if (Message.Msg == WM_QUERYENDSESSION) {
    // Answering 1 lets the hidden window agree to the session ending.
    Message.Result = 1;
    return;
  }
  // After the shell restarts the tray is empty, so a visible icon is removed and added again.
  if (Message.Msg == WM_TASKBARCREATED() && visible_) {
    HideIcon();
    ShowIcon();
  }
  // The base answers WM_TIMER and sends everything else to DefWindowProcA.
  TabfCustomTimer::WndProc(Message);
}

void TabfTrayIcon::Callback(LPARAM code) {
  POINT p{};
  // The tray's callback carries no position, so the cursor's screen position when the message is
  // handled stands in.
  GetCursorPos(&p);
  TShiftState shift = KeyboardShift();
  switch (code) {
    case WM_MOUSEMOVE:
      MouseMove(shift, p.x, p.y);
      break;
    case WM_LBUTTONDOWN:
      MouseDown(mbLeft, shift | ssLeft, p.x, p.y);
      // A left button-up makes a click only after a left button-down on the icon; the flag is
      // cleared on each up.
      click_pending_ = true;
      break;
    case WM_LBUTTONUP:
      MouseUp(mbLeft, shift | ssLeft, p.x, p.y);
      if (click_pending_) Click();
      if (popup_by_left_) ShowPopupMenu();
      click_pending_ = false;
      break;
    case WM_LBUTTONDBLCLK:
      DblClick();
      break;
    case WM_RBUTTONDOWN:
      MouseDown(mbRight, shift | ssRight, p.x, p.y);
      break;
    case WM_RBUTTONUP:
      MouseUp(mbRight, shift | ssRight, p.x, p.y);
      ShowPopupMenu();
      break;
    case WM_MBUTTONDOWN:
      MouseDown(mbMiddle, shift | ssMiddle, p.x, p.y);
      break;
    case WM_MBUTTONUP:
      MouseUp(mbMiddle, shift | ssMiddle, p.x, p.y);
      break;
    case NIN_BALLOONSHOW:
      if (OnBalloonShow) OnBalloonShow(this);
      break;
    case NIN_BALLOONTIMEOUT:
      if (OnBalloonTimeout) OnBalloonTimeout(this);
      break;
    case NIN_BALLOONUSERCLICK:
      if (OnBalloonClick) OnBalloonClick(this);
      break;
    default:
      // Other callback codes are passed to the default procedure under the tray message.
      DefWindowProcA(WindowHandle(), WM_TRAYICONCALLBACK, 0, code);
  }
}

void TabfTrayIcon::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TabfTrayIcon::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TabfTrayIcon::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The owner form is brought forward before the handler runs.
  if (HWND owner = OwnerWindow()) SetForegroundWindow(owner);
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TabfTrayIcon::Click() {
  if (OnClick) OnClick(this);
}

void TabfTrayIcon::DblClick() {
  // With an auto-popup menu opened by the right button, a double click runs the menu's first
  // default item and stops there.
  if (popup_menu_ && popup_menu_->AutoPopup() && !popup_by_left_) {
    TMenuItem* items = popup_menu_->Items();
    for (int i = 0; i < items->Count(); ++i) {
      TMenuItem* item = items->Items(i);
      if (!item->Default()) continue;
      item->Click();
      if (OnDblClick) OnDblClick(this);
      if (HWND owner = OwnerWindow()) SetForegroundWindow(owner);
      return;
    }
  }
  if (IsDesigning()) return;
  // Otherwise, with minimise-to-tray and a windowed owner, a double click toggles the application
  // between hidden and shown.
  if (minimize_to_tray_ && OwnerWindow()) {
    if (OwnerVisible())
      HideApplication();
    else
      RestoreApplication();
  }
  if (OnDblClick) OnDblClick(this);
}

void TabfTrayIcon::Minimize() {
  if (IsDesigning()) return;
  HideApplication();
  // SetVisible(true) puts the icon in the tray, so the hidden application can be reached again.
  SetVisible(true);
  if (OnMinimize) OnMinimize(this);
}

void TabfTrayIcon::ShowPopupMenu() {
  if (!popup_menu_ || !popup_menu_->AutoPopup()) return;
  POINT p{};
  GetCursorPos(&p);
  if (TApplication* app = ApplicationOf(this)) app->ProcessMessages();
  // Processing messages may have freed the menu.
  if (!popup_menu_) return;
  HWND owner = OwnerWindow();
  // Making the owner the foreground window before the popup, and posting WM_NULL after it, is the
  // documented way to have a tray menu close when the user clicks elsewhere.
  if (owner) SetForegroundWindow(owner);
  popup_menu_->SetPopupComponent(this);
  popup_menu_->Popup(p.x, p.y);
  if (owner) PostMessageA(owner, WM_NULL, 0, 0);
  if (OnPopupMenu) OnPopupMenu(this);
}

void TabfTrayIcon::ApplicationWndProc(TMessage& Message) {
  // Without a tray to go to, a minimised window stays on the taskbar.
  if (Message.Msg == WM_SIZE && Message.WParam == SIZE_MINIMIZED && minimize_to_tray_ && in_tray_)
    Minimize();
  hook_.CallSaved(Message);
}

void TabfTrayIcon::Timer() {
  // Example: with 3 images the index runs 0, 1, 2, 0; SetImageIndex reloads the icon and sends it
  // to the tray.
  if (image_list_) SetImageIndex(image_index_ < image_list_->Count() - 1 ? image_index_ + 1 : 0);
  if (OnCycleIcons) OnCycleIcons(this);
}
