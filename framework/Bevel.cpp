/*
 * Paints a bevel as one-pixel rectangle fills in the two system 3D colours, over the parent's
 * background. The setters only store the value and invalidate, so all drawing happens in Paint.
 */
#include "framework/Bevel.h"

#include "framework/Gdi.h"

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape value) {
  shape_ = value;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle value) {
  style_ = value;
  Invalidate();
}

void TBevel::Paint() {
  const int w = Width(), h = Height();
  PaintParentBackground(Bounds(0, 0, w, h));
  HDC dc = Canvas().Handle();
  // Lowered puts the shadow on the top and left and the highlight on the bottom and right; raised
  // swaps them.
  const TColor first = style_ == bsLowered ? clBtnShadow : clBtnHighlight;
  const TColor second = style_ == bsLowered ? clBtnHighlight : clBtnShadow;
  auto fill = [dc](const TRect& r, TColor color) {
    TGdiHandle<HBRUSH> brush(CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(color))));
    RECT rc = r;
    FillRect(dc, &rc, brush.get());
  };
  // Top-left pixels of a box in the first colour, bottom-right in the second.
  auto box = [&](const TRect& r, TColor tl, TColor br) {
    // The top and left edges stop one pixel short, so the bottom and right edges drawn after them
    // own the corners: in a 50 x 50 box the top edge covers x 0 to 48 and the right edge covers x
    // 49, y 0 to 49.
    fill(Rect(r.Left, r.Top, r.Right - 1, r.Top + 1), tl);
    fill(Rect(r.Left, r.Top, r.Left + 1, r.Bottom - 1), tl);
    fill(Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom), br);
    fill(Rect(r.Right - 1, r.Top, r.Right, r.Bottom), br);
  };
  switch (shape_) {
    case bsBox:
      box(Rect(0, 0, w, h), first, second);
      break;
    case bsFrame:
      // A frame is two boxes offset by one pixel. The outer one, ending one pixel short of the
      // right and bottom, is all in the first colour. The inner one, starting one pixel in, is all
      // in the second colour.
      box(Rect(0, 0, w - 1, h - 1), first, first);
      box(Rect(1, 1, w, h), second, second);
      break;
    case bsTopLine:
      fill(Rect(0, 0, w, 1), first);
      fill(Rect(0, 1, w, 2), second);
      break;
    case bsBottomLine:
      // The bottom and right lines take the last two rows or columns, at h - 2 and h - 1; for h =
      // 50 these are rows 48 and 49.
      fill(Rect(0, h - 2, w, h - 1), first);
      fill(Rect(0, h - 1, w, h), second);
      break;
    case bsLeftLine:
      fill(Rect(0, 0, 1, h), first);
      fill(Rect(1, 0, 2, h), second);
      break;
    case bsRightLine:
      fill(Rect(w - 2, 0, w - 1, h), first);
      fill(Rect(w - 1, 0, w, h), second);
      break;
    // A spacer shows only the parent background.
    case bsSpacer:
      break;
  }
}
