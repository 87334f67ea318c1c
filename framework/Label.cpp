/*
 * Keeps a label's bounds fitted to its caption and paints the caption. Every setter that can
 * change the text's size calls AdjustBounds. AdjustBounds measures through DoDrawText with
 * DT_CALCRECT on a screen context and sets the result through the base class's SetBounds, so the
 * override here is not entered again. Paint draws with the same flags from TextFlags, so measured
 * and painted text agree.
 */
#include "framework/Label.h"

#include <string>

#include "framework/Gdi.h"

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  // Goes through the override: with AutoSize on, this box is at once replaced by the measured
  // caption.
  SetBounds(0, 0, 65, 17);
}

void TLabel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  AdjustBounds();
}

void TLabel::SetAutoSize(bool value) {
  auto_size_ = value;
  AdjustBounds();
}

void TLabel::SetWordWrap(bool value) {
  word_wrap_ = value;
  AdjustBounds();
  Invalidate();
}

void TLabel::SetShowAccelChar(bool value) {
  show_accel_char_ = value;
  AdjustBounds();
  Invalidate();
}

void TLabel::SetTransparent(bool value) {
  transparent_ = value;
  Invalidate();
}

UINT TLabel::TextFlags() const {
  return DT_EXPANDTABS | (word_wrap_ ? DT_WORDBREAK : 0u) | (show_accel_char_ ? 0u : DT_NOPREFIX);
}

void TLabel::AdjustBounds() {
  // adjusting_ keeps a call reached while the bounds are being set from measuring again.
  if (!auto_size_ || adjusting_) return;
  adjusting_ = true;
  // Measured on the screen, like any text before it is drawn.
  HDC screen = GetDC(nullptr);
  TRect box = Bounds(0, 0, Width(), Height());
  {
    TCanvas canvas(screen);
    canvas.Font().Assign(Font());
    DoDrawText(canvas, box, TextFlags() | DT_CALCRECT);
  }
  ReleaseDC(nullptr, screen);
  // With WordWrap the width stays and the text is broken at it: a 100-wide label whose caption
  // breaks into three lines keeps 100 and takes three lines' height.
  TGraphicControl::SetBounds(Left(), Top(), word_wrap_ ? Width() : box.Width(), box.Height());
  adjusting_ = false;
}

void TLabel::DoDrawText(TCanvas& Canvas, TRect& Rect, UINT Flags) {
  std::string text = Caption();
  // Text that shows nothing, empty or a lone accelerator mark, measures as one space, so the label
  // keeps a line's height.
  if ((Flags & DT_CALCRECT) && (text.empty() || (show_accel_char_ && text == "&"))) text += ' ';
  HDC dc = Canvas.Handle();
  SetBkMode(dc, TRANSPARENT);
  RECT r = Rect;
  auto draw = [&](TColor color) {
    SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(color)));
    DrawTextExA(dc, text.data(), static_cast<int>(text.size()), &r, Flags, nullptr);
  };
  // Measuring takes the single pass, so the one-pixel offset of the engraving never widens the
  // box.
  if (!Enabled() && !(Flags & DT_CALCRECT)) {
    OffsetRect(&r, 1, 1);
    draw(clBtnHighlight);
    OffsetRect(&r, -1, -1);
    draw(clBtnShadow);
  } else {
    draw(Font().Color());
  }
  Rect = r;
}

void TLabel::Paint() {
  TCanvas& c = Canvas();
  const TRect area = Bounds(0, 0, Width(), Height());
  if (transparent_) {
    PaintParentBackground(area);
  } else {
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(Color());
    c.FillRect(area);
  }
  c.Font().Assign(Font());
  TRect r = area;
  DoDrawText(c, r, TextFlags());
}

void TLabel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (Button == mbLeft && Bounds(0, 0, Width(), Height()).Contains(Point(X, Y)) && Enabled())
    Click();
}

void TLabel::CaptionChanged() {
  AdjustBounds();
  TGraphicControl::CaptionChanged();
}

void TLabel::FontChanged() {
  AdjustBounds();
  TGraphicControl::FontChanged();
}
