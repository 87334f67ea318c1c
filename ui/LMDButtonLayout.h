// The layout of a button: centred, with an optional drop-down arrow.
#pragma once

#include "framework/Graphics.h"
#include "ui/LMDGlyphTextLayout.h"

// Says which side of the text or the glyph the drop-down arrow sits on.
enum TLMDArrowPosition { apRightText, apLeftText, apRightGlyph, apLeftGlyph };
using TLMDDDArrowSize = int;  // 2 .. 10

class TLMDButtonLayout : public TLMDGlyphTextLayout {
 public:
  // Button layouts default to centred alignment.
  TLMDButtonLayout() : TLMDGlyphTextLayout(agCenter) {}
  void Assign(const TPersistent& Source) override;

  bool Arrow() const { return arrow_; }
  // The arrow setters go through SetProp, like the other properties of the layout.
  void SetArrow(bool value) { SetProp(arrow_, value); }
  TColor ArrowColor() const { return arrow_color_; }
  void SetArrowColor(TColor value) { SetProp(arrow_color_, value); }
  int ArrowIndent() const { return arrow_indent_; }
  void SetArrowIndent(int value) { SetProp(arrow_indent_, value); }
  TLMDArrowPosition ArrowPosition() const { return arrow_position_; }
  void SetArrowPosition(TLMDArrowPosition value) { SetProp(arrow_position_, value); }
  TLMDDDArrowSize ArrowSize() const { return arrow_size_; }
  void SetArrowSize(TLMDDDArrowSize value);

  // Room the arrow takes beside its text or glyph.
  int ArrowWidth() const { return 2 * arrow_size_ - 1 + arrow_indent_; }

 private:
  bool arrow_ = false;
  TColor arrow_color_ = clBlack;
  int arrow_indent_ = 3;
  TLMDArrowPosition arrow_position_ = apRightText;
  // With the defaults, ArrowWidth is 2 * 3 - 1 + 3 = 8 pixels.
  TLMDDDArrowSize arrow_size_ = 3;
};
