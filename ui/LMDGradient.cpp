/*
 * Keeps a gradient's colour table, and with PaletteRealize its palette, in step with its
 * properties. The constructor and each NotifyChange rebuild both through CalculateColors before
 * the base notification runs, and PaintGradient hands them to the free painting function.
 */
#include "ui/LMDGradient.h"

#include <algorithm>

TLMDGradient::TLMDGradient() {
  // Builds the default table at once: 16 colours from blue to black.
  CalculateColors();
}

TLMDGradient::~TLMDGradient() = default;

void TLMDGradient::Assign(const TPersistent& Source) {
  if (auto* g = dynamic_cast<const TLMDGradient*>(&Source)) {
    if (g == this) return;
    BeginUpdate();
    SetColor(g->color_);
    SetEndColor(g->end_color_);
    SetColorCount(g->color_count_);
    SetStyle(g->style_);
    SetPaletteRealize(g->palette_realize_);
    SetTwoColors(g->two_colors_);
    SetColorList(g->color_list_);
    EndUpdate(true);
    return;
  }
  TLMDObject::Assign(Source);
}

void TLMDGradient::NotifyChange() {
  CalculateColors();
  TLMDObject::NotifyChange();
}

void TLMDGradient::SetColorCount(TLMDColorCount value) {
  SetProp(color_count_, std::clamp(value, LMDMinColorCount, LMDMaxColorCount));
}

void TLMDGradient::CalculateColors() {
  // The old palette is released and the table emptied first, so with TwoColors off and fewer than
  // two list colours both stay empty.
  palette_.reset();
  colors_.clear();
  if (two_colors_) {
    colors_ = TwoColorTable(color_, end_color_, color_count_);
  } else if (color_list_.size() >= 2) {
    const int m = static_cast<int>(color_list_.size());
    // Each segment gets ColorCount / m entries: 16 colours over a list of 3 give s = 5 and 5 + 4 =
    // 9 entries. A list longer than ColorCount makes s 0 and leaves the table empty.
    const int s = color_count_ / m;
    colors_ = TwoColorTable(color_list_[0], color_list_[1], s);
    // Segment j runs from list colour j to j + 1, covering the remaining m - 2 pairs.
    for (int j = 1; j <= m - 2; ++j) {
      std::vector<TColor> segment = TwoColorTable(color_list_[j], color_list_[j + 1], s);
      // The first entry repeats the previous segment's last.
      if (segment.size() > 1) colors_.insert(colors_.end(), segment.begin() + 1, segment.end());
    }
  }
  // The palette is built from the finished table, so it has one entry per table colour.
  if (palette_realize_) palette_ = CreateColorPalette(colors_);
}

// Palette() may be null here; the free PaintGradient uses it only when it is non-null and Flags
// has grfUsePalette.
void TLMDGradient::PaintGradient(TCanvas& Canvas, const TRect& Rect, int ClipOffset,
                                 int Flags) const {
  ::PaintGradient(Canvas, Rect, style_, ClipOffset, Flags, palette_.get(), colors_);
}
