// Where a glyph and a text stand relative to each other and inside a rectangle.
#pragma once

#include "ui/LMDGraph.h"
#include "ui/LMDObject.h"

enum TLMDTextArrange {
  taLeft,
  taLeftTop,
  taRight,
  taRightTop,
  taTop,
  taTopLeft,
  taBottom,
  taBottomLeft
};

class TLMDGlyphTextLayout : public TLMDObject {
 public:
  TLMDGlyphTextLayout() = default;
  void Assign(const TPersistent& Source) override;

  TLMDAlignment Alignment() const { return alignment_; }
  void SetAlignment(TLMDAlignment value) { SetProp(alignment_, value); }
  // Where the text stands relative to the glyph.
  TLMDTextArrange AlignText2Glyph() const { return arrange_; }
  void SetAlignText2Glyph(TLMDTextArrange value) { SetProp(arrange_, value); }
  int OffsetX() const { return offset_x_; }
  void SetOffsetX(int value) { SetProp(offset_x_, value); }
  int OffsetY() const { return offset_y_; }
  void SetOffsetY(int value) { SetProp(offset_y_, value); }
  // Pixels between glyph and text.
  int Spacing() const { return spacing_; }
  void SetSpacing(int value) { SetProp(spacing_, value); }

 protected:
  explicit TLMDGlyphTextLayout(TLMDAlignment default_alignment) : alignment_(default_alignment) {}
  void AssignLayout(const TLMDGlyphTextLayout& Source);

 private:
  TLMDAlignment alignment_ = agTopLeft;
  TLMDTextArrange arrange_ = taRight;
  int offset_x_ = 0;
  int offset_y_ = 0;
  int spacing_ = 2;
};
