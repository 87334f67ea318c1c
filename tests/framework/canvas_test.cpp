// The canvas keeps its font, brush and pen selected, and leaves raw calls alone.
#include <gtest/gtest.h>

#include "framework/Bitmap.h"
#include "framework/Canvas.h"
#include "framework/Gdi.h"

namespace {

// A new font height reaches the context only when Handle() is next asked for, so the font read
// back from it has lfHeight -22.
TEST(CanvasTest, FontChangesReachTheContextOnTheNextHandle) {
  TBitmap bmp;
  bmp.SetSize(10, 10);
  TCanvas& c = bmp.Canvas();
  int small = c.TextWidth("Exit");
  c.Font().SetHeight(-22);
  EXPECT_GT(c.TextWidth("Exit"), small);
  LOGFONTA lf{};
  GetObjectA(GetCurrentObject(c.Handle(), OBJ_FONT), sizeof lf, &lf);
  EXPECT_EQ(lf.lfHeight, -22);
}

TEST(CanvasTest, RawCallsOnTheHandleStayUntilTheCanvasObjectsChange) {
  TBitmap bmp;
  bmp.SetSize(10, 10);
  TCanvas& c = bmp.Canvas();
  c.Font().SetColor(clRed);
  HDC dc = c.Handle();
  EXPECT_EQ(GetTextColor(dc), COLORREF(clRed));
  // A raw call on the handle stays in effect, because the canvas does not select its font again
  // while that font is unchanged.
  SetTextColor(dc, clBlue);
  EXPECT_EQ(GetTextColor(c.Handle()), COLORREF(clBlue));
  // Changing the canvas font sets its colour on the context again and overrides the raw call.
  c.Font().SetColor(clLime);
  EXPECT_EQ(GetTextColor(c.Handle()), COLORREF(clLime));
  // A clear brush puts the context into TRANSPARENT background mode.
  c.Brush().SetStyle(bsClear);
  EXPECT_EQ(GetBkMode(c.Handle()), TRANSPARENT);
  c.Brush().SetColor(clGray);  // colouring a clear brush makes it solid
  EXPECT_EQ(GetBkMode(c.Handle()), OPAQUE);
}

TEST(CanvasTest, AdoptedFontHandleKeepsItsEscapementUntilTheFontChanges) {
  TFont font;
  LOGFONTA lf{};
  GetObjectA(font.Handle(), sizeof lf, &lf);
  lf.lfEscapement = 900;
  // SetHandle adopts a font handle turned 90 degrees, while the TFont's own properties such as
  // Name keep their defaults.
  font.SetHandle(CreateFontIndirectA(&lf));
  GetObjectA(font.Handle(), sizeof lf, &lf);
  EXPECT_EQ(lf.lfEscapement, 900);
  EXPECT_EQ(font.Name(), "MS Sans Serif");
  TFont copy;
  // Assign carries the adopted handle's escapement over to the copy.
  copy.Assign(font);
  GetObjectA(copy.Handle(), sizeof lf, &lf);
  EXPECT_EQ(lf.lfEscapement, 900);
  // Changing a property rebuilds the font from the TFont's properties, which drops the adopted
  // escapement.
  font.SetStyle(fsBold);
  GetObjectA(font.Handle(), sizeof lf, &lf);
  EXPECT_EQ(lf.lfEscapement, 0);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
}

TEST(CanvasTest, ShapesUseTheCanvasBrushAndPen) {
  TBitmap bmp;
  bmp.SetSize(10, 10);
  TCanvas& c = bmp.Canvas();
  c.Brush().SetColor(clBlue);
  c.Pen().SetStyle(psClear);
  // With a clear pen the rectangle fills only its interior, which stops one pixel short on the
  // right and bottom, so (4, 4) stays white.
  c.Rectangle(0, 0, 5, 5);
  EXPECT_EQ(c.Pixel(3, 3), clBlue);
  EXPECT_EQ(c.Pixel(4, 4), clWhite);
  c.Pen().SetStyle(psSolid);
  c.Pen().SetColor(clRed);
  c.MoveTo(0, 8);
  c.LineTo(6, 8);
  EXPECT_EQ(c.Pixel(5, 8), clRed);
  EXPECT_EQ(c.Pixel(6, 8), clWhite);  // lines leave out their end point
  EXPECT_EQ(c.PenPos(), Point(6, 8));
  EXPECT_EQ(c.Pixel(10, 0), clNone);
}

}  // namespace
