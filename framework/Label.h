// A text on its parent's surface.
#pragma once

#include "framework/Canvas.h"
#include "framework/GraphicControl.h"
#include "framework/Types.h"

// With AutoSize (the default) the label takes the size of its text whenever the text,
// the font or the bounds change: its width and height, or, with WordWrap, the height of
// the text broken at the label's width. An empty caption measures as one space. A click
// of the left button released over the label raises OnClick. Disabled, the text is
// drawn engraved in the shadow colour.
class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* AOwner);

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool value);
  bool WordWrap() const { return word_wrap_; }
  void SetWordWrap(bool value);
  // "&" marks the next character as an accelerator (underlined); "&&" is one "&".
  bool ShowAccelChar() const { return show_accel_char_; }
  void SetShowAccelChar(bool value);
  // The parent's background shows around the text instead of the label's colour.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);

 protected:
  void Paint() override;
  // Draws the caption in Rect on Canvas (which holds the label's font); with DT_CALCRECT
  // in Flags it only measures, leaving the text's box in Rect.
  virtual void DoDrawText(TCanvas& Canvas, TRect& Rect, UINT Flags);
  // The format flags of the caption: word breaks and accelerator marks as set.
  UINT TextFlags() const;
  // Fits the bounds to the text now (with AutoSize).
  void AdjustBounds();

  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void CaptionChanged() override;
  void FontChanged() override;

 private:
  bool auto_size_ = true;
  bool word_wrap_ = false;
  bool show_accel_char_ = true;
  bool transparent_ = false;
  bool adjusting_ = false;
};
