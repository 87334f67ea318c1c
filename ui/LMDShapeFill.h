// How an area is filled: nothing, a brush, a brush bitmap, a bitmap, a bitmap from an
// image list, or a gradient.
#pragma once

#include "framework/Bitmap.h"
#include "ui/LMDGradient.h"
#include "ui/LMDObject.h"

enum TLMDFillStyle { sfNone, sfBrushBitmap, sfBrush, sfBitmap, sfBitmapList, sfGradient };
enum TLMDTileMode { tmNone, tmCenter, tmStretch, tmTile };

class TLMDShapeFill : public TLMDObject {
 public:
  TLMDShapeFill() : TLMDShapeFill(sfBrush) {}
  void Assign(const TPersistent& Source) override;

  TLMDFillStyle Style() const { return style_; }
  void SetStyle(TLMDFillStyle value) { SetProp(style_, value); }
  TBitmap& Bitmap() { return bitmap_; }
  // Copies the picture.
  void SetBitmap(const TBitmap& value) { bitmap_.Assign(value); }
  TLMDGradient& Gradient() { return gradient_; }
  // Copies the gradient's values.
  void SetGradient(const TLMDGradient& value) { gradient_.Assign(value); }
  TLMDTileMode TileMode() const { return tile_mode_; }
  void SetTileMode(TLMDTileMode value) { SetProp(tile_mode_, value); }
  // Filled by an owner from its image list.
  TBitmap& ListBitmap() { return list_bitmap_; }

 protected:
  explicit TLMDShapeFill(TLMDFillStyle default_style);
  // Copies the values of this class, without an update bracket.
  void AssignFill(const TLMDShapeFill& Source);

 private:
  TLMDFillStyle style_;
  TBitmap bitmap_;
  TBitmap list_bitmap_;
  TLMDGradient gradient_;
  TLMDTileMode tile_mode_ = tmTile;
};
