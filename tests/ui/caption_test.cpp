// Measuring and drawing captions, turned and plain.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "framework/Bitmap.h"
#include "framework/Gdi.h"
#include "ui/LMDFxCaption.h"
#include "ui/LMDGraphUtils.h"

namespace {

// Measures text on a screen device context with the given font and extra character spacing, and
// restores the previous font before releasing the context.
SIZE ScreenExtent(const TFont& font, const std::string& text, int extra = 0) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font.Handle());
  SetTextCharacterExtra(dc, extra);
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, text.data(), int(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size;
}

// The menu band's font: Arial, 14 points, bold italic, white.
void BandFont(TFont& font) {
  font.SetName("Arial");
  font.SetHeight(-19);
  font.SetStyle(fsBold | fsItalic);
  font.SetColor(clWhite);
}

// Returns the bounding box of pixels that differ from background, with right and bottom exclusive.
// With no such pixel it stays at INT_MAX, INT_MAX, INT_MIN, INT_MIN.
TRect Lit(TBitmap& b, TColor background) {
  TRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Canvas().Pixel(x, y) != background) {
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x + 1);
        box.Bottom = std::max(box.Bottom, y + 1);
      }
  return box;
}

TEST(MeasureCaptionTest, QuarterTurnSwapsTheSidesAndStartsAtTheBottomLeft) {
  TFont font;
  BandFont(font);
  TLMDFxCaption fx;
  fx.SetAngle(90);
  for (std::string text : {"Korvatis Server", "Exit", "Mid Way"}) {
    SIZE size = ScreenExtent(font, text);
    // Half sizes round down. An extent of 101 x 22 gives hw 50 and hh 11, so the expected box is
    // 24 x 102: the sides swap and each grows by 2.
    const int hw = size.cx / 2, hh = size.cy / 2;
    ASSERT_GT(hw, 0);
    // Only the left and top of the passed box survive; the measurement replaces its right and
    // bottom.
    TRect box = Rect(0, 0, 26, 156);
    MeasureCaption(text, &fx, font, box, DT_NOPREFIX);
    EXPECT_EQ(box, Rect(0, 0, 2 * hh + 2, 2 * hw + 2)) << text;
    EXPECT_EQ(fx.PosX(), 0) << text;
    // The text origin sits at the box's bottom-left, 2 * hw below the top, because turned text
    // runs upward from there.
    EXPECT_EQ(fx.PosY(), 2 * hw) << text;
  }
}

TEST(MeasureCaptionTest, UnturnedTextGoesThroughTheTextMeasurement) {
  TFont font;
  TLMDFxCaption fx;
  fx.SetAngle(90);
  TRect turned = Rect(0, 0, 100, 100);
  // Measuring once while turned leaves PosY nonzero, so the later checks show that unturned
  // measuring resets the origin to 0, 0.
  MeasureCaption("Exit", &fx, font, turned, 0);
  fx.SetAngle(360);
  // An angle of 360 is normalised to 0.
  EXPECT_EQ(fx.Angle(), 0);
  int notices = 0;
  // The handler is attached after the angle changes, so any notice it counts comes from
  // MeasureCaption, which must raise none.
  fx.OnChange = [&](TObject*) { ++notices; };
  SIZE exit = ScreenExtent(font, "Exit");
  TRect box = Rect(3, 4, 100, 100);
  MeasureCaption("Exit", &fx, font, box, 0);
  // Unturned, the box is the text extent plus 2 in each direction, counted from the box's own left
  // and top.
  EXPECT_EQ(box, Rect(3, 4, 3 + exit.cx + 2, 4 + exit.cy + 2));
  EXPECT_EQ(fx.PosX(), 0);
  EXPECT_EQ(fx.PosY(), 0);
  EXPECT_EQ(notices, 0);

  SIZE space = ScreenExtent(font, " ");
  // Empty text and a lone "&" read as a prefix both measure as a single space.
  for (auto [text, format] : {std::pair<std::string, UINT>{"", 0}, {"&", 0}}) {
    box = Rect(0, 0, 100, 100);
    MeasureCaption(text, &fx, font, box, format);
    EXPECT_EQ(box, Rect(0, 0, space.cx + 2, space.cy + 2)) << "'" << text << "'";
  }
  box = Rect(0, 0, 100, 100);
  // With DT_NOPREFIX the ampersand is measured as a visible character.
  MeasureCaption("&", &fx, font, box, DT_NOPREFIX);
  EXPECT_EQ(box.Width(), ScreenExtent(font, "&").cx + 2);

  fx.SetTracing(2);
  fx.SetStyle(tdShadow);
  fx.SetShadowDepth(3);
  box = Rect(0, 0, 100, 100);
  MeasureCaption("Exit", &fx, font, box, 0);
  // Tracing 2 over the four characters of "Exit" adds 4 * 2 to the width, and shadow depth 3 adds
  // 3 to both width and height.
  EXPECT_EQ(box, Rect(0, 0, exit.cx + 4 * 2 + 3 + 2, exit.cy + 3 + 2));
}

TEST(DrawCaptionTest, TextTurnedAQuarterRunsUpwardFromItsOrigin) {
  TBitmap b;
  b.SetSize(40, 200);
  b.Canvas().Brush().SetColor(clBlack);
  b.Canvas().FillRect(Rect(0, 0, 40, 200));
  BandFont(b.Canvas().Font());
  TLMDFxCaption fx;
  fx.SetAngle(90);
  TRect box = Rect(0, 0, 40, 200);
  MeasureCaption("Korvatis Server", &fx, b.Canvas().Font(), box, DT_NOPREFIX);
  // The box moves after measuring, but PosX and PosY stay relative to the box, so the origin
  // follows the move.
  box.Offset(5, 20);
  const TPoint origin(box.Left + fx.PosX(), box.Top + fx.PosY());
  DrawCaption(b.Canvas(), "Korvatis Server", &fx, nullptr, gtfEnabled, DT_NOPREFIX, box);
  SIZE size = ScreenExtent(b.Canvas().Font(), "Korvatis Server");
  TRect lit = Lit(b, clBlack);
  // The lit pixels must stay inside the turned extent: text height wide, text width tall, above
  // the origin.
  EXPECT_GE(lit.Left, origin.X);
  EXPECT_LE(lit.Right, origin.X + size.cy);
  EXPECT_LE(lit.Bottom, origin.Y + 1);
  EXPECT_GE(lit.Top, origin.Y - size.cx - 1);
  EXPECT_GT(lit.Height(), size.cx * 3 / 4);
  EXPECT_GT(lit.Height(), 3 * lit.Width());
  // Drawn on a clear background: the black around the letters survives.
  EXPECT_EQ(b.Canvas().Pixel(origin.X, origin.Y - 1), clBlack);
  // The turned font stays with the canvas font.
  LOGFONTA lf{};
  GetObjectA(b.Canvas().Font().Handle(), sizeof lf, &lf);
  // lfEscapement is in tenths of a degree, so 900 is the quarter turn.
  EXPECT_EQ(lf.lfEscapement, 900);
}

TEST(DrawCaptionTest, ColoursOfEnabledDisabledAndShadowedText) {
  // Paints "HH" in navy on a fresh silver bitmap, starting at x 10, and returns the bitmap for
  // counting.
  auto draw = [](TLMD3DCaption& fx, int flags) {
    auto b = std::make_unique<TBitmap>();
    b->SetSize(60, 30);
    b->Canvas().Brush().SetColor(clSilver);
    b->Canvas().FillRect(Rect(0, 0, 60, 30));
    b->Canvas().Font().SetColor(clNavy);
    b->Canvas().Font().SetHeight(-16);
    DrawCaption(b->Canvas(), "HH", &fx, nullptr, flags, DT_SINGLELINE, Rect(10, 5, 60, 30));
    return b;
  };
  auto count = [](TBitmap& b, TColor c) {
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) n += b.Canvas().Pixel(x, y) == c;
    return n;
  };
  TLMD3DCaption plain;
  auto enabled = draw(plain, gtfEnabled);
  EXPECT_GT(count(*enabled, clNavy), 10);
  EXPECT_GE(Lit(*enabled, clSilver).Left, 10);  // starts at the rectangle, past the side bearing
  EXPECT_LE(Lit(*enabled, clSilver).Left, 12);
  // Flags 0 means disabled: grey text and no highlight pixels. Adding gtfDisabled3D brings the
  // highlight.
  auto disabled = draw(plain, 0);
  EXPECT_EQ(count(*disabled, clNavy), 0);
  EXPECT_GT(count(*disabled, ColorToRGB(clGrayText)), 10);
  EXPECT_EQ(count(*disabled, ColorToRGB(clBtnHighlight)), 0);
  auto sunken = draw(plain, gtfDisabled3D);
  EXPECT_GT(count(*sunken, ColorToRGB(clBtnHighlight)), 0);
  TLMD3DCaption shadow;
  shadow.SetStyle(tdShadow);
  shadow.SetShadowDepth(2);
  shadow.SetShadowColor(clMaroon);
  auto shadowed = draw(shadow, gtfEnabled);
  EXPECT_GT(count(*shadowed, clMaroon), 0);
  EXPECT_GT(count(*shadowed, clNavy), 10);
  // A shadow depth of 2 widens the painted area by exactly 2 pixels on the right.
  EXPECT_EQ(Lit(*shadowed, clSilver).Right, Lit(*enabled, clSilver).Right + 2);
  // Extra character spacing is back to 0 once drawing ends.
  EXPECT_EQ(GetTextCharacterExtra(shadowed->Canvas().Handle()), 0);
}

TEST(DrawCaptionTest, NothingForEmptyTextOrRectangleAndClipWhenAsked) {
  TBitmap b;
  b.SetSize(60, 30);
  b.Canvas().Font().SetHeight(-16);
  DrawCaption(b.Canvas(), "", nullptr, nullptr, gtfEnabled, 0, Rect(0, 0, 60, 30));
  DrawCaption(b.Canvas(), "HH", nullptr, nullptr, gtfEnabled, 0, Rect(0, 0, 0, 30));
  // When nothing is lit, Lit returns its inverted starting box, which one of the two tests
  // catches.
  EXPECT_TRUE(Lit(b, clWhite).IsEmpty() || Lit(b, clWhite).Left == INT_MAX);
  const TRect clip = Rect(0, 0, 14, 30);
  // gtfClip with the clip rectangle limits painting even though DT_NOCLIP is passed. A right edge
  // between 9 and 14 shows the text was drawn and then cut.
  DrawCaption(b.Canvas(), "HHHH", nullptr, &clip, gtfEnabled | gtfClip, DT_NOCLIP,
              Rect(2, 2, 60, 30));
  EXPECT_LE(Lit(b, clWhite).Right, 14);
  EXPECT_GT(Lit(b, clWhite).Right, 8);
  // The clip is gone afterwards.
  b.Canvas().Brush().SetColor(clRed);
  // The bottom-right pixel lies outside the former clip, so red there shows the clip region was
  // removed.
  b.Canvas().FillRect(Rect(0, 0, 60, 30));
  EXPECT_EQ(b.Canvas().Pixel(59, 29), clRed);
}

}  // namespace
