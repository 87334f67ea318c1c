/*
 * Measures and draws captions with 3D effects and rotation, and lays out a glyph, a text and an
 * optional drop-down arrow inside a rectangle. MeasureCaption sizes the text on a screen context
 * and, for a rotated TLMDFxCaption, writes the drawing origin into PosX and PosY. DrawCaption
 * reads that origin back and paints the text in one or more offset passes. DrawGlyphAndText
 * measures first, arranges and aligns the boxes, then calls DrawCaption, the glyph drawing and
 * DrawArrow in that order. Scope classes undo their context changes on every way out.
 */
#include "ui/LMDGraphUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "framework/Gdi.h"
#include "ui/LMDButtonLayout.h"
#include "ui/LMDFxCaption.h"
#include "ui/LMDGraph.h"

namespace {

// A context of the screen for measuring, released on every way out.
class ScreenDC {
 public:
  // GetDC(nullptr) gives a context for the whole screen, which is enough for measuring text
  // without a window.
  ScreenDC() : dc_(GetDC(nullptr)) {}
  ~ScreenDC() { ReleaseDC(nullptr, dc_); }
  ScreenDC(const ScreenDC&) = delete;
  ScreenDC& operator=(const ScreenDC&) = delete;
  operator HDC() const { return dc_; }

 private:
  HDC dc_;
};

int RoundHalfEven(double value) {
  return static_cast<int>(std::nearbyint(value));
}

// A TLMDFxCaption at angle 0 counts as unrotated, so it takes the plain measuring and drawing
// paths.
TLMDFxCaption* Rotated(TLMD3DCaption* caption) {
  auto* fx = dynamic_cast<TLMDFxCaption*>(caption);
  return fx && fx->Angle() != 0 ? fx : nullptr;
}

// Restores the clip region and the character spacing of a context when drawing ends.
class TextStateScope {
 public:
  explicit TextStateScope(HDC dc) : dc_(dc) {}
  ~TextStateScope() {
    // The previous region is put back only when Clip ran; had_clip_ false means the context had
    // none, so clipping is removed.
    if (clipped_) SelectClipRgn(dc_, had_clip_ ? saved_clip_.get() : nullptr);
    // Character spacing is reset to 0 even if it was never changed.
    SetTextCharacterExtra(dc_, 0);
  }
  TextStateScope(const TextStateScope&) = delete;
  TextStateScope& operator=(const TextStateScope&) = delete;

  void Clip(const TRect& r) {
    saved_clip_.reset(CreateRectRgn(0, 0, 0, 0));
    // GetClipRgn returns 1 and copies the region into saved_clip_ when the context has a clip
    // region; 0 means it had none.
    had_clip_ = GetClipRgn(dc_, saved_clip_.get()) == 1;
    clipped_ = true;
    TGdiHandle<HRGN> region(CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom));
    // The context keeps its own copy of the region, so the local handle may be deleted on return.
    SelectClipRgn(dc_, region.get());
  }

 private:
  HDC dc_;
  TGdiHandle<HRGN> saved_clip_;
  bool had_clip_ = false;
  bool clipped_ = false;
};

TColor Blend(TColor from, TColor to, int step, int steps) {
  COLORREF a = static_cast<COLORREF>(ColorToRGB(from));
  COLORREF b = static_cast<COLORREF>(ColorToRGB(to));
  // Step 0 gives from and step steps gives to. DrawCaption calls it only inside a loop that runs
  // when steps is at least 1.
  auto mix = [&](int c0, int c1) { return static_cast<BYTE>(c0 + MulDiv(step, c1 - c0, steps)); };
  return static_cast<TColor>(RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)),
                                 mix(GetBValue(a), GetBValue(b))));
}

void FillSolid(HDC dc, const TRect& r, TColor color) {
  // A brush is made and deleted for each filled row.
  TGdiHandle<HBRUSH> brush(CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(color))));
  RECT rc = r;
  FillRect(dc, &rc, brush.get());
}

// A small downward-pointing triangle of one-pixel lines, vertically centred in box.
void DrawArrow(TCanvas& canvas, const TRect& box, const TLMDButtonLayout& layout, bool right,
               bool enabled) {
  HDC dc = canvas.Handle();
  const int size = layout.ArrowSize();
  const int x0 = right ? box.Left + layout.ArrowIndent() : box.Left;
  const int y0 = box.Top + (box.Height() - size) / 2;
  auto triangle = [&](int dx, int dy, TColor color) {
    // Row k runs from k to 2 * size - 1 - k, so each row is two pixels narrower: size 4 gives
    // widths 7, 5, 3 and 1, ending in a point at the bottom.
    for (int k = 0; k < size; ++k)
      FillSolid(dc, Rect(x0 + dx + k, y0 + dy + k, x0 + dx + 2 * size - 1 - k, y0 + dy + k + 1),
                color);
  };
  if (enabled) {
    triangle(0, 0, layout.ArrowColor());
  } else {
    triangle(1, 1, clBtnHighlight);
    triangle(0, 0, clGrayText);
  }
}

UINT AlignmentFormat(TLMDAlignment alignment) {
  static constexpr UINT kHorizontal[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  static constexpr UINT kVertical[] = {DT_TOP, DT_VCENTER, DT_BOTTOM};
  // The alignment enum runs in rows of three: agBottomCenter (7) gives column 7 % 3 = 1
  // (DT_CENTER) and row 7 / 3 = 2 (DT_BOTTOM).
  return kHorizontal[alignment % 3] | kVertical[alignment / 3];
}

}  // namespace

void MeasureCaption(const std::string& Text, TLMD3DCaption* Caption, const TFont& Font, TRect& Box,
                    UINT Format) {
  // A default TLMD3DCaption supplies the effect values when Caption is null.
  const TLMD3DCaption plain;
  const TLMD3DCaption& fx = Caption ? *Caption : plain;
  const int extra = fx.StyleExtra();
  ScreenDC dc;
  HGDIOBJ old_font = SelectObject(dc, Font.Handle());
  // Character spacing is set before measuring, so the extent includes the caption's Tracing.
  SetTextCharacterExtra(dc, fx.Tracing());

  if (TLMDFxCaption* rot = Rotated(Caption)) {
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, Text.data(), static_cast<int>(Text.size()), &size);
    // bw and bh are half the box of the text plus the effect extra; hw and hh are half the bare
    // text.
    const int w = size.cx, h = size.cy, hw = w / 2, hh = h / 2;
    const int bw = (w + extra) / 2, bh = (h + extra) / 2;
    const double a = rot->Angle() * std::numbers::pi / 180.0;
    // Angle 90 gives c = 0 and s = 1, so x = bh and y = bw: the box's width and height swap.
    const double c = std::cos(a), s = std::sin(a);
    // The corners turned about the centre; the box is their bounding box at (0, 0).
    const int x = std::max(std::abs(RoundHalfEven(bw * c - bh * s)),
                           std::abs(RoundHalfEven(bw * c + bh * s)));
    const int y = std::max(std::abs(RoundHalfEven(bw * s - bh * c)),
                           std::abs(RoundHalfEven(bw * s + bh * c)));
    Box = Rect(0, 0, 2 * x, 2 * y);
    // Box.Left and Box.Top are 0 here, so cx and cy are half the box, taken before the two-pixel
    // margin is added below.
    const int cx = Box.Left + Box.Width() / 2, cy = Box.Top + Box.Height() / 2;
    // For example, a 40 x 10 text with no extra at 90 degrees gives a 10 x 40 box with centre (5,
    // 20). Its origin is (5 - 5, 20 + 20) = (0, 40), less the depth: the bottom-left corner, from
    // which the text runs upward.
    const int d = fx.StyleDepth();
    // Where the unturned text's top-left corner lands.
    rot->SetPosX(static_cast<uint16_t>(RoundHalfEven(cx - hw * c - hh * s) - d));
    rot->SetPosY(static_cast<uint16_t>(RoundHalfEven(cy + hw * s - hh * c) - d));
  } else {
    // PosX and PosY are cleared for an unrotated TLMDFxCaption, without a change notice.
    if (auto* fxc = dynamic_cast<TLMDFxCaption*>(Caption)) fxc->ResetPos();
    // An empty text, or a lone accelerator mark, measures as one space.
    const bool blank = Text.empty() || (!(Format & DT_NOPREFIX) && Text == "&");
    const std::string_view text = blank ? std::string_view(" ") : std::string_view(Text);
    // DT_CALCRECT makes DrawTextEx only compute the rectangle, using Box's width as the limit for
    // word breaks; only DT_WORDBREAK and DT_NOPREFIX are taken from Format.
    RECT r = Box;
    DrawTextExA(dc, text.data(), static_cast<int>(text.size()), &r,
                DT_CALCRECT | DT_EXPANDTABS | (Format & (DT_WORDBREAK | DT_NOPREFIX)), nullptr);
    Box = r;
    Box.Right += extra;
    Box.Bottom += extra;
  }
  // Both branches get a two-pixel margin on the right and bottom.
  Box.Right += 2;
  Box.Bottom += 2;
  // The screen context gets back its spacing and font before ScreenDC releases it.
  SetTextCharacterExtra(dc, 0);
  SelectObject(dc, old_font);
}

void DrawCaption(TCanvas& Canvas, const std::string& Text, TLMD3DCaption* Caption,
                 const TRect* ClipRect, int Flags, UINT Format, const TRect& TextRect) {
  // An empty text or rectangle draws nothing, and the canvas font is then left unchanged.
  if (Text.empty() || TextRect.IsEmpty()) return;
  const TLMD3DCaption plain;
  const TLMD3DCaption& fx = Caption ? *Caption : plain;
  TLMDFxCaption* rot = Rotated(Caption);

  TLMDThreeDStyle style = fx.Style();
  // The PColor styles draw the face in the brush colour instead of the font colour.
  TColor color = (style == tdPColorSunken || style == tdPColorRaised) ? Canvas.Brush().Color()
                                                                      : Canvas.Font().Color();
  // Without gtfEnabled the text turns grey unless DisabledStyle is dsNone. ds3d always, and dsAuto
  // only with gtfDisabled3D, also switch the style to sunken.
  if (!(Flags & gtfEnabled) && fx.DisabledStyle() != dsNone) {
    color = clGrayText;
    if (fx.DisabledStyle() == ds3d || (fx.DisabledStyle() == dsAuto && (Flags & gtfDisabled3D)))
      style = tdSunken;
  }
  if (rot) {
    // The turned font replaces the canvas font's handle and stays with it.
    LOGFONTA lf{};
    GetObjectA(Canvas.Font().Handle(), sizeof lf, &lf);
    // Escapement and orientation are given in tenths of a degree, so 90 becomes 900.
    lf.lfEscapement = lf.lfOrientation = rot->Angle() * 10;
    Canvas.Font().SetHandle(CreateFontIndirectA(&lf));
  }
  // A clear brush and a transparent background make each pass paint only its glyphs, so later
  // passes overlay earlier ones.
  Canvas.Brush().SetStyle(bsClear);
  HDC dc = Canvas.Handle();
  SetBkMode(dc, TRANSPARENT);
  // Declared after the font change, the scope restores clipping and spacing when the function
  // returns, whichever style ran.
  TextStateScope scope(dc);
  // DrawGlyphAndText passes no ClipRect, so gtfClip from there clips to the text box.
  if (Flags & gtfClip) scope.Clip(ClipRect ? *ClipRect : TextRect);
  if (fx.Tracing() != 0) SetTextCharacterExtra(dc, fx.Tracing());

  // Rotated text is output from a point: TextRect's corner plus the origin MeasureCaption stored.
  // Unrotated text is laid out inside TextRect by DrawTextEx.
  const int px = TextRect.Left + (rot ? rot->PosX() : 0);
  const int py = TextRect.Top + (rot ? rot->PosY() : 0);
  int ox = 0, oy = 0;
  // Each pass moves on from the previous passes' place.
  auto pass = [&](int dx, int dy, TColor c) {
    ox += dx;
    oy += dy;
    SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(c)));
    if (rot) {
      ExtTextOutA(dc, px + ox, py + oy, 0, nullptr, Text.data(), static_cast<UINT>(Text.size()),
                  nullptr);
    } else {
      RECT r = TextRect;
      OffsetRect(&r, ox, oy);
      DrawTextExA(dc, Text.data(), static_cast<int>(Text.size()), &r, Format, nullptr);
    }
  };
  const int ld = fx.LightDepth(), sd = fx.ShadowDepth();
  switch (style) {
    case tdNone:
      pass(0, 0, color);
      break;
    // With ld = 1: the light copy goes at (1, 1), then the text at (0, 0).
    case tdSunken:
      pass(ld, ld, fx.LightColor());
      pass(-ld, -ld, color);
      break;
    case tdRaised:
      pass(-ld, -ld, fx.LightColor());
      pass(ld, ld, color);
      break;
    // The shadow goes at (-sd, -sd) and the light at (+ld, +ld), then the text back at (0, 0).
    case tdSunkenShadow:
    case tdPColorSunken:
      pass(-sd, -sd, fx.ShadowColor());
      pass(sd + ld, sd + ld, fx.LightColor());
      pass(-ld, -ld, color);
      break;
    // The light goes at (-ld, -ld) and the shadow at (+sd, +sd), then the text at (0, 0).
    case tdRaisedShadow:
    case tdPColorRaised:
      pass(-ld, -ld, fx.LightColor());
      pass(ld + sd, ld + sd, fx.ShadowColor());
      pass(-sd, -sd, color);
      break;
    // The shadow goes at (sd, sd), then the text at (0, 0).
    case tdShadow:
      pass(sd, sd, fx.ShadowColor());
      pass(-sd, -sd, color);
      break;
    case tdOutline: {
      // The text is recorded as a path, shifted by half the pen width, and only its outline is
      // stroked with a pen sd pixels wide; the face is not filled.
      BeginPath(dc);
      pass(sd / 2, sd / 2, color);
      EndPath(dc);
      TGdiHandle<HPEN> pen(CreatePen(PS_SOLID, sd, static_cast<COLORREF>(ColorToRGB(color))));
      HGDIOBJ old_pen = SelectObject(dc, pen.get());
      StrokePath(dc);
      // The old pen is back in the context before the new pen's handle is deleted at the end of
      // the block.
      SelectObject(dc, old_pen);
      break;
    }
    case tdExtrude:
    case tdExtrudeEnh: {
      static constexpr int kDx[] = {-1, 1, -1, 1};
      static constexpr int kDy[] = {1, 1, -1, -1};
      // Orientation picks the direction of the extrusion, with y growing down: 0 down-left, 1
      // down-right, 2 up-left, 3 up-right.
      const int dx = kDx[fx.Orientation()], dy = kDy[fx.Orientation()];
      const bool blend = style == tdExtrudeEnh;
      // From the deepest layer toward the text, one pixel at a time.
      ox = sd * dx;
      oy = sd * dy;
      // With sd = 3 and direction (1, 1), the layers land at (3, 3), (2, 2) and (1, 1). With
      // blending, their colours are steps 0, 1 and 2 of 3 from ShadowColor toward LightColor.
      for (int k = sd; k >= 1; --k) {
        TColor c = blend ? Blend(fx.ShadowColor(), fx.LightColor(), sd - k, sd) : fx.ShadowColor();
        pass(k == sd ? 0 : -dx, k == sd ? 0 : -dy, c);
      }
      // The text moves one pixel further back, to (0, 0); with sd = 0 no layer ran and the text
      // stays where it is.
      pass(ox == 0 && oy == 0 ? 0 : -dx, ox == 0 && oy == 0 ? 0 : -dy, color);
      break;
    }
  }
}

TLMDGlyphTextPlacement DrawGlyphAndText(TCanvas& Canvas, const std::string& Text,
                                        TLMD3DCaption* Caption, const TRect& Rect, TBitmap* Glyph,
                                        const TLMDGlyphTextLayout& Layout, int Flags, UINT Format) {
  // A glyph is drawn only when it is non-empty; gtfReserveGlyph keeps the place of a non-null
  // glyph anyway.
  const bool draw_glyph = Glyph && !Glyph->Empty();
  const bool has_glyph = draw_glyph || (Glyph && (Flags & gtfReserveGlyph));
  const bool has_text = !Text.empty();
  const TRect g = has_glyph ? Bounds(0, 0, Glyph->Width(), Glyph->Height()) : TRect();
  // Spacing separates glyph and text only when both or neither are present; with just one of them
  // it is 0.
  const int sp = has_text == has_glyph ? Layout.Spacing() : 0;

  // An empty text still takes the box of one space, as the measuring gives it.
  TRect box = Bounds(0, 0, std::max(0, Rect.Width() - g.Width() - Layout.Spacing()), Rect.Height());
  // Only DT_WORDBREAK and DT_NOPREFIX reach the measuring. The room handed in is Rect's width less
  // the glyph and Spacing, never below 0.
  MeasureCaption(Text, Caption, Canvas.Font(), box, Format & (DT_WORDBREAK | DT_NOPREFIX));
  // The measured box is moved to (0, 0); for rotated captions it is already there.
  const TRect t = Bounds(0, 0, box.Width(), box.Height());

  // A drop-down arrow exists only for a TLMDButtonLayout with Arrow set.
  auto* button = dynamic_cast<const TLMDButtonLayout*>(&Layout);
  const bool arrow = button && button->Arrow();
  const TLMDArrowPosition arrow_pos = button ? button->ArrowPosition() : apRightText;
  const bool arrow_on_text = arrow_pos == apRightText || arrow_pos == apLeftText;
  const int aw = arrow ? button->ArrowWidth() : 0;
  // The arrow's width joins the text box when the arrow sits beside the text, and the glyph box
  // otherwise.
  const int tw = t.Width() + (arrow_on_text ? aw : 0), th = t.Height();
  const int gw = g.Width() + (arrow_on_text ? 0 : aw), gh = g.Height();

  int cw = 0, ch = 0, tx = 0, ty = 0, gx = 0, gy = 0;
  const TLMDTextArrange arrange = Layout.AlignText2Glyph();
  // For taRight, tw = 50, th = 14, gw = 16, gh = 16 and sp = 2 give a 68 x 16 block with the glyph
  // at (0, 0) and the text at (18, 1).
  switch (arrange) {
    case taLeft:
    case taLeftTop:
    case taRight:
    case taRightTop:
      cw = tw + sp + gw;
      ch = std::max(th, gh);
      ty = (ch - th) / 2;
      gy = (ch - gh) / 2;
      if (arrange == taLeft || arrange == taLeftTop) {
        gx = tw + sp;
      } else {
        tx = gw + sp;
      }
      // The Top variants put the glyph at the block's top edge; taRightTop puts it one pixel
      // lower.
      if (arrange == taLeftTop) gy = 0;
      if (arrange == taRightTop) gy = 1;
      break;
    case taTop:
    case taTopLeft:
    case taBottom:
    case taBottomLeft:
      cw = std::max(tw, gw);
      ch = th + sp + gh;
      tx = (cw - tw) / 2;
      gx = (cw - gw) / 2;
      // taTop puts the text above the glyph and taBottom the glyph above the text; both are
      // centred across.
      if (arrange == taTop || arrange == taTopLeft) {
        gy = th + sp;
      } else {
        ty = gh + sp;
      }
      // The Left variants put the glyph at the block's left edge, while the text stays centred.
      if (arrange == taTopLeft || arrange == taBottomLeft) gx = 0;
      break;
  }

  TLMDGlyphTextPlacement at{Bounds(tx, ty, tw, th), Bounds(gx, gy, gw, gh), TRect()};
  if (!(Flags & gtfNoPlacement)) {
    // The whole block is aligned inside Rect; the text then sits one pixel right of and below the
    // glyph's frame.
    const TRect placed = AlignRectangle(Layout.Alignment(), Bounds(0, 0, cw, ch), Rect);
    at.Text.Offset(placed.Left + 1, placed.Top + 1);
    at.Glyph.Offset(placed.Left, placed.Top);
  }
  // Layout offsets apply in both cases, including with gtfNoPlacement.
  at.Text.Offset(Layout.OffsetX(), Layout.OffsetY());
  at.Glyph.Offset(Layout.OffsetX(), Layout.OffsetY());
  const bool arrow_right = arrow_pos == apRightText || arrow_pos == apRightGlyph;
  if (arrow) {
    // The arrow box is cut from the right or left side of its owner box, which shrinks by the
    // arrow's width.
    TRect& owner = arrow_on_text ? at.Text : at.Glyph;
    if (arrow_right) {
      at.Arrow = ::Rect(owner.Right - aw, owner.Top, owner.Right, owner.Bottom);
      owner.Right -= aw;
    } else {
      at.Arrow = ::Rect(owner.Left, owner.Top, owner.Left + aw, owner.Bottom);
      owner.Left += aw;
    }
  }
  // The text box is clipped after the arrow is split off, so the arrow box keeps its size.
  if (Flags & gtfClipTextBox) {
    at.Text.Right = std::min(at.Text.Right, Rect.Right);
    at.Text.Bottom = std::min(at.Text.Bottom, Rect.Bottom);
  }

  UINT format = Format | DT_EXPANDTABS;
  // Alignment flags are added only for multi-line text; single-line text is placed by its box.
  if (Format & DT_WORDBREAK) format |= AlignmentFormat(Layout.Alignment());

  // With gtfMeasureOnly only the placement is returned; otherwise the text, the glyph and the
  // arrow are drawn in that order.
  if (!(Flags & gtfMeasureOnly)) {
    if (has_text) DrawCaption(Canvas, Text, Caption, nullptr, Flags, format, at.Text);
    if (draw_glyph)
      Canvas.DrawTransparent(at.Glyph.Left, at.Glyph.Top, *Glyph, Glyph->TransparentColor());
    if (arrow) DrawArrow(Canvas, at.Arrow, *button, arrow_right, Flags & gtfEnabled);
  }
  return at;
}
