// A shape fill with a brush, an alignment and offsets for a lone bitmap, and options,
// that fills rectangles.
#pragma once

#include "framework/Canvas.h"
#include "framework/Graphics.h"
#include "framework/Types.h"
#include "ui/LMDGraph.h"
#include "ui/LMDShapeFill.h"

enum TLMDFillOption : unsigned { foFillInner = 1, foQuickDraw = 2, foGrUseBitmap = 4 };
using TLMDFillOptions = unsigned;

class TLMDFillObject : public TLMDShapeFill {
 public:
  TLMDFillObject();
  void Assign(const TPersistent& Source) override;

  TLMDAlignment Alignment() const { return alignment_; }
  void SetAlignment(TLMDAlignment value) { SetPlacement(alignment_, value); }
  TBrush& Brush() { return brush_; }
  void SetBrush(const TBrush& value) { brush_.Assign(value); }
  int OffsetX() const { return offset_x_; }
  void SetOffsetX(int value) { SetPlacement(offset_x_, value); }
  int OffsetY() const { return offset_y_; }
  void SetOffsetY(int value) { SetPlacement(offset_y_, value); }
  TLMDFillOptions Options() const { return options_; }
  void SetOptions(TLMDFillOptions value) { SetProp(options_, value); }

  // Fills Rect as Style says; Color is the owner's background colour. False when
  // nothing was filled for the style (none, or an empty bitmap).
  bool FillRectangle(TCanvas& Canvas, const TRect& Rect, TColor Color);

 private:
  // The placement of a lone bitmap is only seen with a bitmap style without tiling.
  template <class T>
  void SetPlacement(T& field, T value) {
    if (field == value) return;
    field = value;
    if ((Style() == sfBitmap || Style() == sfBitmapList) && TileMode() == tmNone) NotifyChange();
  }
  void FillBackground(TCanvas& Canvas, const TRect& Rect, TColor Color);

  TLMDAlignment alignment_ = agTopLeft;
  TBrush brush_;
  int offset_x_ = 0;
  int offset_y_ = 0;
  TLMDFillOptions options_ = foFillInner | foGrUseBitmap;
};
