// Measuring and drawing captions with their effects, and laying out a glyph with a
// text inside a rectangle.
#pragma once

#include <string>

#include "framework/Bitmap.h"
#include "framework/Canvas.h"
#include "framework/GdiTypes.h"
#include "framework/Graphics.h"
#include "framework/Types.h"
#include "ui/LMD3DCaption.h"
#include "ui/LMDGlyphTextLayout.h"

// Flags of DrawCaption and DrawGlyphAndText.
inline constexpr int gtfEnabled = 0x0002;       // draw in the font colour
inline constexpr int gtfDisabled3D = 0x0004;    // disabled text (dsAuto) drawn sunken
inline constexpr int gtfClip = 0x0008;          // clip to the clip (or text) rectangle
inline constexpr int gtfNoPlacement = 0x0020;   // keep the boxes relative to (0, 0)
inline constexpr int gtfMeasureOnly = 0x0200;   // lay out, draw nothing
inline constexpr int gtfReserveGlyph = 0x0400;  // keep the glyph's place though not drawn
inline constexpr int gtfClipTextBox = 0x0800;   // cut the text box at the rectangle

// The box Text occupies with the effects of Caption (nullptr: none) in Font. Box holds
// the available room on entry (its width limits DT_WORDBREAK text). Format may carry
// DT_WORDBREAK (multi-line text) and DT_NOPREFIX ("&" is not an accelerator mark).
// For a rotated TLMDFxCaption the box starts at (0, 0) and PosX/PosY are written.
void MeasureCaption(const std::string& Text, TLMD3DCaption* Caption, const TFont& Font, TRect& Box,
                    UINT Format);

// Draws Text with the effects of Caption in TextRect (rotated text: from the point
// TextRect's top-left + (PosX, PosY)). ClipRect may be nullptr.
void DrawCaption(TCanvas& Canvas, const std::string& Text, TLMD3DCaption* Caption,
                 const TRect* ClipRect, int Flags, UINT Format, const TRect& TextRect);

// Where DrawGlyphAndText put the text and the glyph.
struct TLMDGlyphTextPlacement {
  TRect Text;
  TRect Glyph;
  TRect Arrow;  // empty without a drop-down arrow
};

// Lays out and draws Glyph (may be nullptr or empty) and Text in Rect as Layout says.
// The glyph leaves out its transparent colour. Format may carry DT_WORDBREAK for
// multi-line text and DT_NOPREFIX.
TLMDGlyphTextPlacement DrawGlyphAndText(TCanvas& Canvas, const std::string& Text,
                                        TLMD3DCaption* Caption, const TRect& Rect, TBitmap* Glyph,
                                        const TLMDGlyphTextLayout& Layout, int Flags, UINT Format);
