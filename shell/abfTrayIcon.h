// The icon of the program in the notification area: hint, balloon, mouse events, the
// popup menu on the icon, and hiding the whole application into the tray when it is
// minimised.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/Controls.h"
#include "framework/ShellApi.h"
#include "framework/SysUtils.h"
#include "shell/abfAppHook.h"
#include "shell/abfCustomTimer.h"

class TIcon;
class TImageList;
class TChangeLink;
class TPopupMenu;

class EabfTrayIcon : public Exception {
  using Exception::Exception;
};

enum TabfTrayIconInfoType { tiiNone, tiiInfo, tiiWarning, tiiError };

// The callback message the notification area sends to the icon's window.
inline constexpr UINT WM_TRAYICONCALLBACK = WM_USER + 211;

// The shell's restart message ("TaskbarCreated").
UINT WM_TASKBARCREATED();

class TabfTrayIcon : public TabfCustomTimer {
 public:
  explicit TabfTrayIcon(TComponent* AOwner);
  ~TabfTrayIcon() override;

  bool CycleIcons() const { return TabfCustomTimer::Enabled(); }
  void SetCycleIcons(bool value) { TabfCustomTimer::SetEnabled(value); }
  unsigned CycleInterval() const { return Interval(); }
  void SetCycleInterval(unsigned value) { SetInterval(value); }
  // While false the icon's callbacks are ignored entirely.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value) { enabled_ = value; }
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& value);
  TIcon& Icon() { return *icon_; }
  void SetIcon(const TIcon& value);
  TImageList* ImageList() const { return image_list_; }
  void SetImageList(TImageList* value);
  int ImageIndex() const { return image_index_; }
  void SetImageIndex(int value);
  int IconID() const { return icon_id_; }
  void SetIconID(int value);
  bool MinimizeToTray() const { return minimize_to_tray_; }
  void SetMinimizeToTray(bool value) { minimize_to_tray_ = value; }
  bool MinimizeOnStart() const { return minimize_on_start_; }
  void SetMinimizeOnStart(bool value) { minimize_on_start_ = value; }
  TPopupMenu* PopupMenu() const { return popup_menu_; }
  void SetPopupMenu(TPopupMenu* value);
  bool PopupByLeft() const { return popup_by_left_; }
  void SetPopupByLeft(bool value) { popup_by_left_ = value; }
  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool value);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  bool VisibleOnDesigning() const { return visible_on_designing_; }
  void SetVisibleOnDesigning(bool value);
  const std::string& InfoText() const { return info_text_; }
  void SetInfoText(const std::string& value) { info_text_ = value; }
  const std::string& InfoTitle() const { return info_title_; }
  void SetInfoTitle(const std::string& value) { info_title_ = value; }
  int InfoTimeout() const { return info_timeout_; }
  void SetInfoTimeout(int value) { info_timeout_ = value; }
  TabfTrayIconInfoType InfoType() const { return info_type_; }
  void SetInfoType(TabfTrayIconInfoType value) { info_type_ = value; }

  TNotifyEvent OnMinimize;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnPopupMenu;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnCycleIcons;
  TNotifyEvent OnBalloonShow;
  TNotifyEvent OnBalloonTimeout;
  TNotifyEvent OnBalloonClick;

  // The record as the last call sent it.
  const NOTIFYICONDATAA& NotifyData() const { return data_; }
  // Whether the record is the extended one (long tips, balloons).
  bool ExtendedRecord() const { return extended_; }

  void WndProc(TMessage& Message) override;
  virtual void FillNotifyData();
  virtual void ApplicationWndProc(TMessage& Message);
  virtual void UpdateIcon();
  virtual void ShowIcon();
  virtual void HideIcon();
  virtual void ShowPopupMenu();
  virtual void RestoreApplication();
  virtual void HideApplication();
  virtual void ShowBalloon();
  void ShowBalloonHint() { ShowBalloon(); }

  void HookApplication();
  void UnhookApplication();

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Timer() override;
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void Click();
  virtual void DblClick();
  virtual void Minimize();

  void InsertToTray();
  void DeleteFromTray();
  void IconFromList();

 private:
  // The owner, when it is a windowed control (the main form).
  HWND OwnerWindow() const;
  bool OwnerVisible() const;
  void Callback(LPARAM code);
  void Send(DWORD action, const char* failure);

  NOTIFYICONDATAA data_{};
  bool extended_ = true;
  UINT flags_ = NIF_MESSAGE | NIF_TIP;
  bool click_pending_ = false;

  bool enabled_ = true;
  std::string hint_;
  std::unique_ptr<TIcon> icon_;
  TImageList* image_list_ = nullptr;
  std::unique_ptr<TChangeLink> change_link_;
  int image_index_ = 0;
  int icon_id_ = 0;
  bool minimize_to_tray_ = false;
  bool minimize_on_start_ = false;
  TPopupMenu* popup_menu_ = nullptr;
  bool popup_by_left_ = false;
  bool show_hint_ = true;
  bool visible_ = false;
  bool visible_on_designing_ = false;
  std::string info_text_;
  std::string info_title_;
  int info_timeout_ = 10000;
  TabfTrayIconInfoType info_type_ = tiiNone;
  // Whether the notification area took the icon: minimising into a tray that is not
  // there would leave the window out of reach.
  bool in_tray_ = false;
  TabfApplicationHook hook_;
};
