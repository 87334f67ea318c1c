/*
 * Builds a fill whose nested bitmap and gradient report their changes through it, and copies one
 * fill into another with one change notice.
 */
#include "ui/LMDShapeFill.h"

TLMDShapeFill::TLMDShapeFill(TLMDFillStyle default_style) : style_(default_style) {
  // A change inside the bitmap or the gradient reaches this object's owner.
  bitmap_.OnChange = [this](TObject*) { NotifyChange(); };
  gradient_.OnChange = [this](TObject*) { NotifyChange(); };
}

void TLMDShapeFill::Assign(const TPersistent& Source) {
  if (auto* f = dynamic_cast<const TLMDShapeFill*>(&Source)) {
    // Self-assignment does nothing; the bracket holds back per-field notices, so EndUpdate(true)
    // sends one.
    if (f == this) return;
    BeginUpdate();
    AssignFill(*f);
    EndUpdate(true);
    return;
  }
  TLMDObject::Assign(Source);
}

void TLMDShapeFill::AssignFill(const TLMDShapeFill& Source) {
  SetStyle(Source.style_);
  bitmap_.Assign(Source.bitmap_);
  gradient_.Assign(Source.gradient_);
  SetTileMode(Source.tile_mode_);
}
