// The picture of a button: one row of equally wide cells, one per state, and the
// images prepared from them for each state, kept until the picture changes.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "framework/Bitmap.h"

// States of a button; the numbers are the cells of its picture.
enum TLMDButtonState {
  bstUp = 0,
  bstDisabled = 1,
  bstHot = 2,
  bstLatched = 3,
  bstPushed = 4,
  bstDropDown = 6,
  bstDisabledLatched = 7,
};

using TLMDNumGlyphs = int;  // 0 .. 5
inline constexpr TLMDNumGlyphs kMaxNumGlyphs = 5;

// Glyph styles: normal, or grey until the mouse comes over the button.
enum TLMDGlyphStyle { gsNormal = 0, gsGreyUntilHot = 1 };

class TLMDButtonGlyph {
 public:
  TLMDButtonGlyph() = default;
  TLMDButtonGlyph(const TLMDButtonGlyph&) = delete;
  TLMDButtonGlyph& operator=(const TLMDButtonGlyph&) = delete;

  const TBitmap& Bitmap() const { return bitmap_; }
  // Stores a copy.
  void SetBitmap(const TBitmap& value);
  TLMDNumGlyphs NumGlyphs() const { return num_glyphs_; }
  // 0 and values above kMaxNumGlyphs are ignored.
  void SetNumGlyphs(TLMDNumGlyphs value);
  TLMDGlyphStyle Style() const { return style_; }
  void SetStyle(TLMDGlyphStyle value);
  // The colour of the bitmap's bottom-left pixel, left out when the glyph is drawn.
  TColor TransparentColor() const { return transparent_color_; }

  // The cell shown in State; 1 with one cell means the image made from cell 0.
  int CellIndex(TLMDButtonState State) const;
  // The image for State (transparent in TransparentColor), or nullptr when the
  // bitmap is empty.
  TBitmap* Image(TLMDButtonState State);

  // After every change of the picture, the cell count or the style.
  std::function<void()> OnChange;

 private:
  void Changed();
  std::unique_ptr<TBitmap> Prepare(TLMDButtonState State);

  TBitmap bitmap_;
  TLMDNumGlyphs num_glyphs_ = 1;
  TLMDGlyphStyle style_ = gsNormal;
  TColor transparent_color_ = clNone;
  std::array<std::unique_ptr<TBitmap>, 8> cache_;  // by state number
};
