// The settings shared by dialogs built at run time (caption, extra button, placement,
// opening effect, caption styling, background image, hints) and the routine that
// places and shows a prepared dialog window.
#pragma once

#include <string>
#include <vector>

#include "framework/Classes.h"
#include "framework/Types.h"
#include "ui/LMDContainerComponent.h"
#include "ui/LMDImageListReference.h"

class TButton;
class TControl;
class TForm;

enum TLMDDlgEffect { deNone, deExplode, deExplodeExt };
enum TLMDDlgPosition {
  bpCustom,
  bpTopLeft,
  bpTopCenter,
  bpTopRight,
  bpCenterLeft,
  bpCenter,
  bpCenterRight,
  bpBottomLeft,
  bpBottomCenter,
  bpBottomRight
};
enum TLMDDlgPosRel { brScreen, brScreenWorkArea, brMainForm, brActiveWindow };

class TLMDBaseDialog : public TLMDContainerComponent {
 public:
  explicit TLMDBaseDialog(TComponent* AOwner);
  ~TLMDBaseDialog() override;

  // Builds the window, shows it modally and destroys it. The base shows nothing.
  virtual bool ShowDialog() { return false; }

  // Painted by a caption styler with Colors colours. The window's frame belongs to the
  // desktop here, so the setting is kept but paints nothing.
  bool CaptionFill() const { return caption_fill_; }
  void SetCaptionFill(bool value) { caption_fill_ = value; }
  uint8_t Colors() const { return colors_; }
  void SetColors(uint8_t value) { colors_ = value; }
  // The window's caption; empty: the dialog's own. Changes a shown window's caption.
  const std::string& CaptionTitle() const { return caption_title_; }
  void SetCaptionTitle(const std::string& value);
  // Themed look for the window's controls that have one.
  bool CtlXP() const { return ctl_xp_; }
  void SetCtlXP(bool value) { ctl_xp_ = value; }
  // Caption of an extra button left of OK; empty hides it.
  const std::string& CustomButton() const { return custom_button_; }
  void SetCustomButton(const std::string& value) { custom_button_ = value; }
  // Opening animations are not played: every effect opens the window at once.
  TLMDDlgEffect Effect() const { return effect_; }
  void SetEffect(TLMDDlgEffect value) { effect_ = value; }
  // Hint texts for the OK button, the extra button and the icon; kept, not shown.
  std::vector<std::string>& Hints() { return hints_; }
  bool ShowHints() const { return show_hints_; }
  void SetShowHints(bool value) { show_hints_ = value; }
  // Source of a background image; kept, the background is not filled from it.
  TImageList* ImageList() const { return image_.List; }
  void SetImageList(TImageList* value);
  int ImageIndex() const { return image_.ImageIndex; }
  void SetImageIndex(int value) { image_.ImageIndex = value; }
  int ListIndex() const { return image_.ListIndex; }
  void SetListIndex(int value) { image_.ListIndex = value; }
  // Where the window opens: Position within the area RelatePos names.
  TLMDDlgPosition Position() const { return position_; }
  void SetPosition(TLMDDlgPosition value) { position_ = value; }
  TLMDDlgPosRel RelatePos() const { return relate_pos_; }
  void SetRelatePos(TLMDDlgPosRel value) { relate_pos_ = value; }

  // Called with the built window as Sender just before it is shown.
  TNotifyEvent OnCustomize;
  // The extra button's click handler.
  TNotifyEvent OnCustomClick;

  // The window while it is shown, else nullptr.
  TForm* Dialog() const { return shown_; }

  // The top-left corner for a window of Width x Height placed in Area as Position says,
  // pulled back inside a desktop of DesktopWidth x DesktopHeight and never negative.
  static TPoint PlaceWindow(TLMDDlgPosition Position, const TRect& Area, int Width, int Height,
                            int DesktopWidth, int DesktopHeight);

 protected:
  // Calls OnCustomize with the window.
  virtual void Customize(TForm* Dialog);
  // Shows a built window: caption (CaptionTitle, else Caption), the extra button,
  // placement relative to Control's bounds (none: RelatePos), the themed look,
  // Customize, then modally. Returns the modal result.
  int ShowPreparedDialog(TForm& Dialog, const std::string& Caption, TButton* Extra,
                         TControl* Control);
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TRect ReferenceArea(TControl* Control) const;

  bool caption_fill_ = false;
  std::string caption_title_;
  bool ctl_xp_ = true;
  uint8_t colors_ = 32;
  std::string custom_button_;
  TLMDDlgEffect effect_ = deNone;
  std::vector<std::string> hints_;
  TLMDImageListReference image_;
  TLMDDlgPosition position_ = bpCenter;
  TLMDDlgPosRel relate_pos_ = brScreen;
  bool show_hints_ = true;
  TForm* shown_ = nullptr;
  std::string built_caption_;
};
