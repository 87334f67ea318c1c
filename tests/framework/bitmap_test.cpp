// Bitmaps: size changes, copies, transparency and reading pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "framework/Bitmap.h"

namespace {

// A 4-bit bottom-up BMP of 2 x 2 pixels: red, green on the top row, blue, white below.
std::string FourBitBmp() {
  std::string b;
  auto u16 = [&](uint16_t v) { b += char(v & 0xFF), b += char(v >> 8); };
  auto u32 = [&](uint32_t v) { u16(uint16_t(v & 0xFFFF)), u16(uint16_t(v >> 16)); };
  // The palette holds 16 four-byte entries (64 bytes) and each of the two rows is padded to 4
  // bytes, so the pixels start at 14 + 40 + 64 = 118 and the file is 126 bytes long.
  const uint32_t palette = 16 * 4, pixels = 2 * 4, offset = 14 + 40 + palette;
  b += "BM";
  u32(offset + pixels);
  u32(0);
  u32(offset);
  // The 40-byte info header gives width 2, height 2, one plane, 4 bits per pixel, no compression,
  // 8 bytes of pixels and 16 palette entries. The height is positive, so the rows run bottom-up.
  u32(40), u32(2), u32(2), u16(1), u16(4), u32(0), u32(pixels), u32(2835), u32(2835), u32(16),
      u32(0);
  // Palette entries are blue, green, red, reserved.
  const uint8_t entries[4][4] = {
      {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}};
  // All 16 declared entries are written, but only the first four carry colours and the rest are
  // zero.
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 4; ++k) b += char(i < 4 ? entries[i][k] : 0);
  // Rows bottom-up, each padded to 4 bytes: blue, white; then red, green.
  b += char(0x23), b += char(0), b += char(0), b += char(0);
  // Each byte holds two pixels, high nibble first. 0x01 is index 0 (red) then index 1 (green), and
  // it comes last because it is the top row.
  b += char(0x01), b += char(0), b += char(0), b += char(0);
  return b;
}

// Going from 4 x 4 to 6 x 3 keeps the red that still fits and paints the new columns white.
// Reading below the new height gives clNone.
TEST(BitmapTest, ResizingKeepsThePixelsInsideAndPaintsNewOnesWhite) {
  TBitmap bmp;
  EXPECT_TRUE(bmp.Empty());
  bmp.SetSize(4, 4);
  bmp.Canvas().Brush().SetColor(clRed);
  bmp.Canvas().FillRect(Rect(0, 0, 4, 4));
  bmp.SetSize(6, 3);
  EXPECT_EQ(bmp.Width(), 6);
  EXPECT_EQ(bmp.Height(), 3);
  EXPECT_EQ(bmp.Canvas().Pixel(3, 2), clRed);
  EXPECT_EQ(bmp.Canvas().Pixel(4, 0), clWhite);
  EXPECT_EQ(bmp.Canvas().Pixel(0, 3), clNone);
}

// Assign fires OnChange once and takes the transparency flag. It copies the pixels, so a later
// change to a does not show in b.
TEST(BitmapTest, AssignCopiesThePictureNotTheStorage) {
  TBitmap a, b;
  a.SetSize(3, 3);
  a.Canvas().SetPixel(1, 1, clBlue);
  a.SetTransparent(true);
  int changes = 0;
  b.OnChange = [&](TObject*) { ++changes; };
  b.Assign(a);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(b.Transparent());
  EXPECT_EQ(b.Canvas().Pixel(1, 1), clBlue);
  a.Canvas().SetPixel(1, 1, clRed);
  EXPECT_EQ(b.Canvas().Pixel(1, 1), clBlue);
}

// In the default mode the transparent colour comes from the bottom-left pixel, here fuchsia.
// Drawing therefore skips the border and lets only the navy centre through.
TEST(BitmapTest, TransparentColourIsTheBottomLeftPixelUnlessFixed) {
  TBitmap glyph;
  glyph.SetSize(3, 3);
  glyph.Canvas().Brush().SetColor(clFuchsia);
  glyph.Canvas().FillRect(Rect(0, 0, 3, 3));
  glyph.Canvas().SetPixel(1, 1, clNavy);
  EXPECT_EQ(glyph.TransparentColor(), clFuchsia);
  glyph.SetTransparent(true);

  TBitmap target;
  target.SetSize(5, 5);
  target.Canvas().Draw(1, 1, glyph);
  EXPECT_EQ(target.Canvas().Pixel(2, 2), clNavy);
  EXPECT_EQ(target.Canvas().Pixel(1, 1), clWhite);

  // Fixing navy switches the mode to tmFixed. The second draw paints the fuchsia border and skips
  // the centre, which keeps the navy from the first draw.
  glyph.SetTransparentColor(clNavy);
  EXPECT_EQ(glyph.TransparentMode(), tmFixed);
  target.Canvas().Draw(1, 1, glyph);
  EXPECT_EQ(target.Canvas().Pixel(1, 1), clFuchsia);
  EXPECT_EQ(target.Canvas().Pixel(2, 2), clNavy);  // left as it was
}

TEST(BitmapTest, ReadsFourBitPictures) {
  TBitmap bmp;
  ASSERT_TRUE(bmp.LoadFromData(FourBitBmp()));
  ASSERT_EQ(bmp.Width(), 2);
  ASSERT_EQ(bmp.Height(), 2);
  EXPECT_EQ(bmp.Canvas().Pixel(0, 0), clRed);
  EXPECT_EQ(bmp.Canvas().Pixel(1, 0), clLime);
  EXPECT_EQ(bmp.Canvas().Pixel(0, 1), clBlue);
  EXPECT_EQ(bmp.Canvas().Pixel(1, 1), clWhite);
  // A failed load returns false and keeps the 2 x 2 picture.
  EXPECT_FALSE(bmp.LoadFromData("not a picture"));
  EXPECT_EQ(bmp.Width(), 2);
}

}  // namespace
