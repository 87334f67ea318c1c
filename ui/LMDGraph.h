// Alignment of boxes and painting of colour tables as gradients.
#pragma once

#include <vector>

#include "framework/Canvas.h"
#include "framework/GdiTypes.h"
#include "framework/Graphics.h"
#include "framework/Types.h"

enum TLMDAlignment {
  agTopLeft,
  agTopCenter,
  agTopRight,
  agCenterLeft,
  agCenter,
  agCenterRight,
  agBottomLeft,
  agBottomCenter,
  agBottomRight
};

enum TLMDGradientStyle {
  gstHorizontal,
  gstVertical,
  gstSquare,
  gstElliptic,
  gstTopLeft,
  gstTopRight,
  gstBottomLeft,
  gstBottomRight,
  gstTopLeftDiagonal,
  gstTopRightDiagonal
};

// Flags of PaintGradient.
inline constexpr int grfClip = 0x0001;        // clip to the rectangle (direct painting)
inline constexpr int grfUseBitmap = 0x0004;   // paint through an off-screen bitmap
inline constexpr int grfUsePalette = 0x1000;  // select and realise the palette

// A box of Box's size placed in Outer as Alignment says; it may overhang Outer.
TRect AlignRectangle(TLMDAlignment Alignment, const TRect& Box, const TRect& Outer);

// The two-colour ramp: Count entries from the RGB of From to the RGB of To.
std::vector<TColor> TwoColorTable(TColor From, TColor To, int Count);
// A logical palette with one entry per colour.
TGdiHandle<HPALETTE> CreateColorPalette(const std::vector<TColor>& Colors);

// Paints Colors as bands of Style in Rect. ClipOffset packs an x offset (low 16 bits)
// and a y offset (high 16 bits) for the clip region.
void PaintGradient(TCanvas& Canvas, const TRect& Rect, TLMDGradientStyle Style, int ClipOffset,
                   int Flags, HPALETTE Palette, const std::vector<TColor>& Colors);
void PaintTwoColorGradient(TCanvas& Canvas, const TRect& Rect, TColor StartColor, TColor EndColor,
                           int Count, TLMDGradientStyle Style, int ClipOffset, int Flags);
