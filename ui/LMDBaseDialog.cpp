/*
 * Holds the caption and placement logic that dialog subclasses use to show a window they built.
 * ShowPreparedDialog sets the caption and reveals the extra button. It then positions the window
 * from ReferenceArea and PlaceWindow, applies the themed look to TLMDControl children, runs
 * Customize and shows the window modally. shown_ points to the window only during that call, so
 * SetCaptionTitle can retitle it while it is open.
 */
#include "ui/LMDBaseDialog.h"

#include <algorithm>

#include "framework/Forms.h"
#include "framework/Screen.h"
#include "framework/StdCtrls.h"
#include "ui/LMDControl.h"

TLMDBaseDialog::TLMDBaseDialog(TComponent* AOwner) : TLMDContainerComponent(AOwner) {}

TLMDBaseDialog::~TLMDBaseDialog() = default;

void TLMDBaseDialog::SetCaptionTitle(const std::string& value) {
  caption_title_ = value;
  // While the window is shown, an empty title falls back to the caption the subclass passed in,
  // which ShowPreparedDialog saved in built_caption_.
  if (shown_) shown_->SetCaption(value.empty() ? built_caption_ : value);
}

void TLMDBaseDialog::SetImageList(TImageList* value) {
  if (image_.List) image_.List->RemoveFreeNotification(this);
  image_.List = value;
  if (image_.List) image_.List->FreeNotification(this);
}

void TLMDBaseDialog::Notification(TComponent* AComponent, TOperation Operation) {
  TLMDContainerComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == image_.List) image_.List = nullptr;
}

void TLMDBaseDialog::Customize(TForm* Dialog) {
  if (OnCustomize) OnCustomize(Dialog);
}

TPoint TLMDBaseDialog::PlaceWindow(TLMDDlgPosition Position, const TRect& Area, int Width,
                                   int Height, int DesktopWidth, int DesktopHeight) {
  const TRect& r = Area;
  // A window wider than the area gets a negative offset. For example, with area Left 0 and Width
  // 100 and a window Width of 140, x = -20, which the final max lifts to 0.
  const int centre_x = r.Left + (r.Width() - Width) / 2;
  const int centre_y = r.Top + (r.Height() - Height) / 2;
  int x = r.Left, y = r.Top;
  switch (Position) {
    case bpTopCenter:
      x = centre_x;
      break;
    case bpTopRight:
      x = r.Right - Width;
      break;
    case bpCenterLeft:
      y = centre_y;
      break;
    case bpCenter:
      x = centre_x;
      y = centre_y;
      break;
    case bpCenterRight:
      x = r.Right - Width;
      y = centre_y;
      break;
    case bpBottomLeft:
      y = r.Bottom - Height;
      break;
    case bpBottomCenter:
      x = centre_x;
      y = r.Bottom - Height;
      break;
    case bpBottomRight:
      x = r.Right - Width;
      y = r.Bottom - Height;
      break;
    case bpCustom:
    case bpTopLeft:
      break;
  }
  // The desktop clamp runs after placement. With DesktopWidth 1024, x 900 and Width 200, x becomes
  // 824. The max on return keeps a window larger than the desktop at 0.
  if (y + Height > DesktopHeight) y = DesktopHeight - Height;
  if (x + Width > DesktopWidth) x = DesktopWidth - Width;
  return {std::max(0, x), std::max(0, y)};
}

TRect TLMDBaseDialog::ReferenceArea(TControl* Control) const {
  const TScreen& screen = Screen();
  const TRect whole = Bounds(0, 0, screen.Width(), screen.Height());
  if (Control) {
    // A window's bounds are on the screen already; a control's are taken there.
    if (dynamic_cast<TForm*>(Control) || !Control->Parent())
      return Bounds(Control->Left(), Control->Top(), Control->Width(), Control->Height());
    const TPoint origin = Control->ClientToScreen(Point(0, 0));
    return Bounds(origin.X, origin.Y, Control->Width(), Control->Height());
  }
  // Without a control, RelatePos picks the area. The main form and the active window fall back to
  // the whole screen when there is none.
  switch (relate_pos_) {
    case brScreenWorkArea:
      return screen.WorkAreaRect();
    case brMainForm: {
      const TApplication* app = ApplicationOf(this);
      const TForm* main = app ? app->MainForm() : nullptr;
      return main ? Bounds(main->Left(), main->Top(), main->Width(), main->Height()) : whole;
    }
    case brActiveWindow:
      return screen.ActiveWindowRect().value_or(whole);
    case brScreen:
      break;
  }
  return whole;
}

int TLMDBaseDialog::ShowPreparedDialog(TForm& Dialog, const std::string& Caption, TButton* Extra,
                                       TControl* Control) {
  built_caption_ = Caption;
  Dialog.SetCaption(caption_title_.empty() ? Caption : caption_title_);
  if (Extra && !custom_button_.empty()) {
    Extra->SetCaption(custom_button_);
    Extra->SetVisible(true);
    if (OnCustomClick) Extra->OnClick = OnCustomClick;
  }
  const TScreen& screen = Screen();
  const TPoint at = PlaceWindow(position_, ReferenceArea(Control), Dialog.Width(), Dialog.Height(),
                                screen.DesktopWidth(), screen.DesktopHeight());
  Dialog.SetBounds(at.X, at.Y, Dialog.Width(), Dialog.Height());
  // Only direct children are reached; controls nested inside panels keep their own look.
  for (int i = 0; i < Dialog.ControlCount(); ++i)
    if (auto* control = dynamic_cast<TLMDControl*>(Dialog.Controls(i))) control->SetCtlXP(ctl_xp_);

  shown_ = &Dialog;
  // The guard clears shown_ however ShowModal ends, including by exception, so Dialog() never
  // points at a window that has gone.
  struct ClearShown {
    TForm*& shown;
    ~ClearShown() { shown = nullptr; }
  } clear{shown_};
  Customize(&Dialog);
  return Dialog.ShowModal();
}
