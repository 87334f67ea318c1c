// A drawing surface with a current font, brush and pen over a device context, in the
// manner of the platform's own canvas: the objects are selected into the context
// when they change and Handle is asked for, so raw drawing calls on Handle use them.
#pragma once

#include <span>
#include <string>

#include "framework/Classes.h"
#include "framework/GdiTypes.h"
#include "framework/Graphics.h"
#include "framework/Types.h"

class TBitmap;

class TCanvas : public TPersistent {
 public:
  TCanvas();
  // A canvas on a context that someone else owns.
  explicit TCanvas(HDC dc);
  ~TCanvas() override;

  // The context with the canvas font, brush and pen selected.
  HDC Handle();
  void SetHandle(HDC dc);
  bool HandleAllocated() const { return dc_ != nullptr; }

  TFont& Font() { return font_; }
  TBrush& Brush() { return brush_; }
  TPen& Pen() { return pen_; }
  TPoint PenPos();
  void SetPenPos(TPoint value) { MoveTo(value.X, value.Y); }

  void FillRect(const TRect& rect);
  void FrameRect(const TRect& rect);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& rect) { Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom); }
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& rect) { Ellipse(rect.Left, rect.Top, rect.Right, rect.Bottom); }
  void Polygon(std::span<const TPoint> points);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);

  void TextOut(int x, int y, const std::string& text);
  void TextRect(const TRect& rect, int x, int y, const std::string& text);
  TSize TextExtent(const std::string& text);
  int TextWidth(const std::string& text) { return TextExtent(text).cx; }
  int TextHeight(const std::string& text) { return TextExtent(text).cy; }

  // Draws a bitmap in its own size; a transparent bitmap leaves out its transparent colour.
  void Draw(int x, int y, TBitmap& bitmap);
  // Draws a bitmap leaving out the pixels of one colour.
  void DrawTransparent(int x, int y, TBitmap& bitmap, TColor transparent);
  void StretchDraw(const TRect& rect, TBitmap& bitmap);
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& source_rect);

  // The pixel's colour, or clNone outside the surface or the clip region.
  TColor Pixel(int x, int y);
  void SetPixel(int x, int y, TColor color);
  TRect ClipRect();

  // Called after each drawing operation of the canvas (not after raw calls on Handle).
  TNotifyEvent OnChange;

 private:
  void RequireState();
  void Changed();

  HDC dc_ = nullptr;
  TFont font_;
  TBrush brush_;
  TPen pen_;
  bool font_valid_ = false;
  bool brush_valid_ = false;
  bool pen_valid_ = false;
};
