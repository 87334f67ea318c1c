// The drawing calls on pixels of an offscreen bitmap.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "framework/Bitmap.h"
#include "framework/Gdi.h"

namespace {

constexpr TColor kPaper = 0xFFFFFF;
constexpr TColor kInk = 0x0000FF;

// Each test gets a fresh 40 x 40 bitmap filled with kPaper, and dc is that bitmap's canvas handle.
// Raw calls on dc and reads through the canvas therefore see the same pixels.
class GdiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bmp.SetSize(40, 40);
    Clear(kPaper);
    dc = bmp.Canvas().Handle();
  }
  void Clear(TColor color) {
    bmp.Canvas().Brush().SetColor(color);
    bmp.Canvas().FillRect(Rect(0, 0, bmp.Width(), bmp.Height()));
  }
  TColor At(int x, int y) { return bmp.Canvas().Pixel(x, y); }
  // The painted pixels' bounding box.
  TRect Painted(TColor background) {
    // The box starts inverted, so the first painted pixel sets all four edges. If nothing differs
    // from the background, the box stays inverted and equals no real rectangle.
    TRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x)
        if (At(x, y) != background) {
          box.Left = std::min(box.Left, x);
          box.Top = std::min(box.Top, y);
          // Right and Bottom are exclusive, hence + 1, so the result compares directly with Rect
          // arguments.
          box.Right = std::max(box.Right, x + 1);
          box.Bottom = std::max(box.Bottom, y + 1);
        }
    return box;
  }
  TBitmap bmp;
  HDC dc = nullptr;
};

// Each case rounds the exact quotient half away from zero. For example 8 * 100 / 64 = 12.5 gives
// 13, -12.5 gives -13, 5 * -1 / 2 = -2.5 gives -3 and 2 / 3 gives 1. A zero divisor, or a quotient
// beyond int, gives -1. INT_MAX * 2 / 2 still gives INT_MAX, so the product is not held in an int.
TEST(MulDivTest, RoundsHalvesAwayFromZeroAndReportsFailures) {
  struct Case {
    int a, b, c, expected;
  } cases[] = {
      {11, 255, 63, 45},        {32, 255, 63, 130}, {8, 100, 64, 13},
      {-8, 100, 64, -13},       {3, 1, 2, 2},       {-3, 1, 2, -2},
      {5, -1, 2, -3},           {1, 1, 3, 0},       {2, 1, 3, 1},
      {7, 7, -7, -7},           {1, 1, 0, -1},      {INT_MAX, 2, 1, -1},
      {INT_MAX, 2, 2, INT_MAX},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(SystemColorTest, ClassicValuesResolveBeforeArithmetic) {
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0xC8D0D4u);
  EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), 0x808080u);
  EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), 0x808080u);
  EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), 0xFFFFFFu);
  EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), 0x404040u);
  EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), 0u);
  // ColorToRGB turns a system colour such as clBtnFace into its GetSysColor value and passes plain
  // colours and clNone through unchanged.
  EXPECT_EQ(ColorToRGB(clBtnFace), 0xC8D0D4);
  EXPECT_EQ(ColorToRGB(clBlue), clBlue);
  EXPECT_EQ(ColorToRGB(clNone), clNone);
}

TEST_F(GdiTest, FillRectLeavesRightAndBottomEdgesOut) {
  TGdiHandle<HBRUSH> ink(CreateSolidBrush(kInk));
  RECT r{2, 3, 5, 7};
  FillRect(dc, &r, ink.get());
  // The painted box equals the RECT, so column 5 and row 7 are left out.
  EXPECT_EQ(Painted(kPaper), Rect(2, 3, 5, 7));
  RECT empty{5, 5, 5, 9};
  // A zero-width RECT paints nothing.
  FillRect(dc, &empty, ink.get());
  EXPECT_EQ(Painted(kPaper), Rect(2, 3, 5, 7));
}

TEST_F(GdiTest, ShapesWithTheNullPenFillOnlyTheirInterior) {
  TGdiHandle<HBRUSH> ink(CreateSolidBrush(kInk));
  auto ink_and_null_pen = [&] {
    SelectObject(dc, ink.get());
    SelectObject(dc, GetStockObject(NULL_PEN));
  };
  ink_and_null_pen();
  // With the null pen only the brush paints, and the fill stops one pixel inside the right and
  // bottom edges, so Rectangle(2, 2, 12, 8) covers x 2 to 10 and y 2 to 6.
  Rectangle(dc, 2, 2, 12, 8);
  EXPECT_EQ(Painted(kPaper), Rect(2, 2, 11, 7));

  Clear(kPaper);
  ink_and_null_pen();
  Ellipse(dc, 10, 10, 31, 21);
  // The ellipse's box is also one short on the right and bottom, and its corner (10, 10) lies
  // outside the curve.
  EXPECT_EQ(Painted(kPaper), Rect(10, 10, 30, 20));
  EXPECT_EQ(At(20, 15), kInk);
  EXPECT_EQ(At(10, 10), kPaper);

  Clear(kPaper);
  ink_and_null_pen();
  const POINT triangle[] = {{0, 0}, {20, 0}, {0, 20}};
  Polygon(dc, triangle, 3);
  EXPECT_EQ(At(2, 2), kInk);
  // (15, 15) lies beyond the edge from (20, 0) to (0, 20), and the vertex (20, 0) itself is not
  // filled.
  EXPECT_EQ(At(15, 15), kPaper);
  EXPECT_EQ(At(20, 0), kPaper);
  // Deselects ink and the null pen before ink's handle is released at the end of the test.
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  SelectObject(dc, GetStockObject(BLACK_PEN));
}

TEST_F(GdiTest, RectangleWithAPenOutlinesTheWholeBox) {
  TGdiHandle<HPEN> pen(CreatePen(PS_SOLID, 1, 0));
  TGdiHandle<HBRUSH> ink(CreateSolidBrush(kInk));
  HGDIOBJ old_pen = SelectObject(dc, pen.get());
  HGDIOBJ old_brush = SelectObject(dc, ink.get());
  // With a one-pixel black pen the outline covers the whole box, rows and columns 2 to 7, and the
  // brush fills inside it.
  Rectangle(dc, 2, 2, 8, 8);
  EXPECT_EQ(Painted(kPaper), Rect(2, 2, 8, 8));
  EXPECT_EQ(At(2, 2), 0);
  EXPECT_EQ(At(7, 7), 0);
  EXPECT_EQ(At(3, 3), kInk);
  EXPECT_EQ(At(6, 6), kInk);
  // Puts the original objects back before pen and ink are released.
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
}

TEST_F(GdiTest, ClipRegionsLimitPaintingUntilRemoved) {
  TGdiHandle<HBRUSH> ink(CreateSolidBrush(kInk));
  TGdiHandle<HRGN> region(CreateRectRgn(5, 5, 15, 10));
  SelectClipRgn(dc, region.get());
  region.reset();  // the context keeps its own copy
  RECT all{0, 0, 40, 40};
  FillRect(dc, &all, ink.get());
  EXPECT_EQ(At(4, 4), clNone);  // pixels outside the clip region cannot be read either
  RECT box{};
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(TRect(box), Rect(5, 5, 15, 10));
  // Narrows the clip to x >= 10, which leaves (10, 5, 15, 10). GetClipRgn copies that into saved
  // and returns 1, then returns 0 once the clip is removed.
  IntersectClipRect(dc, 10, 0, 40, 40);
  TGdiHandle<HRGN> saved(CreateRectRgn(0, 0, 0, 0));
  EXPECT_EQ(GetClipRgn(dc, saved.get()), 1);
  SelectClipRgn(dc, nullptr);
  EXPECT_EQ(GetClipRgn(dc, saved.get()), 0);
  // Only the first fill, made under the wider region, painted anything.
  EXPECT_EQ(Painted(kPaper), Rect(5, 5, 15, 10));

  Clear(kPaper);
  // Selecting the saved copy restores the narrowed clip, so this fill reaches only x 10 to 14.
  SelectClipRgn(dc, saved.get());
  FillRect(dc, &all, ink.get());
  SelectClipRgn(dc, nullptr);
  EXPECT_EQ(Painted(kPaper), Rect(10, 5, 15, 10));
}

TEST_F(GdiTest, DrawEdgePaintsClassicBevelsAndAdjusts) {
  RECT r{0, 0, 10, 10};
  // A raised edge is two pixels deep. The outer ring is light on the top and left and dark shadow
  // on the bottom and right, the inner ring highlight and shadow, and BF_ADJUST moves each side in
  // by 2. The colours are the GetSysColor values checked above.
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
  EXPECT_EQ(TRect(r), Rect(2, 2, 8, 8));
  EXPECT_EQ(At(0, 0), 0xC8D0D4);  // 3D light
  EXPECT_EQ(At(9, 9), 0x404040);  // dark shadow
  EXPECT_EQ(At(9, 0), 0x404040);  // the far corners belong to the shadow
  EXPECT_EQ(At(1, 1), 0xFFFFFF);  // highlight
  EXPECT_EQ(At(8, 8), 0x808080);  // shadow
  EXPECT_EQ(At(2, 2), kPaper);

  RECT s{20, 20, 30, 30};
  // A sunken edge reverses this: shadow then dark shadow on the top and left, highlight then light
  // on the bottom and right. Without BF_ADJUST the RECT stays as given.
  DrawEdge(dc, &s, EDGE_SUNKEN, BF_RECT);
  EXPECT_EQ(TRect(s), Rect(20, 20, 30, 30));
  EXPECT_EQ(At(20, 20), 0x808080);
  EXPECT_EQ(At(21, 21), 0x404040);
  EXPECT_EQ(At(29, 29), 0xFFFFFF);
  EXPECT_EQ(At(28, 28), 0xC8D0D4);

  RECT bottom_only{0, 20, 10, 30};
  Clear(kPaper);
  // One inner border is one pixel deep, and BF_BOTTOM draws only that side, so only row 29 is
  // painted across the full width.
  DrawEdge(dc, &bottom_only, BDR_RAISEDINNER, BF_BOTTOM);
  EXPECT_EQ(Painted(kPaper), Rect(0, 29, 10, 30));
}

TEST_F(GdiTest, BlitsCopyAndLeaveOutTheTransparentColour) {
  TBitmap src;
  src.SetSize(4, 4);
  src.Canvas().Brush().SetColor(0xFF00FF);
  src.Canvas().FillRect(Rect(0, 0, 4, 4));
  src.Canvas().SetPixel(1, 1, kInk);
  HDC s = src.Canvas().Handle();
  // SRCCOPY copies all 16 pixels, fuchsia included, so source (1, 1) lands at (11, 11).
  BitBlt(dc, 10, 10, 4, 4, s, 0, 0, SRCCOPY);
  EXPECT_EQ(At(10, 10), 0xFF00FF);
  EXPECT_EQ(At(11, 11), kInk);
  Clear(kPaper);
  // Every fuchsia source pixel is skipped, so only the single ink pixel reaches the target.
  TransparentBlt(dc, 10, 10, 4, 4, s, 0, 0, 4, 4, 0xFF00FF);
  EXPECT_EQ(Painted(kPaper), Rect(11, 11, 12, 12));
  // Doubling 4 x 4 to 8 x 8 maps source (1, 1) onto target 2 to 3 in each direction, and the
  // fuchsia source (2, 2) onto 4 to 5.
  StretchBlt(dc, 0, 0, 8, 8, s, 0, 0, 4, 4, SRCCOPY);
  EXPECT_EQ(At(2, 2), kInk);
  EXPECT_EQ(At(3, 3), kInk);
  EXPECT_EQ(At(4, 4), 0xFF00FF);
}

TEST_F(GdiTest, FillCountCountsEveryFillCall) {
  TGdiHandle<HBRUSH> ink(CreateSolidBrush(kInk));
  // The counter rises for each FillRect, even one with an empty RECT that paints nothing, and for
  // the Rectangle fill, making 3 in all.
  DWORD before = GdiFillCount(dc);
  RECT r{0, 0, 1, 1}, empty{0, 0, 0, 0};
  FillRect(dc, &r, ink.get());
  FillRect(dc, &empty, ink.get());
  Rectangle(dc, 0, 0, 3, 3);
  EXPECT_EQ(GdiFillCount(dc) - before, 3u);
}

TEST(GdiFontTest, FontObjectsKeepTheirDescription) {
  LOGFONTA lf{};
  lf.lfHeight = -19;
  lf.lfWeight = FW_BOLD;
  lf.lfItalic = 1;
  lf.lfEscapement = 900;
  // Copies at most LF_FACESIZE - 1 characters, and the value-initialised LOGFONTA supplies the
  // terminating zero.
  std::string("Arial").copy(lf.lfFaceName, LF_FACESIZE - 1);
  TGdiHandle<HFONT> font(CreateFontIndirectA(&lf));
  LOGFONTA back{};
  // GetObjectA returns the number of bytes written, here the whole structure.
  EXPECT_EQ(GetObjectA(font.get(), sizeof back, &back), int(sizeof back));
  EXPECT_EQ(back.lfHeight, -19);
  EXPECT_EQ(back.lfEscapement, 900);
  EXPECT_EQ(back.lfWeight, FW_BOLD);
  EXPECT_STREQ(back.lfFaceName, "Arial");
}

class TextTest : public GdiTest {
 protected:
  // Measures width and height in whatever font is selected on that context.
  SIZE Extent(HDC on, const std::string& text) {
    SIZE size{0, 0};
    GetTextExtentPoint32A(on, text.data(), int(text.size()), &size);
    return size;
  }
  // DT_CALCRECT only measures. Starting from a zero-height box of the given width, DrawTextExA
  // sets right and bottom to the space the text needs.
  RECT Calc(const std::string& text, UINT format, int width = 1000) {
    RECT r{0, 0, width, 0};
    DrawTextExA(dc, text.data(), int(text.size()), &r, format | DT_CALCRECT, nullptr);
    return r;
  }
};

TEST_F(TextTest, WindowsFacesMeasureAsTheirInstalledTwin) {
  // Both fonts are measured on the screen context rather than the fixture bitmap, and must give
  // the same size to the pixel.
  HDC screen = GetDC(nullptr);
  TFont ms;  // "MS Sans Serif", height -11
  TFont twin;
  twin.SetName("Liberation Sans");
  SelectObject(screen, ms.Handle());
  SIZE a = Extent(screen, "Minimize");
  SelectObject(screen, twin.Handle());
  SIZE b = Extent(screen, "Minimize");
  ReleaseDC(nullptr, screen);
  EXPECT_GT(a.cx, 20);
  EXPECT_GE(a.cy, 11);
  EXPECT_EQ(a.cx, b.cx);
  EXPECT_EQ(a.cy, b.cy);
}

TEST_F(TextTest, CharacterExtraWidensEveryCharacter) {
  SIZE plain = Extent(dc, "Korvantis");
  // Adds 3 pixels to each character, and the 9 letters of Korvantis add 27 to the width while the
  // height stays the same.
  SetTextCharacterExtra(dc, 3);
  SIZE wide = Extent(dc, "Korvantis");
  // Setting 0 returns the previous 3 and restores plain spacing for the rest of the test.
  EXPECT_EQ(SetTextCharacterExtra(dc, 0), 3);
  EXPECT_EQ(wide.cx, plain.cx + 9 * 3);
  EXPECT_EQ(wide.cy, plain.cy);
}

TEST_F(TextTest, DrawTextMeasuresLinesTabsPrefixesAndWordBreaks) {
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  const int h = tm.tmHeight;
  ASSERT_GT(h, 0);
  EXPECT_EQ(TRect(Calc("Exit", 0)), Rect(0, 0, Extent(dc, "Exit").cx, h));
  // CR LF ends a line, so the text takes two lines unless DT_SINGLELINE joins them.
  EXPECT_EQ(Calc("one\r\ntwo", 0).bottom, 2 * h);
  EXPECT_EQ(Calc("one\r\ntwo", DT_SINGLELINE).bottom, h);
  // A single & marks the next letter and is not measured. DT_NOPREFIX measures it as text, and &&
  // stands for one &.
  EXPECT_EQ(Calc("&File", 0).right, Extent(dc, "File").cx);
  EXPECT_EQ(Calc("&File", DT_NOPREFIX).right, Extent(dc, "&File").cx);
  EXPECT_EQ(Calc("a&&b", 0).right, Extent(dc, "a&b").cx);
  // The tab moves to the first stop, 8 average character widths along and past the a, so only the
  // b adds its own width.
  EXPECT_EQ(Calc("a\tb", DT_EXPANDTABS).right, 8 * tm.tmAveCharWidth + Extent(dc, "b").cx);
  EXPECT_EQ(Calc("", 0).bottom, 0);
  const int word = Extent(dc, "Mid Way").cx;
  // The box is exactly as wide as "Mid Way", so Exit wraps onto a second line and the result keeps
  // that width.
  RECT wrapped = Calc("Mid Way Exit", DT_WORDBREAK, word);
  EXPECT_EQ(wrapped.bottom, 2 * h);
  EXPECT_EQ(wrapped.right, word);
  // A word wider than the line widens the box instead of being cut.
  EXPECT_EQ(Calc("Korvantis", DT_WORDBREAK, 5).right, Extent(dc, "Korvantis").cx);
}

TEST_F(TextTest, DrawTextAlignsAndClipsToItsRectangle) {
  Clear(0);
  TFont font;
  font.SetHeight(-16);
  SelectObject(dc, font.Handle());
  SetTextColor(dc, 0xFFFFFF);
  SetBkMode(dc, TRANSPARENT);
  RECT r{5, 5, 35, 35};
  // Centred across, the two side margins differ by at most 2 pixels. Centred down the 30-pixel
  // box, the glyphs start more than 4 pixels below its top.
  DrawTextExA(dc, "II", 2, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, nullptr);
  TRect lit = Painted(0);
  EXPECT_LE(std::abs((lit.Left - 5) - (35 - lit.Right)), 2);
  EXPECT_GT(lit.Top, 5 + 4);
  Clear(0);
  RECT narrow{0, 0, 3, 30};
  // Without DT_NOCLIP the text is cut at the rectangle's right edge, so nothing is lit from x = 3
  // on.
  DrawTextExA(dc, "WWWW", 4, &narrow, 0, nullptr);
  EXPECT_LE(Painted(0).Right, 3);
  // Selects a stock font so the context no longer holds the TFont's handle when the TFont goes.
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
}

TEST_F(TextTest, EscapementTurnsTextCounterClockwiseAboutItsOrigin) {
  Clear(0);
  LOGFONTA lf{};
  lf.lfHeight = -14;
  lf.lfWeight = FW_BOLD;
  // 900 tenths of a degree turns the baseline through 90 degrees.
  lf.lfEscapement = 900;
  std::string("Arial").copy(lf.lfFaceName, LF_FACESIZE - 1);
  TGdiHandle<HFONT> font(CreateFontIndirectA(&lf));
  HGDIOBJ old = SelectObject(dc, font.get());
  SetTextColor(dc, 0xFFFFFF);
  SetBkMode(dc, TRANSPARENT);
  SIZE size = Extent(dc, "HHHH");
  ExtTextOutA(dc, 10, 36, 0, nullptr, "HHHH", 4, nullptr);
  TRect lit = Painted(0);
  // Upward from (10, 36): the text's top faces left, its length runs up.
  EXPECT_GE(lit.Left, 10);
  // The lit box must stay within one text height right of x = 10 and within the text length above
  // y = 36, with a pixel of slack.
  EXPECT_LE(lit.Right, 10 + size.cy);
  EXPECT_LE(lit.Bottom, 36 + 1);
  EXPECT_GE(lit.Top, 36 - size.cx - 1);
  EXPECT_GT(lit.Height(), 2 * lit.Width());
  // Restores the previous font before font's handle is released.
  SelectObject(dc, old);
}

}  // namespace
