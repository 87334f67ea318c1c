// Placement of a glyph and a text by DrawGlyphAndText.
#include <gtest/gtest.h>

#include <string>

#include "framework/Bitmap.h"
#include "framework/Gdi.h"
#include "ui/LMDButtonLayout.h"
#include "ui/LMDFillObject.h"
#include "ui/LMDFxCaption.h"
#include "ui/LMDGraphUtils.h"

namespace {

// Returns the text extent of the string in the given font on a screen device context; the layout
// results are compared against it.
SIZE ScreenExtent(const TFont& font, const std::string& text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font.Handle());
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, text.data(), int(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size;
}

// Draws a glyph with a 2-pixel fuchsia border around a navy square; the tests expect the border
// colour to be left out when drawn.
void MakeGlyph(TBitmap& glyph, int w, int h) {
  glyph.SetSize(w, h);
  glyph.Canvas().Brush().SetColor(clFuchsia);
  glyph.Canvas().FillRect(Rect(0, 0, w, h));
  glyph.Canvas().Brush().SetColor(clNavy);
  glyph.Canvas().FillRect(Rect(2, 2, w - 2, h - 2));
}

TEST(GlyphAndTextTest, ButtonLayoutCentresGlyphSpacingAndCaption) {
  // The exit button: 68 x 28, content inside a 2-pixel frame, glyph cell 18 x 18.
  TBitmap face;
  // The face is light grey so the transparent border and the black caption can be told apart from
  // it.
  face.SetSize(68, 28);
  face.Canvas().Brush().SetColor(0xEAEAEA);
  face.Canvas().FillRect(Rect(0, 0, 68, 28));
  TBitmap glyph;
  MakeGlyph(glyph, 18, 18);
  TLMDButtonLayout layout;
  TLMDFxCaption fx;
  const SIZE text = ScreenExtent(face.Canvas().Font(), "Exit");
  // The caption's measured box is its extent plus 2 in each direction.
  const int tw = text.cx + 2, th = text.cy + 2;  // measured box
  const TRect content = Rect(2, 2, 66, 26);
  TLMDGlyphTextPlacement at = DrawGlyphAndText(face.Canvas(), "Exit", &fx, content, &glyph, layout,
                                               gtfEnabled | gtfDisabled3D, 0);
  const int cw = 18 + 2 + tw, ch = std::max(18, th);
  // The glyph, the 2-pixel spacing and the text box are centred as one block in the 64 x 24
  // content. If "Exit" measured 22 x 16, then tw is 24, th 18, cw 44, ch 18, px 2 + 10 = 12 and py
  // 2 + 3 = 5.
  const int px = 2 + (64 - cw) / 2, py = 2 + (24 - ch) / 2;
  EXPECT_EQ(at.Glyph, Bounds(px, py + (ch - 18) / 2, 18, 18));
  // The text sits 20 pixels right of the block start for the glyph and spacing, plus 1 for the
  // margin inside its measured box.
  EXPECT_EQ(at.Text, Bounds(px + 20 + 1, py + (ch - th) / 2 + 1, tw, th));
  // The glyph leaves out its transparent colour; the caption is in the font colour.
  EXPECT_EQ(face.Canvas().Pixel(at.Glyph.Left, at.Glyph.Top), 0xEAEAEA);
  EXPECT_EQ(face.Canvas().Pixel(at.Glyph.Left + 9, at.Glyph.Top + 9), clNavy);
  int ink = 0;
  for (int y = at.Text.Top; y < at.Text.Bottom; ++y)
    for (int x = at.Text.Left; x < at.Text.Right; ++x) ink += face.Canvas().Pixel(x, y) == 0;
  EXPECT_GT(ink, 10);
}

TEST(GlyphAndTextTest, MenuBandPutsTheTurnedTitleAtTheBottomCentre) {
  const int band_height = 156;
  TBitmap band;
  band.SetSize(26, band_height);
  TLMDFillObject fill;
  fill.SetStyle(sfGradient);
  fill.Gradient().SetColor(clBlack);
  fill.Gradient().SetEndColor(clBlue);
  fill.Gradient().SetColorCount(64);
  // The gradient runs from black at the top of the band to blue at the bottom.
  fill.FillRectangle(band.Canvas(), Rect(0, 0, 26, band_height), clBtnFace);
  TFont& font = band.Canvas().Font();
  font.SetName("Arial");
  font.SetHeight(-19);
  font.SetStyle(fsBold | fsItalic);
  font.SetColor(clWhite);
  TLMDGlyphTextLayout layout;
  // The turned title is aligned to the bottom centre and nudged 2 pixels up.
  layout.SetAlignment(agBottomCenter);
  layout.SetAlignText2Glyph(taTop);
  layout.SetOffsetY(-2);
  TLMDFxCaption fx;
  fx.SetAngle(90);
  const std::string title = "Korvatis Server";
  const SIZE size = ScreenExtent(font, title);
  TLMDGlyphTextPlacement at =
      DrawGlyphAndText(band.Canvas(), title, &fx, Rect(0, 0, 26, band_height), nullptr, layout,
                       gtfEnabled, DT_NOPREFIX);
  // As in MeasureCaption, the turned box swaps the halved, rounded-down extent and adds 2.
  const int box_w = 2 * (size.cy / 2) + 2;
  EXPECT_EQ(at.Text.Width(), box_w);
  EXPECT_EQ(at.Text.Height(), 2 * (size.cx / 2) + 2);
  const TPoint origin(at.Text.Left + fx.PosX(), at.Text.Top + fx.PosY());
  // In a 156-pixel band the origin lands 3 pixels above the bottom and 1 pixel into the centred
  // box.
  EXPECT_EQ(origin, Point((26 - box_w) / 2 + 1, band_height - 3));
  // White letters on the gradient, running up from the origin.
  int white = 0, below = 0;
  // No white pixel lies below the origin, so the turned letters run only upward.
  for (int y = 0; y < band_height; ++y)
    for (int x = 0; x < 26; ++x)
      if (band.Canvas().Pixel(x, y) == clWhite) {
        ++white;
        below += y > origin.Y;
      }
  EXPECT_GT(white, 50);
  EXPECT_EQ(below, 0);
  // The left column keeps the gradient's end colours at both ends of the band.
  EXPECT_EQ(band.Canvas().Pixel(0, band_height - 1), clBlue);
  EXPECT_EQ(band.Canvas().Pixel(0, 0), clBlack);
}

TEST(GlyphAndTextTest, EveryArrangement) {
  TBitmap canvas_owner;
  canvas_owner.SetSize(10, 10);
  TBitmap glyph;
  MakeGlyph(glyph, 10, 40);  // taller than the text
  const SIZE text = ScreenExtent(canvas_owner.Canvas().Font(), "Help");
  // Text and glyph boxes are separated by 2 pixels of spacing. The glyph is taller and the text
  // wider, so the cases exercise centring on both axes.
  const int tw = text.cx + 2, th = text.cy + 2, gw = 10, gh = 40, sp = 2;
  ASSERT_LT(th, gh);
  ASSERT_GT(tw, gw);
  // With text left of the glyph, the glyph sits tw + sp to the right and the text is centred
  // vertically against it. Top and bottom arrangements stack the two, with the glyph centred
  // horizontally except in the left variants.
  struct Case {
    TLMDTextArrange arrange;
    TPoint text, glyph;
  } cases[] = {
      {taLeft, {0, (gh - th) / 2}, {tw + sp, 0}},   {taLeftTop, {0, (gh - th) / 2}, {tw + sp, 0}},
      {taRight, {gw + sp, (gh - th) / 2}, {0, 0}},  {taRightTop, {gw + sp, (gh - th) / 2}, {0, 1}},
      {taTop, {0, 0}, {(tw - gw) / 2, th + sp}},    {taTopLeft, {0, 0}, {0, th + sp}},
      {taBottom, {0, gh + sp}, {(tw - gw) / 2, 0}}, {taBottomLeft, {0, gh + sp}, {0, 0}},
  };
  for (const Case& c : cases) {
    TLMDGlyphTextLayout layout;
    layout.SetAlignText2Glyph(c.arrange);
    layout.SetOffsetX(3);
    layout.SetOffsetY(-1);
    TLMDGlyphTextPlacement at =
        DrawGlyphAndText(canvas_owner.Canvas(), "Help", nullptr, Rect(50, 50, 200, 200), &glyph,
                         layout, gtfEnabled | gtfNoPlacement | gtfMeasureOnly, 0);
    EXPECT_EQ(at.Text, Bounds(c.text.X + 3, c.text.Y - 1, tw, th)) << c.arrange;
    EXPECT_EQ(at.Glyph, Bounds(c.glyph.X + 3, c.glyph.Y - 1, gw, gh)) << c.arrange;
  }
  // The canvas stays untouched because only measuring was asked for.
  EXPECT_EQ(canvas_owner.Canvas().Pixel(0, 0), clWhite);
}

TEST(GlyphAndTextTest, SpacingOnlyBetweenTwoPartsAndClippedTextBox) {
  TBitmap owner;
  owner.SetSize(10, 10);
  TLMDGlyphTextLayout layout;  // agTopLeft, taRight
  const SIZE text = ScreenExtent(owner.Canvas().Font(), "Minimize");
  TLMDGlyphTextPlacement at =
      DrawGlyphAndText(owner.Canvas(), "Minimize", nullptr, Rect(10, 10, 30, 20), nullptr, layout,
                       gtfEnabled | gtfMeasureOnly, 0);
  EXPECT_EQ(at.Text.TopLeft(), Point(11, 11));  // no glyph: no spacing before the text
  EXPECT_EQ(at.Text.Width(), text.cx + 2);
  at = DrawGlyphAndText(owner.Canvas(), "Minimize", nullptr, Rect(10, 10, 30, 20), nullptr, layout,
                        gtfEnabled | gtfMeasureOnly | gtfClipTextBox, 0);
  // gtfClipTextBox cuts the text box at the rectangle's right and bottom and keeps its 11, 11
  // corner.
  EXPECT_EQ(at.Text, Rect(11, 11, 30, 20));
  // Both absent: the spacing stands, and the empty text takes the box of a space.
  const SIZE space = ScreenExtent(owner.Canvas().Font(), " ");
  // The text starts at x 2 although nothing precedes it, and the blank caption is measured as a
  // space.
  at = DrawGlyphAndText(owner.Canvas(), "", nullptr, Rect(0, 0, 10, 10), nullptr, layout,
                        gtfEnabled | gtfMeasureOnly | gtfNoPlacement, 0);
  EXPECT_EQ(at.Text, Bounds(2, 0, space.cx + 2, space.cy + 2));
}

TEST(GlyphAndTextTest, GlyphOnlyButtonMakesRoomForTheBlankText) {
  // A glyph without caption, centred on a button face: the empty caption measures as " ".
  TBitmap face;
  face.SetSize(40, 30);
  TBitmap glyph;
  MakeGlyph(glyph, 18, 18);
  const SIZE space = ScreenExtent(face.Canvas().Font(), " ");
  ASSERT_GT(space.cx, 0);
  const int tw = space.cx + 2, th = space.cy + 2;
  const int cw = 18 + tw, ch = std::max(18, th);  // no spacing: only one part has content
  // The block is centred in the 40 x 30 face. The text follows the glyph directly, plus 1 for the
  // margin in its box.
  const int left = (40 - cw) / 2, top = (30 - ch) / 2;
  TLMDButtonLayout layout;  // agCenter, glyph left of the text
  TLMDGlyphTextPlacement at = DrawGlyphAndText(face.Canvas(), "", nullptr, Rect(0, 0, 40, 30),
                                               &glyph, layout, gtfEnabled, 0);
  EXPECT_EQ(at.Glyph, Bounds(left, top + (ch - 18) / 2, 18, 18));
  EXPECT_EQ(at.Text, Bounds(left + 18 + 1, top + (ch - th) / 2 + 1, tw, th));
  // The glyph's inner square starts two pixels into its box, no further right.
  const int y = at.Glyph.Top + 9;
  // The fuchsia border is skipped, leaving the face's white, and the navy square spans left + 2 to
  // left + 15.
  EXPECT_EQ(face.Canvas().Pixel(left + 1, y), clWhite);
  EXPECT_EQ(face.Canvas().Pixel(left + 2, y), clNavy);
  EXPECT_EQ(face.Canvas().Pixel(left + 15, y), clNavy);
  EXPECT_EQ(face.Canvas().Pixel(left + 16, y), clWhite);
}

TEST(GlyphAndTextTest, DropDownArrowBesideTheText) {
  TBitmap face;
  face.SetSize(80, 30);
  TLMDButtonLayout layout;
  layout.SetArrow(true);
  const SIZE text = ScreenExtent(face.Canvas().Font(), "Menu");
  TLMDGlyphTextPlacement at = DrawGlyphAndText(face.Canvas(), "Menu", nullptr, Rect(0, 0, 80, 30),
                                               nullptr, layout, gtfEnabled, 0);
  EXPECT_EQ(at.Text.Width(), text.cx + 2);
  // The arrow box starts at the text's right edge and is as tall as the text. Its width is 2 * 3 -
  // 1 = 5 pixels for the arrow plus 3 for the indent.
  EXPECT_EQ(at.Arrow,
            Rect(at.Text.Right, at.Text.Top, at.Text.Right + 2 * 3 - 1 + 3, at.Text.Bottom));
  // Three rows of 5, 3 and 1 pixels after the indent, vertically centred.
  const int x = at.Arrow.Left + 3, y = at.Arrow.Top + (at.Arrow.Height() - 3) / 2;
  // The top row is 5 pixels wide, the second row starts one pixel in, and the tip sits at x + 2 on
  // the third row with nothing below it.
  EXPECT_EQ(face.Canvas().Pixel(x, y), clBlack);
  EXPECT_EQ(face.Canvas().Pixel(x + 4, y), clBlack);
  EXPECT_EQ(face.Canvas().Pixel(x + 5, y), clWhite);
  EXPECT_EQ(face.Canvas().Pixel(x, y + 1), clWhite);
  EXPECT_EQ(face.Canvas().Pixel(x + 2, y + 2), clBlack);
  EXPECT_EQ(face.Canvas().Pixel(x + 2, y + 3), clWhite);

  TBitmap disabled;
  disabled.SetSize(80, 30);
  at = DrawGlyphAndText(disabled.Canvas(), "Menu", nullptr, Rect(0, 0, 80, 30), nullptr, layout, 0,
                        0);
  // Without gtfEnabled the arrow is drawn in the grey text colour.
  EXPECT_EQ(disabled.Canvas().Pixel(x, y), ColorToRGB(clGrayText));
}

}  // namespace
