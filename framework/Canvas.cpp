/*
 * Keeps a font, brush and pen, each with a valid flag. A change to one of them only clears its
 * flag. Handle, through RequireState, selects whatever is stale into the context and sets the text
 * and background colours before any drawing. Each drawing method draws on Handle and then calls
 * Changed, which fires OnChange; a bitmap uses this to report its own change. The canvas does not
 * own its context, so SetHandle and the destructor put stock objects back before letting it go.
 */
#include "framework/Canvas.h"

#include <vector>

#include "framework/Bitmap.h"
#include "framework/Gdi.h"

TCanvas::TCanvas() {
  font_.OnChange = [this](TObject*) { font_valid_ = false; };
  brush_.OnChange = [this](TObject*) { brush_valid_ = false; };
  pen_.OnChange = [this](TObject*) { pen_valid_ = false; };
}

// Delegating first wires the change handlers. The flags start false, so the first call to Handle
// selects all three objects.
TCanvas::TCanvas(HDC dc) : TCanvas() {
  dc_ = dc;
}

TCanvas::~TCanvas() {
  SetHandle(nullptr);
}

void TCanvas::SetHandle(HDC dc) {
  // Only a different context is reset to stock objects; setting the same one again just clears the
  // flags.
  if (dc_ && dc_ != dc) {
    // The context may live on: leave it with stock objects, not ours.
    SelectObject(dc_, GetStockObject(SYSTEM_FONT));
    SelectObject(dc_, GetStockObject(WHITE_BRUSH));
    SelectObject(dc_, GetStockObject(BLACK_PEN));
  }
  dc_ = dc;
  // The new context has none of the canvas objects selected, so all three are selected again on
  // next use.
  font_valid_ = brush_valid_ = pen_valid_ = false;
}

HDC TCanvas::Handle() {
  RequireState();
  return dc_;
}

void TCanvas::RequireState() {
  // With no context the flags stay false, so everything is selected once a context is set.
  if (!dc_) return;
  if (!font_valid_) {
    SelectObject(dc_, font_.Handle());
    SetTextColor(dc_, static_cast<COLORREF>(ColorToRGB(font_.Color())));
    font_valid_ = true;
  }
  if (!brush_valid_) {
    SelectObject(dc_, brush_.Handle());
    COLORREF color = static_cast<COLORREF>(ColorToRGB(brush_.Color()));
    if (brush_.Style() == bsSolid) {
      SetBkColor(dc_, color);
      SetBkMode(dc_, OPAQUE);
    } else {
      // For a non-solid brush the background is the complement of the brush colour, drawn in
      // transparent mode; for example, a brush of 0x00FF00 gives a background of 0xFF00FF.
      SetBkColor(dc_, ~color & 0xFFFFFF);
      SetBkMode(dc_, TRANSPARENT);
    }
    brush_valid_ = true;
  }
  if (!pen_valid_) {
    SelectObject(dc_, pen_.Handle());
    pen_valid_ = true;
  }
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

TPoint TCanvas::PenPos() {
  // MoveToEx returns the previous position, so moving to 0,0 and straight back reads the position
  // without changing it. With no context the result is 0,0.
  POINT p{0, 0};
  if (dc_) {
    MoveToEx(dc_, 0, 0, &p);
    MoveToEx(dc_, p.x, p.y, nullptr);
  }
  return {p.x, p.y};
}

void TCanvas::FillRect(const TRect& rect) {
  RECT r = rect;
  ::FillRect(Handle(), &r, brush_.Handle());
  Changed();
}

void TCanvas::FrameRect(const TRect& rect) {
  RECT r = rect;
  ::FrameRect(Handle(), &r, brush_.Handle());
  Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  ::Rectangle(Handle(), x1, y1, x2, y2);
  Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  ::Ellipse(Handle(), x1, y1, x2, y2);
  Changed();
}

void TCanvas::Polygon(std::span<const TPoint> points) {
  std::vector<POINT> pts(points.begin(), points.end());
  ::Polygon(Handle(), pts.data(), static_cast<int>(pts.size()));
  Changed();
}

void TCanvas::MoveTo(int x, int y) {
  // Moving the pen draws nothing, so OnChange is not fired.
  MoveToEx(Handle(), x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
  ::LineTo(Handle(), x, y);
  Changed();
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  ExtTextOutA(Handle(), x, y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
  // Leaves the pen after the text, at x plus the text width. It can use dc_ directly because
  // Handle has already prepared the state.
  MoveToEx(dc_, x + TextWidth(text), y, nullptr);
  Changed();
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const std::string& text) {
  RECT r = rect;
  // A clear brush draws text over what is already there; any other brush fills the clip rectangle
  // with the background colour first.
  UINT options = ETO_CLIPPED | (brush_.Style() != bsClear ? ETO_OPAQUE : 0);
  ExtTextOutA(Handle(), x, y, options, &r, text.data(), static_cast<UINT>(text.size()), nullptr);
  Changed();
}

TSize TCanvas::TextExtent(const std::string& text) {
  SIZE size{0, 0};
  GetTextExtentPoint32A(Handle(), text.data(), static_cast<int>(text.size()), &size);
  return {size.cx, size.cy};
}

void TCanvas::Draw(int x, int y, TBitmap& bitmap) {
  // A transparent bitmap goes through TransparentBlt. Any other bitmap goes through CopyRect at
  // its own size, which is a one-to-one StretchBlt.
  if (bitmap.Transparent())
    DrawTransparent(x, y, bitmap, bitmap.TransparentColor());
  else
    CopyRect(Bounds(x, y, bitmap.Width(), bitmap.Height()), bitmap.Canvas(),
             Rect(0, 0, bitmap.Width(), bitmap.Height()));
}

void TCanvas::DrawTransparent(int x, int y, TBitmap& bitmap, TColor transparent) {
  if (bitmap.Empty()) return;
  int w = bitmap.Width(), h = bitmap.Height();
  TransparentBlt(Handle(), x, y, w, h, bitmap.Canvas().Handle(), 0, 0, w, h,
                 static_cast<UINT>(ColorToRGB(transparent)));
  Changed();
}

void TCanvas::StretchDraw(const TRect& rect, TBitmap& bitmap) {
  CopyRect(rect, bitmap.Canvas(), Rect(0, 0, bitmap.Width(), bitmap.Height()));
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& source_rect) {
  // Empty rectangles, such as those from an empty bitmap, draw nothing and fire no change.
  if (dest.IsEmpty() || source_rect.IsEmpty()) return;
  StretchBlt(Handle(), dest.Left, dest.Top, dest.Width(), dest.Height(), source.Handle(),
             source_rect.Left, source_rect.Top, source_rect.Width(), source_rect.Height(), SRCCOPY);
  Changed();
}

TColor TCanvas::Pixel(int x, int y) {
  COLORREF c = GetPixel(Handle(), x, y);
  // GetPixel's failure value, returned outside the surface or the clip, becomes clNone.
  return c == CLR_INVALID ? clNone : static_cast<TColor>(c);
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  ::SetPixel(Handle(), x, y, static_cast<COLORREF>(ColorToRGB(color)));
  Changed();
}

TRect TCanvas::ClipRect() {
  RECT r{0, 0, 0, 0};
  GetClipBox(Handle(), &r);
  return r;
}
