/*
 * Places boxes inside rectangles and turns colour tables into painted gradients. TwoColorTable
 * builds an evenly stepped ramp and CreateColorPalette a matching logical palette. PaintGradient
 * sets up optional clipping, an off-screen bitmap and palette selection, then leaves the drawing
 * of the bands to PaintBands. PaintTwoColorGradient chains all three for a one-off ramp.
 */
#include "ui/LMDGraph.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/Bitmap.h"
#include "framework/Gdi.h"

// The alignment's column (left, centre, right) sets dx and its row (top, centre, bottom) sets dy.
// For example, a 10 x 4 box in a 21 x 10 Outer with agCenter gets dx = 5 and dy = 3. A box larger
// than Outer gets negative offsets.
TRect AlignRectangle(TLMDAlignment Alignment, const TRect& Box, const TRect& Outer) {
  int w = Box.Width(), h = Box.Height();
  int W = Outer.Width(), H = Outer.Height();
  int dx = 0, dy = 0;
  switch (Alignment) {
    case agTopCenter:
    case agCenter:
    case agBottomCenter:
      dx = (W - w) / 2;
      break;
    case agTopRight:
    case agCenterRight:
    case agBottomRight:
      dx = W - w;
      break;
    default:
      break;
  }
  switch (Alignment) {
    case agCenterLeft:
    case agCenter:
    case agCenterRight:
      dy = (H - h) / 2;
      break;
    case agBottomLeft:
    case agBottomCenter:
    case agBottomRight:
      dy = H - h;
      break;
    default:
      break;
  }
  return Bounds(Outer.Left + dx, Outer.Top + dy, w, h);
}

std::vector<TColor> TwoColorTable(TColor From, TColor To, int Count) {
  std::vector<TColor> table;
  // Zero or negative Count yields an empty table and Count 1 only the start colour, which also
  // keeps Count - 1 from being zero below.
  if (Count <= 0) return table;
  COLORREF a = static_cast<COLORREF>(ColorToRGB(From));
  COLORREF b = static_cast<COLORREF>(ColorToRGB(To));
  if (Count == 1) {
    table.push_back(static_cast<TColor>(a));
    return table;
  }
  int r0 = GetRValue(a), g0 = GetGValue(a), b0 = GetBValue(a);
  int r1 = GetRValue(b), g1 = GetGValue(b), b1 = GetBValue(b);
  table.reserve(Count);
  // Each channel is c0 + k * (c1 - c0) / (Count - 1), rounded by MulDiv, so the first entry is
  // From and the last is To exactly. Red from 0 to 255 over 3 entries gives 0, 128, 255.
  for (int k = 0; k < Count; ++k) {
    auto channel = [&](int c0, int c1) {
      return static_cast<BYTE>((c0 + MulDiv(k, c1 - c0, Count - 1)) & 0xFF);
    };
    table.push_back(static_cast<TColor>(RGB(channel(r0, r1), channel(g0, g1), channel(b0, b1))));
  }
  return table;
}

TGdiHandle<HPALETTE> CreateColorPalette(const std::vector<TColor>& Colors) {
  // An empty table gives no palette.
  if (Colors.empty()) return nullptr;
  // LOGPALETTE already holds one PALETTEENTRY, so the buffer adds room for only Colors.size() - 1
  // more.
  std::size_t size = sizeof(LOGPALETTE) + (Colors.size() - 1) * sizeof(PALETTEENTRY);
  auto buffer = std::make_unique<std::byte[]>(size);
  // The structure is built in the byte buffer, which is freed on return after CreatePalette has
  // read it.
  auto* palette = new (buffer.get()) LOGPALETTE{};
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(Colors.size());
  for (std::size_t i = 0; i < Colors.size(); ++i) {
    COLORREF c = static_cast<COLORREF>(Colors[i]);
    // PC_NOCOLLAPSE asks for each colour to get its own system palette entry rather than being
    // matched to an existing one.
    palette->palPalEntry[i] = PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), PC_NOCOLLAPSE};
  }
  return TGdiHandle<HPALETTE>(CreatePalette(palette));
}

namespace {

// Removes the clip region it selected, on every way out.
class ClipScope {
 public:
  // The low and high words of ClipOffset are read as signed 16-bit x and y shifts: 0xFFFE0003
  // moves the region 3 right and 2 up.
  ClipScope(HDC dc, const TRect& rect, int clip_offset) : dc_(dc) {
    TGdiHandle<HRGN> region(CreateRectRgn(rect.Left, rect.Top, rect.Right, rect.Bottom));
    if (clip_offset != 0)
      OffsetRgn(region.get(), static_cast<int16_t>(LOWORD(static_cast<DWORD>(clip_offset))),
                static_cast<int16_t>(HIWORD(static_cast<DWORD>(clip_offset))));
    // SelectClipRgn keeps its own copy of the region, so the local handle can be deleted when the
    // constructor ends.
    SelectClipRgn(dc_, region.get());
  }
  // Leaves the context with no clip region at all, not with whatever region it had before.
  ~ClipScope() { SelectClipRgn(dc_, nullptr); }
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;

 private:
  HDC dc_;
};

// Under the default rounding mode, halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double value) {
  return static_cast<int>(std::nearbyint(value));
}

// Paints the n colours as bands of the given style in the W x H area at (ox, oy), with a solid
// brush and no pen.
void PaintBands(TCanvas& c, int ox, int oy, int W, int H, TLMDGradientStyle style, bool palette,
                const std::vector<TColor>& colors) {
  const int n = static_cast<int>(colors.size());
  // md(a, b) is a * b / n rounded, so band i spans md(i, extent) to md(i + 1, extent); for W = 100
  // and n = 3 the edges are 0, 33, 67 and 100.
  auto md = [n](int a, int b) { return MulDiv(a, b, n); };
  auto color = [&](int i) {
    TColor rgb = colors[i];
    // With a palette, the colour is tagged 0x02000000, the GDI palette-relative form, so it maps
    // to the nearest entry of the selected palette.
    return palette ? static_cast<TColor>(0x02000000 | (rgb & 0xFFFFFF)) : rgb;
  };
  const int cx = W / 2, cy = H / 2;
  c.Brush().SetStyle(bsSolid);
  c.Pen().SetStyle(psClear);
  if (style == gstHorizontal) {
    for (int i = 0; i < n; ++i) {
      c.Brush().SetColor(color(i));
      c.FillRect(Rect(ox + md(i, W), oy, ox + md(i + 1, W), oy + H));
    }
    return;
  }
  // Shapes grow with i, so painting from the last colour down lets each smaller shape cover the
  // middle of the larger one, and colour 0 ends innermost.
  for (int i = n - 1; i >= 0; --i) {
    c.Brush().SetColor(color(i));
    int gx = md(i + 1, W), gy = md(i + 1, H);
    switch (style) {
      case gstVertical:
        c.FillRect(Rect(ox, oy + md(i, H), ox + W, oy + gy));
        break;
      case gstSquare:
        c.Rectangle(ox + cx - gx / 2, oy + cy - gy / 2, ox + cx + gx / 2 + 2, oy + cy + gy / 2 + 2);
        break;
      case gstElliptic: {
        // Radii of extent / 1.4 make the outermost ellipse reach past the corners: a corner at (W
        // / 2, H / 2) from the centre gives (0.5 * 1.4)^2 * 2 = 0.98, which is below 1.
        int ex = RoundHalfEven(gx / 1.4), ey = RoundHalfEven(gy / 1.4);
        c.Ellipse(ox + cx - ex, oy + cy - ey, ox + cx + ex, oy + cy + ey);
        break;
      }
      case gstTopLeft:
        c.Rectangle(ox, oy, ox + gx + 1, oy + gy + 1);
        break;
      case gstTopRight:
        c.Rectangle(ox + W - gx, oy, ox + W + 1, oy + gy + 1);
        break;
      case gstBottomLeft:
        c.Rectangle(ox, oy + H - gy, ox + gx + 1, oy + H + 1);
        break;
      case gstBottomRight:
        c.Rectangle(ox + W - gx, oy + H - gy, ox + W + 1, oy + H + 1);
        break;
      case gstTopLeftDiagonal: {
        // The slanted edge from (ox + dx, oy) to (ox, oy + dy) passes through (ox + gx, oy + gy),
        // so at i = n - 1 the band reaches the far corner.
        int dx = 2 * gx, dy = 2 * gy;
        const TPoint pts[] = {{ox, oy}, {ox + dx, oy}, {ox, oy + dy + 1}, {ox - dx, oy + dy + 1}};
        c.Polygon(pts);
        break;
      }
      case gstTopRightDiagonal: {
        int dx = 2 * gx, dy = 2 * gy;
        const TPoint pts[] = {{ox + W + 1, oy},
                              {ox + W + 1 - dx, oy},
                              {ox + W + 1, oy + dy},
                              {ox + W + 1 + dx, oy + dy}};
        c.Polygon(pts);
        break;
      }
      // Handled before the loop; listed so the switch names every style.
      case gstHorizontal:
        break;
    }
  }
}

}  // namespace

void PaintGradient(TCanvas& Canvas, const TRect& Rect, TLMDGradientStyle Style, int ClipOffset,
                   int Flags, HPALETTE Palette, const std::vector<TColor>& Colors) {
  // Nothing is painted for an empty table or an empty rectangle.
  if (Colors.empty() || Rect.IsEmpty()) return;
  const int W = Rect.Width(), H = Rect.Height();
  // The palette is used only when the flag is set and a palette is given; otherwise the colours
  // are plain RGB.
  const bool use_palette = (Flags & grfUsePalette) && Palette;
  std::unique_ptr<TBitmap> offscreen;
  std::unique_ptr<ClipScope> clip;
  TCanvas* target = &Canvas;
  int ox = Rect.Left, oy = Rect.Top;
  // With a bitmap, the bands are painted at (0, 0) off-screen and copied to Rect at the end;
  // grfClip is then not applied.
  if (Flags & grfUseBitmap) {
    offscreen = std::make_unique<TBitmap>();
    offscreen->SetSize(W, H);
    target = &offscreen->Canvas();
    ox = oy = 0;
  } else if (Flags & grfClip) {
    clip = std::make_unique<ClipScope>(Canvas.Handle(), Rect, ClipOffset);
  }
  if (use_palette) {
    SelectPalette(target->Handle(), Palette, FALSE);
    RealizePalette(target->Handle());
  }
  PaintBands(*target, ox, oy, W, H, Style, use_palette, Colors);
  // Canvas gets the palette as well, which matters when the bands were painted into the off-screen
  // bitmap that is drawn onto it next.
  if (use_palette) {
    SelectPalette(Canvas.Handle(), Palette, FALSE);
    RealizePalette(Canvas.Handle());
  }
  if (offscreen) Canvas.Draw(Rect.Left, Rect.Top, *offscreen);
}

void PaintTwoColorGradient(TCanvas& Canvas, const TRect& Rect, TColor StartColor, TColor EndColor,
                           int Count, TLMDGradientStyle Style, int ClipOffset, int Flags) {
  // The palette is made only for grfUsePalette and lives until PaintGradient has returned.
  std::vector<TColor> table = TwoColorTable(StartColor, EndColor, Count);
  TGdiHandle<HPALETTE> palette;
  if (Flags & grfUsePalette) palette = CreateColorPalette(table);
  PaintGradient(Canvas, Rect, Style, ClipOffset, Flags, palette.get(), table);
}
