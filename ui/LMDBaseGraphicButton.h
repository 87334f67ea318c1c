// A windowless button: its state machine, picture, layout and mouse handling.
#pragma once

#include <memory>

#include "framework/ExtCtrls.h"
#include "ui/LMDBaseControl.h"
#include "ui/LMDButtonGlyph.h"
#include "ui/LMDButtonLayout.h"
#include "ui/LMDFxCaption.h"

class TLMDBaseGraphicButton : public TLMDBaseControl {
 public:
  explicit TLMDBaseGraphicButton(TComponent* AOwner);
  ~TLMDBaseGraphicButton() override;

  TLMDButtonState State() const { return state_; }

  // One row of equally wide cells. Setting stores a copy; outside loading, a width that
  // is a whole multiple of the height sets NumGlyphs (to 1 from 6 cells on) and an
  // image list is let go.
  const TBitmap& Glyph() const { return glyph_.Bitmap(); }
  void SetGlyph(const TBitmap& value);
  TLMDNumGlyphs NumGlyphs() const { return glyph_.NumGlyphs(); }
  void SetNumGlyphs(TLMDNumGlyphs value) { glyph_.SetNumGlyphs(value); }

  TLMDButtonLayout& ButtonLayout() { return layout_; }
  TLMDFxCaption& FontFX() { return font_fx_; }
  bool UseCaption() const { return use_caption_; }
  void SetUseCaption(bool value);
  bool MultiLine() const { return multi_line_; }
  void SetMultiLine(bool value);
  // The caption's colour while hot or pressed, when EnterColorChange.
  TColor EnterColor() const { return enter_color_; }
  void SetEnterColor(TColor value);
  bool EnterColorChange() const { return enter_color_change_; }
  void SetEnterColorChange(bool value);

 protected:
  // A latching group (0: a plain push button); published by the speed button.
  int GroupIndex() const { return group_index_; }
  void SetGroupIndex(int value);
  bool AllowAllUp() const { return allow_all_up_; }
  void SetAllowAllUp(bool value);
  // Latched down; stays false while GroupIndex is 0.
  bool Pressed() const { return pressed_; }
  void SetPressed(bool value);

  // The one place where the state changes; repaints at once unless the look stays.
  void SetState(TLMDButtonState NewState, bool Force = false);
  TLMDButtonState PreviousState() const { return previous_; }
  bool Tracking() const { return tracking_; }
  bool HotTimerRunning() const { return hot_timer_ != nullptr; }
  // Each tick of the hot timer: the cursor gone without a leave notice ends hot.
  void HotTimerTick();

  // The picture for the current state (from the image list when one is set).
  TBitmap* StateImage();
  TLMDButtonGlyph& GlyphObject() { return glyph_; }

  // The button has a hot state (a class trait).
  virtual bool HotTracking() const { return false; }
  // Up and hot look different.
  virtual bool LookDependsOnHot() const;
  // After a click the cursor is read again to show hot.
  virtual bool ReadsCursorAfterClick() const;

  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  void MouseEnter() override;
  void MouseLeave() override;
  void EnabledChanged() override;
  void ListImageChanged() override;

 private:
  // A move counts its far edges as inside; a release, the timer and the check after a
  // click count the right edge as outside.
  bool InsideForMove(int X, int Y) const;
  bool InsideForRelease(int X, int Y) const;
  bool CursorInside() const;
  TLMDButtonState RestState() const { return pressed_ ? bstLatched : bstUp; }
  void GroupPressed();
  // Another button of Group was latched: this one lets go.
  void ReleaseForGroup(int Group, TLMDBaseGraphicButton* Sender);

  TLMDButtonState state_ = bstUp;
  TLMDButtonState previous_ = bstUp;
  bool tracking_ = false;
  std::unique_ptr<TTimer> hot_timer_;
  std::unique_ptr<TTimer> spent_timer_;
  TLMDButtonGlyph glyph_;
  TLMDButtonGlyph list_glyph_;
  bool list_glyph_stale_ = true;
  TLMDButtonLayout layout_;
  TLMDFxCaption font_fx_;
  bool use_caption_ = true;
  bool multi_line_ = false;
  TColor enter_color_ = clCaptionText;
  bool enter_color_change_ = false;
  int group_index_ = 0;
  bool allow_all_up_ = false;
  bool pressed_ = false;
};
