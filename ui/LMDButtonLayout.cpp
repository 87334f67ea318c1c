/*
 * Copies a button layout's arrow settings along with the base layout between update brackets, and
 * keeps the arrow size within 2 to 10.
 */
#include "ui/LMDButtonLayout.h"

#include <algorithm>

void TLMDButtonLayout::Assign(const TPersistent& Source) {
  auto* l = dynamic_cast<const TLMDButtonLayout*>(&Source);
  if (!l) {
    TLMDGlyphTextLayout::Assign(Source);
    return;
  }
  // Self-assignment does nothing.
  if (l == this) return;
  BeginUpdate();
  AssignLayout(*l);
  arrow_ = l->arrow_;
  arrow_color_ = l->arrow_color_;
  arrow_indent_ = l->arrow_indent_;
  arrow_position_ = l->arrow_position_;
  arrow_size_ = l->arrow_size_;
  EndUpdate(true);
}

void TLMDButtonLayout::SetArrowSize(TLMDDDArrowSize value) {
  // Out-of-range sizes are clamped, not rejected: 12 becomes 10 and 0 becomes 2.
  SetProp(arrow_size_, std::clamp(value, 2, 10));
}
