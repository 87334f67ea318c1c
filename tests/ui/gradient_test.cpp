// Colour tables and gradient bands read back from pixels.
#include <gtest/gtest.h>

#include <vector>

#include "framework/Bitmap.h"
#include "framework/Gdi.h"
#include "ui/LMDGradient.h"

namespace {

// Pulls one byte out of each colour: shift 16 gives the channel that clBlue fills, and 8 and 0
// give the other two.
std::vector<int> Channel(const std::vector<TColor>& table, int shift) {
  std::vector<int> out;
  for (TColor c : table) out.push_back((c >> shift) & 0xFF);
  return out;
}

void BlackToBlue(TLMDGradient& g, int count) {
  g.SetColor(clBlack);
  g.SetEndColor(clBlue);
  g.SetColorCount(count);
}

TEST(GradientTableTest, BlackToBlueInSixtyFourSteps) {
  TLMDGradient g;
  g.SetColor(clBlack);
  g.SetEndColor(clBlue);
  g.SetColorCount(64);
  // Entry i equals i * 255 / 63 rounded to the nearest whole number, halves up: entry 11 is 44.52
  // and becomes 45, and entry 32 is 129.5 and becomes 130. The steps are 4 except where rounding
  // makes them 5.
  const std::vector<int> blue = {0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  45,  49,
                                 53,  57,  61,  65,  69,  73,  77,  81,  85,  89,  93,  97,  101,
                                 105, 109, 113, 117, 121, 125, 130, 134, 138, 142, 146, 150, 154,
                                 158, 162, 166, 170, 174, 178, 182, 186, 190, 194, 198, 202, 206,
                                 210, 215, 219, 223, 227, 231, 235, 239, 243, 247, 251, 255};
  ASSERT_EQ(g.Colors().size(), 64u);
  EXPECT_EQ(Channel(g.Colors(), 16), blue);
  EXPECT_EQ(Channel(g.Colors(), 8), std::vector<int>(64, 0));
  EXPECT_EQ(Channel(g.Colors(), 0), std::vector<int>(64, 0));
}

TEST(GradientTableTest, CountsAndEndColours) {
  TLMDGradient g;  // clBlue to clBlack, 16 colours
  ASSERT_EQ(g.Colors().size(), 16u);
  EXPECT_EQ(g.Colors().front(), clBlue);
  EXPECT_EQ(g.Colors().back(), clBlack);
  g.SetColorCount(2);
  EXPECT_EQ(g.Colors(), (std::vector<TColor>{clBlue, clBlack}));
  // Counts above 236 are clamped to 236, and the table follows the clamped count.
  g.SetColorCount(1000);
  EXPECT_EQ(g.ColorCount(), 236);
  EXPECT_EQ(g.Colors().size(), 236u);
  // System colours are resolved before the channels are split.
  g.SetColorCount(3);
  g.SetColor(clBtnFace);
  g.SetEndColor(clBtnFace);
  // Equal end colours give a flat table of the resolved colour.
  EXPECT_EQ(g.Colors(), std::vector<TColor>(3, 0xC8D0D4));
}

TEST(GradientTableTest, MultiColourModeJoinsSegmentsWithoutRepeats) {
  TLMDGradient g;
  g.SetTwoColors(false);
  EXPECT_TRUE(g.Colors().empty());  // no list
  g.SetColorList({clRed});
  EXPECT_TRUE(g.Colors().empty());  // fewer than two colours
  g.SetColorCount(9);
  g.SetColorList({clBlack, 0x0000FF, 0x00FF00});  // 9 div 3 = 3 colours a segment
  // Two segments of 3 colours share their joining colour, giving 2 * 3 - 1 = 5 entries. Each
  // middle entry is halfway, 0x80 where a channel rises and 0x7F where it falls.
  EXPECT_EQ(g.Colors(), (std::vector<TColor>{0, 0x000080, 0x0000FF, 0x00807F, 0x00FF00}));
}

TEST(GradientTableTest, ChangesRebuildTheTableBeforeTheOneNotice) {
  TLMDGradient g;
  std::vector<TColor> seen;
  int notices = 0;
  // The handler reads the table, so a matching table proves it was rebuilt before the notice went
  // out.
  g.OnChange = [&](TObject*) {
    ++notices;
    seen = g.Colors();
  };
  g.SetColor(clBlue);  // unchanged: no notice
  EXPECT_EQ(notices, 0);
  g.SetColor(clRed);
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(seen.front(), clRed);

  TLMDGradient other;
  BlackToBlue(other, 64);
  other.SetStyle(gstHorizontal);
  // Assign copies the style and the table and raises one notice.
  g.Assign(other);
  EXPECT_EQ(notices, 2);
  EXPECT_EQ(seen.size(), 64u);
  EXPECT_EQ(g.Style(), gstHorizontal);

  g.BeginUpdate();
  g.SetColorCount(5);
  // A change between BeginUpdate and EndUpdate still rebuilds the table but raises no notice here.
  g.EndUpdate();
  EXPECT_EQ(notices, 2);
  EXPECT_EQ(g.Colors().size(), 5u);
}

TEST(GradientTableTest, PaletteFollowsTheTable) {
  TLMDGradient g;
  EXPECT_EQ(g.Palette(), nullptr);
  // The palette is created only once realising is turned on.
  g.SetPaletteRealize(true);
  ASSERT_NE(g.Palette(), nullptr);
  WORD entries = 0;
  // For a palette handle GetObject writes its entry count as one WORD; 16 matches the default
  // table.
  GetObjectA(g.Palette(), sizeof entries, &entries);
  EXPECT_EQ(entries, 16);
}

class GradientPaintTest : public ::testing::Test {
 protected:
  // The first row of each run of equal colours down column x.
  static std::vector<int> Boundaries(TBitmap& b, int x, int top, int bottom) {
    // The list starts at 0 and ends at bottom - top, so n runs of colour give n + 1 entries.
    std::vector<int> rows = {0};
    for (int y = top + 1; y < bottom; ++y)
      if (b.Canvas().Pixel(x, y) != b.Canvas().Pixel(x, y - 1)) rows.push_back(y - top);
    rows.push_back(bottom - top);
    return rows;
  }
};

TEST_F(GradientPaintTest, VerticalBandsOfSixtyFourColoursOverAHundredRows) {
  TLMDGradient g;
  BlackToBlue(g, 64);
  TBitmap b;
  b.SetSize(30, 120);
  g.PaintGradient(b.Canvas(), Rect(5, 10, 25, 110), 0, 0);
  std::vector<int> rows = Boundaries(b, 12, 10, 110);
  // The two ends of the table are distinct colours, so every band shows.
  ASSERT_EQ(rows.size(), 65u);
  // Band i starts at MulDiv(i, 100, 64): 1.56 rounds to 2, 3.13 to 3, 4.69 to 5 and 12.5 to 13.
  // Band 63 starts at 98.4, rounded to 98.
  EXPECT_EQ(std::vector<int>(rows.begin(), rows.begin() + 10),
            (std::vector<int>{0, 2, 3, 5, 6, 8, 9, 11, 13, 14}));
  EXPECT_EQ(rows[63], 98);
  EXPECT_EQ(rows[64], 100);
  for (size_t i = 0; i < 64; ++i) {
    EXPECT_TRUE(rows[i + 1] - rows[i] == 1 || rows[i + 1] - rows[i] == 2) << i;
    EXPECT_EQ(b.Canvas().Pixel(12, 10 + rows[i]), g.Colors()[i]) << i;
  }
  // The top row holds entry 0 and the bottom row the last entry; everything outside the rectangle,
  // column 25 included, stays white.
  EXPECT_EQ(b.Canvas().Pixel(12, 10), clBlack);
  EXPECT_EQ(b.Canvas().Pixel(12, 109), clBlue);
  EXPECT_EQ(b.Canvas().Pixel(12, 9), clWhite);
  EXPECT_EQ(b.Canvas().Pixel(12, 110), clWhite);
  EXPECT_EQ(b.Canvas().Pixel(4, 50), clWhite);
  EXPECT_EQ(b.Canvas().Pixel(25, 50), clWhite);
}

TEST_F(GradientPaintTest, BandsWithNoRowsPaintNothing) {
  TLMDGradient g;
  BlackToBlue(g, 64);
  TBitmap b;
  b.SetSize(4, 10);
  g.PaintGradient(b.Canvas(), Rect(0, 0, 4, 10), 0, 0);
  // Row y shows the last band that starts on or before it: the band covering it.
  for (int y = 0; y < 10; ++y) {
    // With 10 rows for 64 bands, most bands get no rows at all.
    int band = 0;
    for (int i = 0; i < 64; ++i)
      if (MulDiv(i, 10, 64) <= y && MulDiv(i + 1, 10, 64) > y) band = i;
    EXPECT_EQ(b.Canvas().Pixel(1, y), g.Colors()[band]) << y;
  }
}

TEST_F(GradientPaintTest, EveryStyleOffScreenPaintsWhatClippedDirectPaintingDoes) {
  TLMDGradient g;
  BlackToBlue(g, 16);
  // Only the start colour changes, so the table is rebuilt from red to blue.
  g.SetColor(clRed);
  for (int style = gstHorizontal; style <= gstTopRightDiagonal; ++style) {
    TBitmap direct, offscreen;
    direct.SetSize(60, 50);
    offscreen.SetSize(60, 50);
    const TRect r = Rect(7, 5, 52, 41);
    // Direct painting clipped to r must match painting through an off-screen bitmap pixel for
    // pixel, and no painted pixel may fall outside r.
    PaintGradient(direct.Canvas(), r, TLMDGradientStyle(style), 0, grfClip, nullptr, g.Colors());
    PaintGradient(offscreen.Canvas(), r, TLMDGradientStyle(style), 0, grfUseBitmap, nullptr,
                  g.Colors());
    int differ = 0, painted = 0;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 60; ++x) {
        TColor a = direct.Canvas().Pixel(x, y);
        if (a != offscreen.Canvas().Pixel(x, y)) ++differ;
        if (a != clWhite) {
          ++painted;
          EXPECT_TRUE(r.Contains(Point(x, y))) << style << " at " << x << "," << y;
        }
      }
    EXPECT_EQ(differ, 0) << "style " << style;
    EXPECT_GT(painted, 0) << "style " << style;
  }
}

TEST_F(GradientPaintTest, StylesPutTheFirstColourWhereTheyStart) {
  TLMDGradient g;
  BlackToBlue(g, 8);
  struct Case {
    TLMDGradientStyle style;
    TPoint first;  // where entry 0 shows
    TPoint last;   // where the last entry shows
  } cases[] = {
      {gstHorizontal, {0, 20}, {39, 20}},     {gstVertical, {20, 0}, {20, 39}},
      {gstSquare, {20, 20}, {0, 0}},          {gstElliptic, {20, 20}, {0, 0}},
      {gstTopLeft, {0, 0}, {39, 39}},         {gstTopRight, {39, 0}, {0, 39}},
      {gstBottomLeft, {0, 39}, {39, 0}},      {gstBottomRight, {39, 39}, {0, 0}},
      {gstTopLeftDiagonal, {0, 0}, {39, 39}}, {gstTopRightDiagonal, {39, 0}, {2, 39}},
  };
  for (const Case& c : cases) {
    TBitmap b;
    b.SetSize(40, 40);
    PaintGradient(b.Canvas(), Rect(0, 0, 40, 40), c.style, 0, grfUseBitmap, nullptr, g.Colors());
    // Each style puts entry 0 where it starts and the last entry where it ends, checked on a 40 x
    // 40 square.
    EXPECT_EQ(b.Canvas().Pixel(c.first.X, c.first.Y), clBlack) << c.style;
    EXPECT_EQ(b.Canvas().Pixel(c.last.X, c.last.Y), clBlue) << c.style;
  }
}

TEST_F(GradientPaintTest, ClipOffsetMovesTheClipRegion) {
  TLMDGradient g;
  BlackToBlue(g, 4);
  TBitmap b;
  b.SetSize(40, 40);
  // The offset packs x 5 in the low word and y -3 in the high word as an unsigned 16-bit value.
  const int offset = MAKELONG(5, static_cast<WORD>(-3));
  PaintGradient(b.Canvas(), Rect(10, 10, 30, 30), gstVertical, offset, grfClip, nullptr,
                g.Colors());
  // The clip region moves from 10, 10, 30, 30 to 15, 7, 35, 27. x 12 lies left of it and y 28
  // below it, while 16, 20 and 16, 26 lie inside.
  EXPECT_EQ(b.Canvas().Pixel(12, 20), clWhite);
  EXPECT_NE(b.Canvas().Pixel(16, 20), clWhite);
  EXPECT_EQ(b.Canvas().Pixel(16, 28), clWhite);
  EXPECT_NE(b.Canvas().Pixel(16, 26), clWhite);
  // The region is gone afterwards.
  b.Canvas().Brush().SetColor(clRed);
  b.Canvas().FillRect(Rect(0, 0, 40, 40));
  EXPECT_EQ(b.Canvas().Pixel(0, 0), clRed);
}

TEST_F(GradientPaintTest, NBandsCostNFillsWhateverTheSize) {
  TLMDGradient g;
  BlackToBlue(g, 64);
  for (int height : {10, 100, 1000}) {
    TBitmap b;
    b.SetSize(20, height);
    HDC dc = b.Canvas().Handle();
    DWORD before = GdiFillCount(dc);
    g.PaintGradient(b.Canvas(), Rect(0, 0, 20, height), 0, 0);
    // The fill count stays at one per table entry at every height, 10 rows included.
    EXPECT_EQ(GdiFillCount(dc) - before, 64u) << height;
  }
}

TEST_F(GradientPaintTest, NothingForAnEmptyTableOrRectangle) {
  TBitmap b;
  b.SetSize(10, 10);
  DWORD before = GdiFillCount(b.Canvas().Handle());
  // An empty table and a zero-width rectangle both leave the fill count and the pixels unchanged.
  PaintGradient(b.Canvas(), Rect(0, 0, 10, 10), gstVertical, 0, 0, nullptr, {});
  PaintGradient(b.Canvas(), Rect(5, 5, 5, 10), gstVertical, 0, 0, nullptr, {clRed, clBlue});
  EXPECT_EQ(GdiFillCount(b.Canvas().Handle()), before);
  EXPECT_EQ(b.Canvas().Pixel(5, 5), clWhite);
}

TEST_F(GradientPaintTest, TwoColourGradientWithPalettePaintsTheSamePixels) {
  TBitmap plain, paletted;
  plain.SetSize(30, 64);
  paletted.SetSize(30, 64);
  PaintTwoColorGradient(plain.Canvas(), Rect(0, 0, 30, 64), clBlack, clBlue, 64, gstVertical, 0, 0);
  PaintTwoColorGradient(paletted.Canvas(), Rect(0, 0, 30, 64), clBlack, clBlue, 64, gstVertical, 0,
                        grfUsePalette | grfUseBitmap);
  // The palette and bitmap path must paint the same pixels as the plain call, and the last row is
  // the end colour.
  for (int y = 0; y < 64; ++y) EXPECT_EQ(plain.Canvas().Pixel(3, y), paletted.Canvas().Pixel(3, y));
  EXPECT_EQ(plain.Canvas().Pixel(3, 63), clBlue);
}

}  // namespace
