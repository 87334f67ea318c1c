/*
 * Copies 3D caption settings from another caption and derives pixel sizes from the style and
 * depths. Both size methods switch on the style and use the light depth, the shadow depth, or
 * their sum.
 */
#include "ui/LMD3DCaption.h"

#include <algorithm>

void TLMD3DCaption::Assign(const TPersistent& Source) {
  if (auto* c = dynamic_cast<const TLMD3DCaption*>(&Source)) {
    // Assigning a caption to itself is a no-op.
    if (c == this) return;
    // The copy is wrapped in one update, so the settings change together.
    BeginUpdate();
    Assign3D(*c);
    EndUpdate(true);
    return;
  }
  // A source that is not a TLMD3DCaption goes to the base class.
  TLMDObject::Assign(Source);
}

void TLMD3DCaption::Assign3D(const TLMD3DCaption& Source) {
  style_ = Source.style_;
  disabled_style_ = Source.disabled_style_;
  light_depth_ = Source.light_depth_;
  shadow_depth_ = Source.shadow_depth_;
  light_color_ = Source.light_color_;
  shadow_color_ = Source.shadow_color_;
  orientation_ = Source.orientation_;
  tracing_ = Source.tracing_;
}

// For example, tdSunkenShadow with both depths at their default of 1 adds 2; tdNone and tdOutline
// add nothing.
int TLMD3DCaption::StyleExtra() const {
  switch (style_) {
    case tdSunken:
    case tdRaised:
      return light_depth_;
    case tdShadow:
    case tdExtrude:
    case tdExtrudeEnh:
      return shadow_depth_;
    case tdSunkenShadow:
    case tdRaisedShadow:
    case tdPColorSunken:
    case tdPColorRaised:
      return light_depth_ + shadow_depth_;
    default:
      return 0;
  }
}

int TLMD3DCaption::StyleDepth() const {
  int d = 0;
  switch (style_) {
    case tdSunken:
    case tdRaised:
      // Integer halving minus one: a depth of 1 gives -1, clamped to 0 below, and a depth of 4
      // gives 1.
      d = light_depth_ / 2 - 1;
      break;
    case tdSunkenShadow:
    case tdRaisedShadow:
    case tdPColorSunken:
    case tdPColorRaised:
      d = (light_depth_ + shadow_depth_) / 2 - 1;
      break;
    case tdShadow:
    case tdExtrude:
    case tdExtrudeEnh:
      d = shadow_depth_ / 2 - 1;
      break;
    default:
      break;
  }
  return std::max(0, d);
}
