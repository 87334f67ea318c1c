// Alignment of boxes, fills by style and bevels.
#include <gtest/gtest.h>

#include "framework/Bitmap.h"
#include "framework/Gdi.h"
#include "ui/LMDBevel.h"
#include "ui/LMDFillObject.h"

namespace {

TEST(AlignRectangleTest, NineAlignmentsAndAnOverhangingBox) {
  const TRect outer = Rect(10, 20, 40, 41);  // 30 x 21
  const TRect box = Rect(0, 0, 7, 4);
  struct Case {
    TLMDAlignment alignment;
    TPoint at;
  } cases[] = {
      {agTopLeft, {10, 20}},    {agTopCenter, {21, 20}},    {agTopRight, {33, 20}},
      {agCenterLeft, {10, 28}}, {agCenter, {21, 28}},       {agCenterRight, {33, 28}},
      {agBottomLeft, {10, 37}}, {agBottomCenter, {21, 37}}, {agBottomRight, {33, 37}},
  };
  // Centred x is 10 + (30 - 7) / 2 = 21 and centred y 20 + (21 - 4) / 2 = 28; right-aligned x is
  // 40 - 7 = 33 and bottom-aligned y 41 - 4 = 37.
  for (const Case& c : cases)
    EXPECT_EQ(AlignRectangle(c.alignment, box, outer), Bounds(c.at.X, c.at.Y, 7, 4)) << c.alignment;
  // Wider than the outer rectangle: equal overhang, the odd pixel on the right.
  EXPECT_EQ(AlignRectangle(agCenter, Rect(0, 0, 35, 4), outer), Bounds(8, 28, 35, 4));
  // For the wider centred box, 10 + (30 - 35) / 2 truncates to 8, leaving 2 pixels out on the left
  // and 3 on the right. Bottom-right gives 40 - 35 = 5 and 41 - 25 = 16.
  EXPECT_EQ(AlignRectangle(agBottomRight, Rect(0, 0, 35, 25), outer), Bounds(5, 16, 35, 25));
  // Only the box's size counts, not its place.
  EXPECT_EQ(AlignRectangle(agTopLeft, Rect(100, 100, 107, 104), outer), Bounds(10, 20, 7, 4));
}

class FillTest : public ::testing::Test {
 protected:
  // A new bitmap reads as white, which later checks use as the untouched colour.
  void SetUp() override { target.SetSize(40, 40); }
  TColor At(int x, int y) { return target.Canvas().Pixel(x, y); }
  TBitmap target;
  TLMDFillObject fill;
};

TEST_F(FillTest, DefaultsAndNoneStyle) {
  EXPECT_EQ(fill.Style(), sfNone);
  EXPECT_EQ(fill.TileMode(), tmTile);
  EXPECT_EQ(fill.Options(), unsigned(foFillInner | foGrUseBitmap));
  EXPECT_EQ(TLMDShapeFill().Style(), sfBrush);
  // Style none paints nothing and returns false, whatever background colour is passed.
  EXPECT_FALSE(fill.FillRectangle(target.Canvas(), Rect(0, 0, 40, 40), clRed));
  EXPECT_EQ(At(5, 5), clWhite);
}

TEST_F(FillTest, BrushStyleFillsWithTheFillsBrush) {
  fill.SetStyle(sfBrush);
  fill.Brush().SetColor(clNavy);
  // The fill's own brush colour wins over the passed colour, and the rectangle's right and bottom
  // are exclusive.
  EXPECT_TRUE(fill.FillRectangle(target.Canvas(), Rect(5, 5, 15, 15), clRed));
  EXPECT_EQ(At(5, 5), clNavy);
  EXPECT_EQ(At(15, 15), clWhite);
  // A hatched brush draws its lines and, as the canvas makes non-solid brushes
  // transparent, leaves the gaps alone.
  fill.Brush().SetStyle(bsCross);
  fill.FillRectangle(target.Canvas(), Rect(20, 20, 40, 40), clYellow);
  int navy = 0, white = 0, other = 0;
  for (int y = 20; y < 40; ++y)
    for (int x = 20; x < 40; ++x) {
      TColor c = At(x, y);
      (c == clNavy ? navy : c == clWhite ? white : other)++;
    }
  EXPECT_GT(navy, 0);
  EXPECT_GT(white, navy);
  EXPECT_EQ(other, 0);
  // The passed colour ends up as the canvas background colour.
  EXPECT_EQ(GetBkColor(target.Canvas().Handle()), COLORREF(clYellow));
}

TEST_F(FillTest, BitmapStylesPlaceTileStretchOrReportAnEmptyBitmap) {
  fill.SetStyle(sfBitmap);
  fill.SetTileMode(tmNone);
  // Without a bitmap the call reports false, yet the default foFillInner option still fills the
  // rectangle with the passed colour.
  EXPECT_FALSE(fill.FillRectangle(target.Canvas(), Rect(0, 0, 40, 40), clSilver));
  EXPECT_EQ(At(20, 20), clSilver);  // the background was filled

  TBitmap pic;
  pic.SetSize(4, 2);
  pic.Canvas().Brush().SetColor(clRed);
  pic.Canvas().FillRect(Rect(0, 0, 4, 2));
  fill.SetBitmap(pic);
  fill.SetAlignment(agBottomRight);
  fill.SetOffsetX(-1);
  // Aligned bottom-right in 20 x 10 with the -1 offset, the 4 x 2 picture starts at x 20 - 4 - 1 =
  // 15 and y 10 - 2 = 8. It covers x 15 to 18 and y 8 to 9.
  EXPECT_TRUE(fill.FillRectangle(target.Canvas(), Rect(0, 0, 20, 10), clSilver));
  EXPECT_EQ(At(15, 8), clRed);
  EXPECT_EQ(At(18, 9), clRed);
  EXPECT_EQ(At(19, 9), clSilver);
  EXPECT_EQ(At(14, 8), clSilver);

  fill.SetTileMode(tmTile);
  // Tiling repeats the picture across the 10 x 5 rectangle and stops at its right and bottom
  // edges.
  fill.FillRectangle(target.Canvas(), Rect(0, 20, 10, 25), clSilver);
  EXPECT_EQ(At(9, 24), clRed);
  EXPECT_EQ(At(10, 24), clSilver);  // tiles are cut at the rectangle
  EXPECT_EQ(At(5, 25), clSilver);

  fill.SetTileMode(tmStretch);
  // Stretching covers the whole rectangle, corner to corner.
  fill.FillRectangle(target.Canvas(), Rect(30, 30, 40, 40), clSilver);
  EXPECT_EQ(At(30, 30), clRed);
  EXPECT_EQ(At(39, 39), clRed);

  fill.SetTileMode(tmCenter);
  fill.SetOptions(0);  // no inner fill: the background stays as it is
  target.Canvas().Brush().SetColor(clWhite);
  target.Canvas().FillRect(Rect(0, 0, 40, 40));
  // Centred gives (10 - 4) / 2 = 3 and (10 - 2) / 2 = 4; the earlier OffsetX of -1 does not shift
  // this placement.
  fill.FillRectangle(target.Canvas(), Rect(0, 0, 10, 10), clSilver);
  EXPECT_EQ(At(3, 4), clRed);
  EXPECT_EQ(At(2, 4), clWhite);
  EXPECT_EQ(At(3, 3), clWhite);
}

TEST_F(FillTest, GradientStylePaintsTheGradient) {
  fill.SetStyle(sfGradient);
  fill.Gradient().SetColor(clBlack);
  fill.Gradient().SetEndColor(clBlue);
  fill.Gradient().SetColorCount(64);
  EXPECT_TRUE(fill.FillRectangle(target.Canvas(), Rect(0, 0, 26, 40), clRed));
  // The gradient runs top to bottom from the first colour to the end colour; column 26 lies past
  // the rectangle.
  EXPECT_EQ(At(13, 0), clBlack);
  EXPECT_EQ(At(13, 39), clBlue);
  EXPECT_EQ(At(26, 39), clWhite);
}

TEST_F(FillTest, BrushBitmapIsAPattern) {
  TBitmap pattern;
  pattern.SetSize(2, 1);
  pattern.Canvas().SetPixel(0, 0, clRed);
  pattern.Canvas().SetPixel(1, 0, clBlue);
  fill.SetBitmap(pattern);
  fill.SetStyle(sfBrushBitmap);
  EXPECT_TRUE(fill.FillRectangle(target.Canvas(), Rect(0, 0, 6, 3), clWhite));
  // The 2-pixel pattern repeats along x, so even columns are red and odd ones blue.
  EXPECT_EQ(At(0, 2), clRed);
  EXPECT_EQ(At(5, 2), clBlue);
  // After filling, the canvas brush no longer refers to the pattern bitmap.
  EXPECT_EQ(target.Canvas().Brush().Bitmap(), nullptr);
}

TEST_F(FillTest, ChangesReachTheOwnerOnceAndPlacementOnlyWhenSeen) {
  int notices = 0;
  fill.OnChange = [&](TObject*) { ++notices; };
  fill.SetAlignment(agCenter);  // style none: the alignment is not seen
  fill.SetOffsetX(3);
  // Placement changes made while no bitmap is shown are still stored but raise no notice.
  EXPECT_EQ(notices, 0);
  EXPECT_EQ(fill.OffsetX(), 3);
  fill.SetStyle(sfBitmap);
  fill.SetTileMode(tmNone);
  // Style and tile mode each raise one notice.
  EXPECT_EQ(notices, 2);
  fill.SetOffsetY(1);
  EXPECT_EQ(notices, 3);
  fill.Gradient().SetColorCount(3);  // inside an owned object
  fill.Brush().SetColor(clRed);
  // Changes inside the owned gradient and brush reach the fill's handler, one notice each.
  EXPECT_EQ(notices, 5);
  TLMDFillObject other;
  other.SetStyle(sfGradient);
  other.Gradient().SetColorCount(64);
  fill.Assign(other);
  // Assign raises a single notice and copies the gradient along with its 64-colour table.
  EXPECT_EQ(notices, 6);
  EXPECT_EQ(fill.Gradient().Colors().size(), 64u);
  EXPECT_EQ(fill.Style(), sfGradient);
}

TEST(BevelTest, DefaultBevelHasNoExtentAndDrawsNothing) {
  TLMDBevel bevel;
  EXPECT_EQ(bevel.Extent(), 0);
  TBitmap target;
  target.SetSize(20, 20);
  DWORD before = GdiFillCount(target.Canvas().Handle());
  // A zero-extent bevel returns the rectangle unchanged and makes no fill call.
  EXPECT_EQ(bevel.PaintBevel(target.Canvas(), Rect(2, 3, 18, 17)), Rect(2, 3, 18, 17));
  EXPECT_EQ(GdiFillCount(target.Canvas().Handle()), before);
  EXPECT_EQ(target.Canvas().Pixel(2, 3), clWhite);
}

TEST(BevelTest, ExtentByModeAndStyle) {
  TLMDBevel b;
  b.SetStyleOuter(bvRaised);  // + WidthOuter 1
  EXPECT_EQ(b.Extent(), 1);
  b.SetStyleInner(bvFrameLowered);  // + WidthInner 1 + 1
  EXPECT_EQ(b.Extent(), 3);
  b.SetBorderWidth(2);
  b.SetBorderInnerWidth(1);
  EXPECT_EQ(b.Extent(), 6);
  b.SetStyleInner(bvShadow);  // both shadow: WidthInner + BorderInnerWidth
  EXPECT_EQ(b.StyleOuter(), bvShadow);
  EXPECT_EQ(b.Extent(), 2);
  b.SetStyleOuter(bvLowered);  // leaving the shadow clears the other side
  EXPECT_EQ(b.StyleInner(), bvNone);
  EXPECT_EQ(b.Extent(), 2 + 1 + 1);
  // The same settings give different extents under the standard, edge and Windows modes, and
  // clearing the border sides lowers the edge mode's extent.
  b.SetMode(bmStandard);
  EXPECT_EQ(b.Extent(), 1 + 1);  // lsSingleLowered
  b.SetMode(bmEdge);
  EXPECT_EQ(b.Extent(), 2 + 1);
  b.SetBorderSides(0);
  EXPECT_EQ(b.Extent(), 1);
  b.SetMode(bmWindows);
  EXPECT_EQ(b.Extent(), 3);
}

TEST(BevelTest, EdgeBevelDrawsThePlatformEdgeAndShrinks) {
  TLMDBevel b;
  b.SetMode(bmEdge);
  b.SetEdgeStyle(etSunken);
  TBitmap target;
  target.SetSize(20, 20);
  // The sunken edge takes 2 pixels on every side, with the shadow colour at the top-left and the
  // highlight at the bottom-right, and leaves the interior untouched.
  EXPECT_EQ(b.PaintBevel(target.Canvas(), Rect(0, 0, 20, 20)), Rect(2, 2, 18, 18));
  EXPECT_EQ(target.Canvas().Pixel(0, 0), ColorToRGB(clBtnShadow));
  EXPECT_EQ(target.Canvas().Pixel(19, 19), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(target.Canvas().Pixel(2, 2), clWhite);
}

}  // namespace
