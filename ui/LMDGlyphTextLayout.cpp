/*
 * Copies alignment, arrangement, offsets and spacing between layouts. Assign brackets the copy
 * with BeginUpdate and EndUpdate(true) and passes any other source to TLMDObject.
 */
#include "ui/LMDGlyphTextLayout.h"

void TLMDGlyphTextLayout::Assign(const TPersistent& Source) {
  if (auto* l = dynamic_cast<const TLMDGlyphTextLayout*>(&Source)) {
    if (l == this) return;
    BeginUpdate();
    AssignLayout(*l);
    EndUpdate(true);
    return;
  }
  TLMDObject::Assign(Source);
}

// Assigns the fields directly rather than through SetProp, so it sends no change notices of its
// own.
void TLMDGlyphTextLayout::AssignLayout(const TLMDGlyphTextLayout& Source) {
  alignment_ = Source.alignment_;
  arrange_ = Source.arrange_;
  offset_x_ = Source.offset_x_;
  offset_y_ = Source.offset_y_;
  spacing_ = Source.spacing_;
}
