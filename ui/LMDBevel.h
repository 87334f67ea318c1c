// A frame description: its extent is taken off each side of a rectangle before
// content is placed in it.
#pragma once

#include "framework/Canvas.h"
#include "framework/Graphics.h"
#include "framework/Types.h"
#include "ui/LMDObject.h"

enum TLMDBevelMode { bmCustom, bmStandard, bmEdge, bmWindows };
enum TLMDBevelStyle {
  bvNone,
  bvLowered,
  bvRaised,
  bvFrameLowered,
  bvFrameRaised,
  bvNormal,
  bvShadow
};
// Border sides are bit flags. All four together make 15, which is also the mask that
// SetBorderSides applies.
enum TLMDBorderSide : unsigned { fsBottom = 1, fsLeft = 2, fsRight = 4, fsTop = 8 };
using TLMDBorderSides = unsigned;
enum TLMDEdgeStyle {
  etRaisedInner,
  etRaisedOuter,
  etSunkenInner,
  etSunkenOuter,
  etBump,
  etEtched,
  etRaised,
  etSunken
};
enum TLMDBorderStyle {
  lsNone,
  lsSingle,
  lsLowered,
  lsRaised,
  lsRaisedspb,
  lsLoweredspb,
  lsRaisedExt,
  lsLoweredExt,
  lsFrameInset,
  lsFrameOffset,
  lsWindowBorder,
  lsSingleRaised,
  lsSingleLowered,
  lsDoubleRaised,
  lsDoubleLowered
};
using TLMDBevelWidth = int;   // 0 .. 50
using TLMDBorderWidth = int;  // 0 .. 255

// A bevel describing a frame. Its settings are read through getters and changed through setters,
// and Extent gives the room it takes off each side.
class TLMDBevel : public TLMDObject {
 public:
  TLMDBevel() = default;
  void Assign(const TPersistent& Source) override;
  // Recomputes the extent before the change handler runs.
  void NotifyChange() override;

  TLMDBevelMode Mode() const { return mode_; }
  void SetMode(TLMDBevelMode value) { SetProp(mode_, value); }
  TLMDBevelStyle StyleInner() const { return style_inner_; }
  // Both style setters go through SetStyles. Each passes the other style unchanged and a flag
  // saying which one was set.
  void SetStyleInner(TLMDBevelStyle value) { SetStyles(value, style_outer_, true); }
  TLMDBevelStyle StyleOuter() const { return style_outer_; }
  void SetStyleOuter(TLMDBevelStyle value) { SetStyles(style_inner_, value, false); }
  TLMDBevelWidth WidthInner() const { return width_inner_; }
  void SetWidthInner(TLMDBevelWidth value);
  TLMDBevelWidth WidthOuter() const { return width_outer_; }
  void SetWidthOuter(TLMDBevelWidth value);
  TLMDBorderWidth BorderWidth() const { return border_width_; }
  void SetBorderWidth(TLMDBorderWidth value);
  TLMDBorderWidth BorderInnerWidth() const { return border_inner_width_; }
  void SetBorderInnerWidth(TLMDBorderWidth value);
  TColor BorderColor() const { return border_color_; }
  void SetBorderColor(TColor value) { SetProp(border_color_, value); }
  TColor LightColor() const { return light_color_; }
  void SetLightColor(TColor value) { SetProp(light_color_, value); }
  TColor ShadowColor() const { return shadow_color_; }
  void SetShadowColor(TColor value) { SetProp(shadow_color_, value); }
  TLMDBorderSides BorderSides() const { return border_sides_; }
  // Bits outside the four sides are dropped: 0x1F is stored as 15.
  void SetBorderSides(TLMDBorderSides value) { SetProp(border_sides_, value & 15u); }
  TLMDEdgeStyle EdgeStyle() const { return edge_style_; }
  void SetEdgeStyle(TLMDEdgeStyle value) { SetProp(edge_style_, value); }
  TLMDBorderStyle StandardStyle() const { return standard_style_; }
  void SetStandardStyle(TLMDBorderStyle value) { SetProp(standard_style_, value); }

  // The width taken off each side.
  int Extent() const { return extent_; }
  // Draws the frame and returns the rectangle inside it. A transparent bevel leaves
  // the plain border frames unpainted (they still take their room).
  TRect PaintBevel(TCanvas& Canvas, const TRect& Rect, bool Transparent = false);

 private:
  void SetStyles(TLMDBevelStyle inner, TLMDBevelStyle outer, bool inner_set);
  // ComputeExtent is const and returns the width, so it only reads the settings.
  int ComputeExtent() const;

  TLMDBevelMode mode_ = bmCustom;
  TLMDBevelStyle style_inner_ = bvNone;
  TLMDBevelStyle style_outer_ = bvNone;
  // Both bevel widths start at 1 pixel and the border widths at 0.
  TLMDBevelWidth width_inner_ = 1;
  TLMDBevelWidth width_outer_ = 1;
  TLMDBorderWidth border_width_ = 0;
  TLMDBorderWidth border_inner_width_ = 0;
  TColor border_color_ = clBtnFace;
  TColor light_color_ = clBtnHighlight;
  TColor shadow_color_ = clBtnShadow;
  // By default the border covers all four sides (15).
  TLMDBorderSides border_sides_ = fsBottom | fsLeft | fsRight | fsTop;
  // The edge and standard styles have their own fields; with the defaults, the edge style is
  // etEtched and the standard style is lsSingleLowered.
  TLMDEdgeStyle edge_style_ = etEtched;
  TLMDBorderStyle standard_style_ = lsSingleLowered;
  // extent_ holds the cached width that Extent returns. It starts at 0, and the NotifyChange
  // comment says it is recomputed before the change handler runs.
  int extent_ = 0;
};

// Width of a standard border style on each side.
int StandardBorderWidth(TLMDBorderStyle Style);
