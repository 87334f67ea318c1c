/*
 * Builds and caches the image a button shows in each state from a picture laid out as equally wide
 * cells in one row. Image returns the cached image for a state and calls Prepare only when the
 * slot is empty. Prepare either copies the state's cell or, for a single-cell disabled state,
 * makes an embossed image from cell 0; it also greys the up image in the grey-until-hot style.
 * Every setter that changes the picture, the cell count or the style calls Changed, which empties
 * the cache before raising OnChange.
 */
#include "ui/LMDButtonGlyph.h"

#include "framework/Gdi.h"

namespace {

// Weighted brightness with 30/59/11 percent weights in integer maths, so white gives 25500/100 =
// 255 and black gives 0.
int Luma(TColor rgb) {
  COLORREF c = static_cast<COLORREF>(rgb);
  return (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100;
}

// Pixels darker than this show in the disabled image; lighter ones drop out.
constexpr int kDisabledInk = 192;

}  // namespace

void TLMDButtonGlyph::SetBitmap(const TBitmap& value) {
  bitmap_.Assign(value);
  // The transparent colour is read from the bottom-left pixel of the copy; an empty bitmap gets
  // clNone.
  transparent_color_ = bitmap_.Empty() ? clNone : bitmap_.Canvas().Pixel(0, bitmap_.Height() - 1);
  Changed();
}

void TLMDButtonGlyph::SetNumGlyphs(TLMDNumGlyphs value) {
  // Unchanged values return early, so Changed and OnChange run only on a real change.
  if (value < 1 || value > kMaxNumGlyphs || value == num_glyphs_) return;
  num_glyphs_ = value;
  Changed();
}

void TLMDButtonGlyph::SetStyle(TLMDGlyphStyle value) {
  if (value == style_) return;
  style_ = value;
  Changed();
}

void TLMDButtonGlyph::Changed() {
  // Dropping every cached image makes Image rebuild each state lazily from the new settings.
  for (auto& image : cache_) image.reset();
  if (OnChange) OnChange();
}

int TLMDButtonGlyph::CellIndex(TLMDButtonState State) const {
  // Disabled states always ask for cell 1. Other states use their own number when that cell
  // exists, else cell 0. With 3 cells, bstHot (2) gives 2; with 2 cells it gives 0.
  if (State == bstDisabled || State == bstDisabledLatched) return 1;
  int index = static_cast<int>(State);
  return index < num_glyphs_ ? index : 0;
}

TBitmap* TLMDButtonGlyph::Image(TLMDButtonState State) {
  // A bitmap narrower than the cell count gives zero-width cells (width 3, 5 glyphs gives 3 / 5 =
  // 0), and it also yields nullptr.
  if (bitmap_.Empty() || bitmap_.Width() / num_glyphs_ == 0) return nullptr;
  auto& slot = cache_.at(static_cast<size_t>(State));
  if (!slot) slot = Prepare(State);
  return slot.get();
}

std::unique_ptr<TBitmap> TLMDButtonGlyph::Prepare(TLMDButtonState State) {
  TBitmap& source = bitmap_;
  const int w = source.Width() / num_glyphs_, h = source.Height();
  const TColor clear = TransparentColor();
  const int cell = CellIndex(State);
  // A cell at or past the count can only be cell 1 with one cell. Every other state's index is
  // below the count or is 0.
  const bool made = cell >= num_glyphs_;  // the disabled image of a single cell
  const bool grey = State == bstUp && style_ == gsGreyUntilHot;

  auto image = std::make_unique<TBitmap>();
  image->SetSize(w, h);
  TCanvas& c = image->Canvas();
  if (!made) {
    c.CopyRect(Rect(0, 0, w, h), source.Canvas(), Bounds(cell * w, 0, w, h));
  } else {
    c.Brush().SetColor(clear);
    c.FillRect(Rect(0, 0, w, h));
  }
  // The loop reads the source at cell 0's coordinates. Both the made image and the grey up image
  // come from cell 0.
  if (made || grey) {
    TCanvas& s = source.Canvas();
    const TColor highlight = ColorToRGB(clBtnHighlight), shadow = ColorToRGB(clBtnShadow);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const TColor pixel = s.Pixel(x, y);
        if (pixel == clear) continue;
        const int luma = Luma(pixel);
        if (grey) {
          TColor g = static_cast<TColor>(RGB(luma, luma, luma));
          // A grey that equals the transparent colour has its low bit flipped, so the pixel is not
          // dropped when drawn.
          c.SetPixel(x, y, g == clear ? g ^ 1 : g);
        } else if (luma < kDisabledInk) {
          // Embossed: a light copy one pixel down and right under the shadow.
          if (x + 1 < w && y + 1 < h && c.Pixel(x + 1, y + 1) == clear)
            c.SetPixel(x + 1, y + 1, highlight);
          // The shadow is set after the highlight, so it wins wherever a later pixel's shadow
          // lands on an earlier highlight.
          c.SetPixel(x, y, shadow);
        }
      }
    }
  }
  image->SetTransparentColor(clear);
  image->SetTransparent(true);
  return image;
}
