/*
 * Fills a rectangle according to the fill's style: a brush, a brush bitmap, a lone bitmap (placed,
 * centred, stretched or tiled), or a gradient. FillBackground paints the owner's colour first
 * where a bitmap may not cover the rectangle, and only when foFillInner is set. Changes to the
 * brush are forwarded to NotifyChange, and Assign copies the fill's own settings together with the
 * base fill's inside an update bracket.
 */
#include "ui/LMDFillObject.h"

#include <algorithm>

#include "framework/Bitmap.h"
#include "framework/Gdi.h"

TLMDFillObject::TLMDFillObject() : TLMDShapeFill(sfNone) {
  // Editing the brush in place still notifies the owner.
  brush_.OnChange = [this](TObject*) { NotifyChange(); };
}

void TLMDFillObject::Assign(const TPersistent& Source) {
  auto* f = dynamic_cast<const TLMDFillObject*>(&Source);
  if (!f) {
    TLMDShapeFill::Assign(Source);
    return;
  }
  // Self-assignment does nothing.
  if (f == this) return;
  BeginUpdate();
  AssignFill(*f);
  alignment_ = f->alignment_;
  brush_.Assign(f->brush_);
  offset_x_ = f->offset_x_;
  offset_y_ = f->offset_y_;
  options_ = f->options_;
  EndUpdate(true);
}

void TLMDFillObject::FillBackground(TCanvas& Canvas, const TRect& Rect, TColor Color) {
  if (!(options_ & foFillInner)) return;
  Canvas.Brush().SetStyle(bsSolid);
  Canvas.Brush().SetColor(Color);
  Canvas.FillRect(Rect);
}

bool TLMDFillObject::FillRectangle(TCanvas& Canvas, const TRect& Rect, TColor Color) {
  switch (Style()) {
    case sfNone:
      return false;
    case sfBrush:
      Canvas.Brush().Assign(brush_);
      Canvas.Pen().SetColor(Color);
      // Non-solid brushes need the background colour set so the gaps of a hatch show Color.
      if (brush_.Style() != bsSolid)
        SetBkColor(Canvas.Handle(), static_cast<COLORREF>(ColorToRGB(Color)));
      Canvas.FillRect(Rect);
      return true;
    case sfBrushBitmap:
      if (!Bitmap().Empty()) Canvas.Brush().SetBitmap(&Bitmap());
      Canvas.FillRect(Rect);
      // The bitmap is detached again after the fill.
      Canvas.Brush().SetBitmap(nullptr);
      return true;
    case sfBitmap:
    case sfBitmapList: {
      TBitmap& bitmap = Style() == sfBitmap ? Bitmap() : ListBitmap();
      // An empty bitmap may still get the background colour, but the result is false.
      if (bitmap.Empty()) {
        FillBackground(Canvas, Rect, Color);
        return false;
      }
      const TRect box = Bounds(0, 0, bitmap.Width(), bitmap.Height());
      switch (TileMode()) {
        case tmNone: {
          FillBackground(Canvas, Rect, Color);
          // Only tmNone applies the alignment and offsets; tmCenter always centres and ignores
          // them.
          TRect at = AlignRectangle(alignment_, box, Rect);
          Canvas.Draw(at.Left + offset_x_, at.Top + offset_y_, bitmap);
          break;
        }
        case tmCenter: {
          FillBackground(Canvas, Rect, Color);
          TRect at = AlignRectangle(agCenter, box, Rect);
          Canvas.Draw(at.Left, at.Top, bitmap);
          break;
        }
        case tmStretch:
          // Stretching covers the whole rectangle, so no background is filled.
          Canvas.StretchDraw(Rect, bitmap);
          break;
        case tmTile: {
          // Tiles are cut at the rectangle's right and bottom edges.
          for (int y = Rect.Top; y < Rect.Bottom; y += bitmap.Height())
            for (int x = Rect.Left; x < Rect.Right; x += bitmap.Width()) {
              int w = std::min(bitmap.Width(), Rect.Right - x);
              int h = std::min(bitmap.Height(), Rect.Bottom - y);
              Canvas.CopyRect(Bounds(x, y, w, h), bitmap.Canvas(), Bounds(0, 0, w, h));
            }
          break;
        }
      }
      return true;
    }
    case sfGradient: {
      int flags = 0;
      if (options_ & foGrUseBitmap) flags |= grfUseBitmap;
      if (Gradient().PaletteRealize()) flags |= grfUsePalette;
      Gradient().PaintGradient(Canvas, Rect, 0, flags);
      return true;
    }
  }
  // Styles not handled by the switch fill nothing.
  return false;
}
