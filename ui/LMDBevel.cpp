/*
 * Paints a border around a rectangle and returns the rectangle left inside it. It has four modes:
 * custom bevels, standard border styles, edges on chosen sides and a sunken window edge.
 * ComputeExtent gives the total thickness and is cached in extent_ on each change; PaintBevel
 * draws nothing when it is 0. Every mode ends with BorderInnerWidth frames in the border colour,
 * painted only when not transparent.
 */
#include "ui/LMDBevel.h"

#include <algorithm>

#include "framework/Gdi.h"

namespace {

// One-pixel frames, Width times, light colour on the top and left sides.
TRect Frame3D(TCanvas& canvas, TRect r, TColor top_left, TColor bottom_right, int width) {
  // Each pass draws a one-pixel ring and shrinks r by 1, stopping early once r is empty. A 4x4
  // rectangle with width 5 stops after 2 passes.
  HDC dc = canvas.Handle();
  for (int i = 0; i < width && !r.IsEmpty(); ++i) {
    TGdiHandle<HBRUSH> tl(CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(top_left))));
    TGdiHandle<HBRUSH> br(CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(bottom_right))));
    // Top and left stop one pixel short, so bottom and right own the corners. For r (0,0,10,10),
    // top covers x 0..8 and right covers x 9 at full height.
    RECT top{r.Left, r.Top, r.Right - 1, r.Top + 1}, left{r.Left, r.Top, r.Left + 1, r.Bottom - 1};
    RECT bottom{r.Left, r.Bottom - 1, r.Right, r.Bottom},
        right{r.Right - 1, r.Top, r.Right, r.Bottom};
    FillRect(dc, &top, tl.get());
    FillRect(dc, &left, tl.get());
    FillRect(dc, &bottom, br.get());
    FillRect(dc, &right, br.get());
    r.Inflate(-1, -1);
  }
  return r;
}

TRect Frames(TCanvas& canvas, TRect r, TColor color, int count, bool paint) {
  // Transparent frames still take their space: r shrinks by count without painting, so the inner
  // area is the same either way.
  if (!paint) {
    r.Inflate(-count, -count);
    return r;
  }
  return Frame3D(canvas, r, color, color, count);
}

// A custom bevel of one style and width.
TRect CustomBevel(TCanvas& canvas, TRect r, TLMDBevelStyle style, int width, TColor light,
                  TColor shadow) {
  switch (style) {
    case bvLowered:
      return Frame3D(canvas, r, shadow, light, width);
    case bvRaised:
      return Frame3D(canvas, r, light, shadow, width);
    // Frame styles add a one-pixel ring in the opposite colours inside the bevel, which is why
    // ComputeExtent counts one extra pixel for them.
    case bvFrameLowered:
      r = Frame3D(canvas, r, shadow, light, width);
      return Frame3D(canvas, r, light, shadow, 1);
    case bvFrameRaised:
      r = Frame3D(canvas, r, light, shadow, width);
      return Frame3D(canvas, r, shadow, light, 1);
    case bvNormal:
      return Frame3D(canvas, r, clWindowFrame, clWindowFrame, width);
    default:
      return r;
  }
}

UINT EdgeOf(TLMDEdgeStyle style) {
  static constexpr UINT kEdges[] = {BDR_RAISEDINNER, BDR_RAISEDOUTER, BDR_SUNKENINNER,
                                    BDR_SUNKENOUTER, EDGE_BUMP,       EDGE_ETCHED,
                                    EDGE_RAISED,     EDGE_SUNKEN};
  // The style's position in its enum picks the entry, so this table's order has to match
  // TLMDEdgeStyle's.
  return kEdges[style];
}

TRect Edge(TCanvas& canvas, TRect r, UINT edge, UINT sides) {
  RECT rc = r;
  // BF_ADJUST makes DrawEdge shrink rc by the edge it drew; that shrunk rectangle is returned.
  DrawEdge(canvas.Handle(), &rc, edge, sides | BF_ADJUST);
  return rc;
}

}  // namespace

// Standard styles are 0 for none, 1 for the single-line styles and 2 for every other style.
int StandardBorderWidth(TLMDBorderStyle Style) {
  switch (Style) {
    case lsNone:
      return 0;
    case lsSingle:
    case lsLowered:
    case lsRaised:
    case lsSingleRaised:
    case lsSingleLowered:
      return 1;
    default:
      return 2;
  }
}

void TLMDBevel::Assign(const TPersistent& Source) {
  if (auto* b = dynamic_cast<const TLMDBevel*>(&Source)) {
    if (b == this) return;
    // Fields are copied directly, skipping the setters' clamps and the shadow pairing.
    BeginUpdate();
    mode_ = b->mode_;
    style_inner_ = b->style_inner_;
    style_outer_ = b->style_outer_;
    width_inner_ = b->width_inner_;
    width_outer_ = b->width_outer_;
    border_width_ = b->border_width_;
    border_inner_width_ = b->border_inner_width_;
    border_color_ = b->border_color_;
    light_color_ = b->light_color_;
    shadow_color_ = b->shadow_color_;
    border_sides_ = b->border_sides_;
    edge_style_ = b->edge_style_;
    standard_style_ = b->standard_style_;
    EndUpdate(true);
    return;
  }
  TLMDObject::Assign(Source);
}

void TLMDBevel::NotifyChange() {
  // extent_ is updated before listeners run, so they read the new thickness.
  extent_ = ComputeExtent();
  TLMDObject::NotifyChange();
}

void TLMDBevel::SetWidthInner(TLMDBevelWidth value) {
  // Bevel widths are kept in 0..50 and border widths in 0..255; for example, 80 stores 50.
  SetProp(width_inner_, std::clamp(value, 0, 50));
}
void TLMDBevel::SetWidthOuter(TLMDBevelWidth value) {
  SetProp(width_outer_, std::clamp(value, 0, 50));
}
void TLMDBevel::SetBorderWidth(TLMDBorderWidth value) {
  SetProp(border_width_, std::clamp(value, 0, 255));
}
void TLMDBevel::SetBorderInnerWidth(TLMDBorderWidth value) {
  SetProp(border_inner_width_, std::clamp(value, 0, 255));
}

void TLMDBevel::SetStyles(TLMDBevelStyle inner, TLMDBevelStyle outer, bool inner_set) {
  // The shadow style belongs to both sides at once.
  TLMDBevelStyle changed = inner_set ? inner : outer;
  TLMDBevelStyle before = inner_set ? style_inner_ : style_outer_;
  if (changed == before) return;
  // Setting inner to bvShadow makes both sides shadow. Changing inner from shadow to bvLowered
  // sets outer to bvNone, leaving only the lowered inner bevel.
  if (changed == bvShadow) {
    inner = outer = bvShadow;
  } else if (before == bvShadow) {
    (inner_set ? outer : inner) = bvNone;
  }
  style_inner_ = inner;
  style_outer_ = outer;
  NotifyChange();
}

int TLMDBevel::ComputeExtent() const {
  switch (mode_) {
    case bmCustom: {
      if (style_inner_ == bvShadow) return width_inner_ + border_inner_width_;
      // Example: border 1, outer bvRaised width 2 and inner bvFrameLowered width 1 give 1 + 2 + 1
      // + 1 = 5.
      int extent = border_width_ + border_inner_width_;
      auto add = [&](TLMDBevelStyle style, int width) {
        if (style == bvNone) return;
        extent += width;
        if (style == bvFrameLowered || style == bvFrameRaised) ++extent;
      };
      add(style_outer_, width_outer_);
      add(style_inner_, width_inner_);
      return extent;
    }
    case bmStandard:
      return StandardBorderWidth(standard_style_) + border_inner_width_;
    case bmEdge:
      // Any side counts 2 pixels, matching the fixed Inflate(-2, -2) in PaintBevel.
      return (border_sides_ ? 2 : 0) + border_inner_width_;
    case bmWindows:
      return border_inner_width_ + 2;
  }
  return 0;
}

TRect TLMDBevel::PaintBevel(TCanvas& Canvas, const TRect& Rect, bool Transparent) {
  if (extent_ == 0) return Rect;
  TRect r = Rect;
  switch (mode_) {
    case bmCustom:
      if (style_inner_ == bvShadow) {
        // A drop shadow along the right and bottom edges.
        int w = width_inner_;
        Canvas.Brush().SetStyle(bsSolid);
        Canvas.Brush().SetColor(shadow_color_);
        // The right strip starts w below the top and the bottom strip starts w right of the left
        // edge, so the shadow is offset. The inner rectangle still shrinks by w on all four sides.
        Canvas.FillRect(::Rect(r.Right - w, r.Top + w, r.Right, r.Bottom));
        Canvas.FillRect(::Rect(r.Left + w, r.Bottom - w, r.Right - w, r.Bottom));
        r.Inflate(-w, -w);
      } else {
        // Custom borders are painted outside in: outer bevel, border frames, then inner bevel.
        r = CustomBevel(Canvas, r, style_outer_, width_outer_, light_color_, shadow_color_);
        r = Frames(Canvas, r, border_color_, border_width_, !Transparent);
        r = CustomBevel(Canvas, r, style_inner_, width_inner_, light_color_, shadow_color_);
      }
      break;
    case bmStandard:
      switch (standard_style_) {
        case lsNone:
          break;
        case lsSingle:
          r = Frame3D(Canvas, r, clWindowFrame, clWindowFrame, 1);
          break;
        case lsLowered:
          r = Frame3D(Canvas, r, shadow_color_, light_color_, 1);
          break;
        case lsRaised:
          r = Frame3D(Canvas, r, light_color_, shadow_color_, 1);
          break;
        case lsRaisedspb:
          r = Edge(Canvas, r, BDR_RAISEDOUTER, BF_RECT | BF_SOFT);
          r = Edge(Canvas, r, BDR_RAISEDINNER, BF_RECT);
          break;
        case lsLoweredspb:
          r = Edge(Canvas, r, EDGE_SUNKEN, BF_RECT | BF_SOFT);
          break;
        case lsRaisedExt:
        case lsDoubleRaised:
          r = Edge(Canvas, r, EDGE_RAISED, BF_RECT);
          break;
        case lsLoweredExt:
        case lsDoubleLowered:
        case lsWindowBorder:
          r = Edge(Canvas, r, EDGE_SUNKEN, BF_RECT);
          break;
        case lsFrameInset:
          r = Edge(Canvas, r, EDGE_ETCHED, BF_RECT);
          break;
        case lsFrameOffset:
          r = Edge(Canvas, r, EDGE_BUMP, BF_RECT);
          break;
        case lsSingleRaised:
          r = Edge(Canvas, r, BDR_RAISEDINNER, BF_RECT);
          break;
        case lsSingleLowered:
          r = Edge(Canvas, r, BDR_SUNKENOUTER, BF_RECT);
          break;
      }
      break;
    case bmEdge: {
      UINT sides = 0;
      if (border_sides_ & fsLeft) sides |= BF_LEFT;
      if (border_sides_ & fsTop) sides |= BF_TOP;
      if (border_sides_ & fsRight) sides |= BF_RIGHT;
      if (border_sides_ & fsBottom) sides |= BF_BOTTOM;
      if (sides) {
        RECT rc = r;
        // Without BF_ADJUST, r shrinks by a fixed 2 on every side, even when only some sides are
        // drawn.
        DrawEdge(Canvas.Handle(), &rc, EdgeOf(edge_style_), sides);
        r.Inflate(-2, -2);
      }
      break;
    }
    case bmWindows:
      r = Edge(Canvas, r, EDGE_SUNKEN, BF_RECT);
      break;
  }
  return Frames(Canvas, r, border_color_, border_inner_width_, !Transparent);
}
