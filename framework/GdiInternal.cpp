/*
 * Builds the shared pieces that the drawing calls rest on: a stock-object table made once on first
 * use, the classic system colours, and helpers that turn a context's selected colour, brush and
 * pen into Qt values. State's defaults call StockObject, so constructing the first context also
 * builds the stock table. Fills go through FillRectWith or FillPathWith, which open a Painter
 * clipped to the context's region and hand the brush to FillWith. Single pixels go through
 * PutPixel, which checks bounds and clip itself because it writes to the image without a painter.
 */
#include "framework/GdiInternal.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace gdi_internal {

namespace {

void SetFace(LOGFONTA& font, const char* face) {
  // Zeroes the whole face buffer and copies at most LF_FACESIZE - 1 characters, so the name always
  // ends in a null even when face is longer.
  std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
  std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
}

}  // namespace

// The font that both stock fonts and every new context's State start with.
LOGFONTA DefaultFont() {
  LOGFONTA font{};
  font.lfHeight = -11;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = 1;
  SetFace(font, "MS Sans Serif");
  return font;
}

DWORD ClassicColor(int index) {
  // The classic ("Windows Standard") scheme, as 0x00BBGGRR.
  static constexpr std::array<DWORD, 31> kColors = {
      0xC8D0D4,  // scroll bar
      0xA56E3A,  // desktop
      0x6A240A,  // active caption
      0x808080,  // inactive caption
      0xC8D0D4,  // menu
      0xFFFFFF,  // window
      0x000000,  // window frame
      0x000000,  // menu text
      0x000000,  // window text
      0xFFFFFF,  // caption text
      0xC8D0D4,  // active border
      0xC8D0D4,  // inactive border
      0x808080,  // application workspace
      0x6A240A,  // highlight
      0xFFFFFF,  // highlight text
      0xC8D0D4,  // button face
      0x808080,  // button shadow
      0x808080,  // grey text
      0x000000,  // button text
      0xC8D0D4,  // inactive caption text
      0xFFFFFF,  // button highlight
      0x404040,  // 3D dark shadow
      0xC8D0D4,  // 3D light
      0x000000,  // tooltip text
      0xE1FFFF,  // tooltip background
      0xB5B5B5,  // (unassigned)
      0x800000,  // hot-tracked item
      0xF0CAA6,  // gradient of the active caption
      0xC0C0C0,  // gradient of the inactive caption
      0x6A240A,  // flat-menu highlight
      0xC8D0D4,  // flat-menu bar
  };
  // Any index outside the table, negative or past the last entry, gives 0 instead of reading
  // beyond the array.
  return index >= 0 && index < static_cast<int>(kColors.size()) ? kColors[index] : 0;
}

StockTable::StockTable() {
  auto make = [](Kind kind) {
    auto o = std::make_unique<GdiObject>(kind);
    o->stock = true;
    return o;
  };
  // Sized so the highest stock index fits; slots not filled below stay null, and StockObject
  // reports them as absent.
  objects.resize(DEFAULT_GUI_FONT + 1);
  const std::array<COLORREF, 5> greys = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
  // Each stock brush from WHITE_BRUSH to BLACK_BRUSH takes the grey at its own index, so these
  // constants must lie within 0 to 4 in the order of greys.
  for (int i = WHITE_BRUSH; i <= BLACK_BRUSH; ++i) {
    objects[i] = make(Kind::Brush);
    objects[i]->color = greys[i];
  }
  objects[NULL_BRUSH] = make(Kind::Brush);
  objects[NULL_BRUSH]->brush_style = BS_NULL;
  objects[WHITE_PEN] = make(Kind::Pen);
  objects[WHITE_PEN]->color = 0xFFFFFF;
  objects[BLACK_PEN] = make(Kind::Pen);
  // BLACK_PEN keeps the GdiObject defaults: solid, one pixel wide, colour 0.
  objects[NULL_PEN] = make(Kind::Pen);
  objects[NULL_PEN]->pen_style = PS_NULL;
  for (int i : {SYSTEM_FONT, DEFAULT_GUI_FONT}) {
    objects[i] = make(Kind::Font);
    objects[i]->font = DefaultFont();
  }
  // One solid brush per system colour index, 0 through COLOR_MENUBAR, in index order, so
  // GetSysColorBrush can index this vector directly.
  for (int i = 0; i <= COLOR_MENUBAR; ++i) {
    sys_brushes.push_back(make(Kind::Brush));
    sys_brushes.back()->color = ClassicColor(i);
  }
  // A stock bitmap with a null image; compatible contexts start with it selected, and selecting it
  // leaves a context with no pixels.
  default_bitmap = make(Kind::Bitmap);
}

const StockTable& Stock() {
  // Constructed once, on the first call; the language makes that construction happen once even
  // across threads, and the table lives until the program exits.
  static const StockTable table;
  return table;
}

GdiObject* StockObject(int index) {
  const auto& objects = Stock().objects;
  // Null for out-of-range indexes and for slots the table never filled.
  if (index < 0 || index >= static_cast<int>(objects.size()) || !objects[index]) return nullptr;
  return objects[index].get();
}

QColor Resolve(const State& s, COLORREF c) {
  // A top byte of 1 marks a palette index in the low 16 bits, looked up in the palette copied into
  // this state; an index past its end resolves to black. For any other top byte only the low three
  // bytes are read, as red, green and blue.
  if ((c >> 24) == 0x01) {
    size_t index = c & 0xFFFF;
    if (index < s.palette.size())
      return QColor(s.palette[index].peRed, s.palette[index].peGreen, s.palette[index].peBlue);
    return QColor(0, 0, 0);
  }
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

COLORREF FromQRgb(QRgb rgb) {
  return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

QRect ToQRect(const RECT& r) {
  // RECT right and bottom edges are exclusive, so {2, 3, 7, 5} becomes a 5 by 2 QRect at (2, 3).
  return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

BrushAttrs BrushOf(const State& s) {
  return {s.brush_style, s.hatch, s.brush_color, s.pattern};
}

std::optional<BrushAttrs> BrushOf(HBRUSH brush) {
  auto value = reinterpret_cast<uintptr_t>(brush);
  if (value == 0) return std::nullopt;
  // A system colour number plus one stands for that colour's brush.
  if (value <= COLOR_MENUBAR + 1) return BrushAttrs{BS_SOLID, 0, ClassicColor(int(value) - 1), {}};
  // Any other value is taken as an object; a handle of another kind yields nullopt, so FillRect
  // and FrameRect fail without drawing.
  GdiObject* o = Obj(brush);
  if (o->kind != Kind::Brush) return std::nullopt;
  return BrushAttrs{o->brush_style, o->hatch, o->color, o->pattern};
}

Qt::BrushStyle HatchStyle(int hatch) {
  switch (hatch) {
    case HS_HORIZONTAL:
      return Qt::HorPattern;
    case HS_VERTICAL:
      return Qt::VerPattern;
    case HS_FDIAGONAL:
      return Qt::FDiagPattern;
    case HS_BDIAGONAL:
      return Qt::BDiagPattern;
    case HS_CROSS:
      return Qt::CrossPattern;
    // Any hatch number not listed above draws as a diagonal cross.
    default:
      return Qt::DiagCrossPattern;
  }
}

void FillRectWith(Context& dc, const QRect& r, const BrushAttrs& b) {
  // A context without pixels, such as one from GetDC, or an empty rectangle draws nothing; callers
  // have already counted the fill by then.
  if (!dc.target || r.isEmpty()) return;
  Painter p(dc);
  FillWith(p, dc, b, [&](const QBrush& brush) { p->fillRect(r, brush); });
}

void FillPathWith(Context& dc, const QPainterPath& path, const BrushAttrs& b) {
  if (!dc.target) return;
  Painter p(dc);
  FillWith(p, dc, b, [&](const QBrush& brush) { p->fillPath(path, brush); });
}

bool HasPen(const State& s) {
  return s.pen_style != PS_NULL;
}

QPen PenOf(const State& s) {
  QPen pen(Resolve(s, s.pen_color));
  // Widths of 0 or less still draw one pixel wide.
  pen.setWidth(std::max(1, s.pen_width));
  switch (s.pen_style) {
    case PS_DASH:
      pen.setStyle(Qt::DashLine);
      break;
    case PS_DOT:
      pen.setStyle(Qt::DotLine);
      break;
    case PS_DASHDOT:
      pen.setStyle(Qt::DashDotLine);
      break;
    case PS_DASHDOTDOT:
      pen.setStyle(Qt::DashDotDotLine);
      break;
    // PS_SOLID and any unlisted style draw solid; PS_NULL has to be screened out beforehand with
    // HasPen.
    default:
      break;
  }
  return pen;
}

bool InClip(const Context& dc, int x, int y) {
  // False with no target or outside the image; inside it, the point must also lie in the clip
  // region when one is set.
  if (!dc.target || x < 0 || y < 0 || x >= dc.target->width() || y >= dc.target->height())
    return false;
  return !dc.s.clip || dc.s.clip->contains(QPoint(x, y));
}

void PutPixel(Context& dc, int x, int y, const QColor& color) {
  // Writes straight to the image without a painter, so the InClip check is the only bounds and
  // clip guard.
  if (InClip(dc, x, y)) dc.target->setPixel(x, y, color.rgb());
}

QRect DeviceRect(const Context& dc) {
  // Without pixels the device is a fixed, very large rectangle centred on the origin, so clip and
  // clip-box arithmetic still has a finite area to start from.
  if (dc.target) return dc.target->rect();
  return QRect(-0x3FFFFFFF, -0x3FFFFFFF, 0x7FFFFFFE, 0x7FFFFFFE);
}

int RegionType(const QRegion& region) {
  // Maps a region to the result codes used by the region calls: empty, a single rectangle, or
  // several.
  if (region.isEmpty()) return NULLREGION;
  return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace gdi_internal
