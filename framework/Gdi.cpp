/*
 * Implements the platform's GDI drawing calls on Qt images. Handles are pointers to heap
 * GdiObjects (fonts, brushes, pens, bitmaps, regions, palettes), and device contexts are Context
 * structures that draw into a QImage or into nothing. Selecting an object copies its attributes
 * into the context's State, which SaveDC and RestoreDC stack. Drawing calls resolve colours
 * through that State, paint through a Painter clipped to its clip region, and count fills. Memory
 * contexts draw into the selected bitmap's image in place, and text is measured through Metrics,
 * laid out by TextLayout for DrawTextExA, or added to an open path instead of drawn.
 */
#include "framework/Gdi.h"

#include "framework/QtBridge.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/GdiImage.h"
#include "platform/CodePage.h"

namespace {

// The kind decides which GdiObject fields mean anything and which branch SelectObject and
// GetObjectA take.
enum class Kind { Font, Brush, Pen, Bitmap, Region, Palette };

// Every drawing object behind a handle. Contexts copy what they need when an object
// is selected, so a deleted font, brush or pen never leaves a context dangling;
// bitmaps are used in place and cannot be deleted while selected.
struct GdiObject {
  explicit GdiObject(Kind k) : kind(k) {}
  Kind kind;
  // Stock objects belong to the stock table: DeleteObject reports success without freeing them,
  // and selecting the stock bitmap leaves a memory context without pixels.
  bool stock = false;
  // Number of memory contexts holding this bitmap; SelectObject keeps it at one at most for
  // non-stock bitmaps, and DeleteObject refuses while it is above zero.
  int selections = 0;
  LOGFONTA font{};
  UINT brush_style = BS_SOLID;
  int hatch = 0;
  // For BS_PATTERN brushes, a private copy of the bitmap's pixels made when the brush was created.
  QImage pattern;
  int pen_style = PS_SOLID;
  int pen_width = 1;
  COLORREF color = 0;
  // Bitmap pixels; memory contexts draw straight into this image.
  QImage image;
  // Region shape; CombineRgn, OffsetRgn and SelectClipRgn read or write it by value.
  QRegion region;
  // Palette entries; selecting the palette copies them into the context.
  std::vector<PALETTEENTRY> entries;
};

// Handles are plain pointers to GdiObject, and a null handle yields null.
GdiObject* Obj(const void* handle) {
  return static_cast<GdiObject*>(const_cast<void*>(handle));
}

template <class H>
H Handle(GdiObject* object) {
  return reinterpret_cast<H>(object);
}

// Hands ownership of a new object to the caller as a handle; DeleteObject is what frees it again.
template <class H>
H Adopt(std::unique_ptr<GdiObject> object) {
  return Handle<H>(object.release());
}

// Zeroing first leaves every unused byte and the last byte NUL, so a face longer than the field is
// cut to LF_FACESIZE - 1 characters and still terminated.
void SetFace(LOGFONTA& font, const char* face) {
  std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
  std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
}

// The font every new context starts with and the two stock fonts carry; a negative height of 11
// asks ToQFont for an 11-pixel character height.
LOGFONTA DefaultFont() {
  LOGFONTA font{};
  font.lfHeight = -11;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = 1;
  SetFace(font, "MS Sans Serif");
  return font;
}

// Maps a system colour number to its colour; any number outside the table gives 0, black.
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
  return index >= 0 && index < static_cast<int>(kColors.size()) ? kColors[index] : 0;
}

// The stock objects: never deleted, never changed after they are made.
struct StockTable {
  // Indexed by stock object number; numbers without an object stay null, so StockObject returns
  // null for them.
  std::vector<std::unique_ptr<GdiObject>> objects;
  // One solid brush per system colour, indexed by colour number, for GetSysColorBrush.
  std::vector<std::unique_ptr<GdiObject>> sys_brushes;
  // The bitmap a new memory context holds; it has no image, so the context draws nothing until a
  // real bitmap is selected.
  std::unique_ptr<GdiObject> default_bitmap;

  StockTable() {
    auto make = [](Kind kind) {
      auto o = std::make_unique<GdiObject>(kind);
      o->stock = true;
      return o;
    };
    // Sized so that DEFAULT_GUI_FONT, the highest number filled in here, is a valid index.
    objects.resize(DEFAULT_GUI_FONT + 1);
    const std::array<COLORREF, 5> greys = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    // The five grey brushes run from white to black in stock-number order, so greys is indexed by
    // the same number.
    for (int i = WHITE_BRUSH; i <= BLACK_BRUSH; ++i) {
      objects[i] = make(Kind::Brush);
      objects[i]->color = greys[i];
    }
    objects[NULL_BRUSH] = make(Kind::Brush);
    objects[NULL_BRUSH]->brush_style = BS_NULL;
    objects[WHITE_PEN] = make(Kind::Pen);
    objects[WHITE_PEN]->color = 0xFFFFFF;
    objects[BLACK_PEN] = make(Kind::Pen);
    objects[NULL_PEN] = make(Kind::Pen);
    objects[NULL_PEN]->pen_style = PS_NULL;
    for (int i : {SYSTEM_FONT, DEFAULT_GUI_FONT}) {
      objects[i] = make(Kind::Font);
      objects[i]->font = DefaultFont();
    }
    for (int i = 0; i <= COLOR_MENUBAR; ++i) {
      sys_brushes.push_back(make(Kind::Brush));
      sys_brushes.back()->color = ClassicColor(i);
    }
    default_bitmap = make(Kind::Bitmap);
  }
};

// Made on first use and kept for the life of the program, so stock handles stay valid for every
// context.
const StockTable& Stock() {
  static const StockTable table;
  return table;
}

// Out-of-range numbers and numbers with no stock object both give a null handle, which
// GetStockObject passes on.
GdiObject* StockObject(int index) {
  const auto& objects = Stock().objects;
  if (index < 0 || index >= static_cast<int>(objects.size()) || !objects[index]) return nullptr;
  return objects[index].get();
}

// What a context has selected and set, held by value: SaveDC pushes a whole State and RestoreDC
// brings one back, and the copied font, brush and pen attributes outlive the objects whose handles
// are kept here.
struct State {
  // Handles for GetCurrentObject and for SelectObject's return value; drawing reads only the
  // copied attributes below.
  HGDIOBJ font_handle = StockObject(SYSTEM_FONT);
  HGDIOBJ brush_handle = StockObject(WHITE_BRUSH);
  HGDIOBJ pen_handle = StockObject(BLACK_PEN);
  HPALETTE palette_handle = nullptr;
  LOGFONTA font = DefaultFont();
  UINT brush_style = BS_SOLID;
  int hatch = 0;
  QImage pattern;
  COLORREF brush_color = 0xFFFFFF;
  int pen_style = PS_SOLID;
  int pen_width = 1;
  COLORREF pen_color = 0;
  std::vector<PALETTEENTRY> palette;
  COLORREF text_color = 0;
  COLORREF bk_color = 0xFFFFFF;
  int bk_mode = OPAQUE;
  int poly_fill = ALTERNATE;
  UINT text_align = TA_LEFT | TA_TOP;
  int char_extra = 0;
  // No value means no clip beyond the target's bounds; an empty region clips everything away.
  std::optional<QRegion> clip;
  // Current position for MoveToEx and LineTo.
  QPoint position;
};

struct Context {
  // Pixels drawn into; null for a context from GetDC or a memory context holding the stock bitmap,
  // and drawing into such a context changes nothing.
  QImage* target = nullptr;
  // Only memory contexts from CreateCompatibleDC may select bitmaps.
  bool memory = false;
  GdiObject* bitmap = nullptr;
  State s;
  std::vector<State> saved;
  // Number of fill-type calls that got past their argument checks, read by GdiFillCount; it lives
  // outside State, so RestoreDC leaves it alone.
  DWORD fills = 0;
  // While true, text runs go into path instead of onto pixels; EndPath clears it and leaves path
  // for StrokePath or FillPath.
  bool path_open = false;
  std::optional<QPainterPath> path;
};

Context* Dc(HDC dc) {
  return reinterpret_cast<Context*>(dc);
}

// A colour whose high byte is 0x01 is a palette index in its low 16 bits, looked up in the entries
// copied by SelectPalette; an index past the end gives black. Any other colour is read as plain
// red, green and blue, and its high byte is ignored.
QColor Resolve(const State& s, COLORREF c) {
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
  return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// A painter on the context's pixels, clipped to its clip region, without antialiasing.
class Painter {
 public:
  // The painting ends when this object is destroyed, so each drawing call keeps it in a scope of
  // its own. Antialiasing is off so edges land on whole pixels.
  explicit Painter(Context& dc) : painter_(dc.target) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (dc.s.clip) painter_.setClipRegion(*dc.s.clip);
  }
  QPainter* operator->() { return &painter_; }
  QPainter& operator*() { return painter_; }

 private:
  QPainter painter_;
};

// Brush attributes detached from any handle, so a fill can use the selected brush, a handle passed
// in, or a colour made on the spot alike.
struct BrushAttrs {
  UINT style = BS_SOLID;
  int hatch = 0;
  COLORREF color = 0;
  QImage pattern;
};

BrushAttrs BrushOf(const State& s) {
  return {s.brush_style, s.hatch, s.brush_color, s.pattern};
}

// Null and handles of another kind give no brush, which makes FillRect and FrameRect fail. For
// example (HBRUSH)(COLOR_WINDOW + 1) gives a solid ClassicColor(COLOR_WINDOW) brush with no object
// behind it.
std::optional<BrushAttrs> BrushOf(HBRUSH brush) {
  auto value = reinterpret_cast<uintptr_t>(brush);
  if (value == 0) return std::nullopt;
  // A system colour number plus one stands for that colour's brush.
  if (value <= COLOR_MENUBAR + 1) return BrushAttrs{BS_SOLID, 0, ClassicColor(int(value) - 1), {}};
  GdiObject* o = Obj(brush);
  if (o->kind != Kind::Brush) return std::nullopt;
  return BrushAttrs{o->brush_style, o->hatch, o->color, o->pattern};
}

// HS_DIAGCROSS and any unknown hatch number fall to the default, crossed diagonals.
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
    default:
      return Qt::DiagCrossPattern;
  }
}

// Fills a shape with a brush the way the platform does: hatches over the background
// colour in opaque mode, patterns repeated from the context's origin.
template <class FillFn>
void FillWith(Painter& p, const Context& dc, const BrushAttrs& b, FillFn fill) {
  switch (b.style) {
    case BS_NULL:
      return;
    case BS_HATCHED:
      // In opaque mode the background colour goes down first and the hatch lines over it; in
      // transparent mode only the lines are drawn.
      if (dc.s.bk_mode == OPAQUE) fill(QBrush(Resolve(dc.s, dc.s.bk_color)));
      fill(QBrush(Resolve(dc.s, b.color), HatchStyle(b.hatch)));
      return;
    case BS_PATTERN:
      // A pattern brush without pixels falls through to a solid fill in its colour.
      if (!b.pattern.isNull()) {
        fill(QBrush(b.pattern));
        return;
      }
      [[fallthrough]];
    default:
      fill(QBrush(Resolve(dc.s, b.color)));
  }
}

// Nothing happens without a target or for an empty rectangle, such as one whose right is not past
// its left.
void FillRectWith(Context& dc, const QRect& r, const BrushAttrs& b) {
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

// Widths below 1 are drawn as 1; PS_SOLID and any style not listed draw solid lines.
QPen PenOf(const State& s) {
  QPen pen(Resolve(s, s.pen_color));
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
    default:
      break;
  }
  return pen;
}

// True only for a pixel inside the target's bounds and, when there is a clip, inside it; false for
// any point when there is no target.
bool InClip(const Context& dc, int x, int y) {
  if (!dc.target || x < 0 || y < 0 || x >= dc.target->width() || y >= dc.target->height())
    return false;
  return !dc.s.clip || dc.s.clip->contains(QPoint(x, y));
}

void PutPixel(Context& dc, int x, int y, const QColor& color) {
  if (InClip(dc, x, y)) dc.target->setPixel(x, y, color.rgb());
}

// Without a target the clip calls still need a base to intersect with, so they get a rectangle
// from -0x3FFFFFFF to +0x3FFFFFFF on both axes.
QRect DeviceRect(const Context& dc) {
  if (dc.target) return dc.target->rect();
  return QRect(-0x3FFFFFFF, -0x3FFFFFFF, 0x7FFFFFFE, 0x7FFFFFFE);
}

// Maps to the platform's region-type return values: no rectangles, one, or more.
int RegionType(const QRegion& region) {
  if (region.isEmpty()) return NULLREGION;
  return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Fonts.

bool FontsAvailable() {
  // Qt measures and draws text only with a GUI application object; without one every text metric
  // stays zero and every text call draws nothing.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// The face field need not be NUL-terminated, so its length is bounded by LF_FACESIZE.
QString Face(const char* face) {
  return QtFaceName(std::string(face, strnlen(face, LF_FACESIZE)));
}

QFont ToQFont(const LOGFONTA& lf) {
  QFont f(Face(lf.lfFaceName));
  // No antialiasing, full hinting and no kerning, so glyphs land on whole pixels and widths do not
  // depend on neighbouring letters.
  f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
  f.setHintingPreference(QFont::PreferFullHinting);
  f.setKerning(false);
  // FW_DONTCARE means normal; other weights are clamped to 1–1000 and passed on as Qt weights.
  LONG weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : std::clamp<LONG>(lf.lfWeight, 1, 1000);
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setItalic(lf.lfItalic != 0);
  f.setUnderline(lf.lfUnderline != 0);
  f.setStrikeOut(lf.lfStrikeOut != 0);
  // A negative height is the character height in pixels.
  if (lf.lfHeight < 0) {
    f.setPixelSize(-lf.lfHeight);
  } else if (lf.lfHeight > 0) {
    // A positive height is the cell height: scale the character height to match it.
    f.setPixelSize(lf.lfHeight);
    int cell = QFontMetrics(f).height();
    // Example: lfHeight 20 whose font at 20 pixels has a cell of 23 gets (400 + 11) / 23 = 17
    // pixels, the rounded value of 20 × 20 / 23.
    if (cell > 0 && cell != lf.lfHeight)
      f.setPixelSize(std::max<int>(1, (lf.lfHeight * lf.lfHeight + cell / 2) / cell));
  } else {
    // Zero asks for a default size; 11 pixels matches the default font.
    f.setPixelSize(11);
  }
  return f;
}

// A negative length means the text runs to its NUL; the bytes are converted from the ANSI code
// page to UTF-8 before Qt sees them. Null text gives an empty string.
QString ToQ(LPCSTR text, int length) {
  if (!text) return {};
  size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  return QString::fromStdString(AnsiToUtf8(std::string_view(text, n)));
}

// Measurements of the selected font, made once per text call; all stay zero and valid stays false
// when fonts are not available.
struct Metrics {
  QFont font;
  int ascent = 0;
  int descent = 0;
  int height = 0;
  // Average character width, at least 1, used as the unit of tab stops.
  int ave = 0;
  // Extra spacing from SetTextCharacterExtra, added after each character.
  int extra = 0;
  bool valid = false;

  explicit Metrics(const State& s) : extra(s.char_extra) {
    if (!FontsAvailable()) return;
    font = ToQFont(s.font);
    QFontMetrics m(font);
    ascent = m.ascent();
    descent = m.descent();
    height = ascent + descent;
    ave = std::max(1, m.averageCharWidth());
    // The drawing font carries the extra spacing so drawn glyphs are spread the way Width counts
    // them.
    if (extra != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, extra);
    valid = true;
  }
  // Measures without letter spacing and adds extra per character itself, so the result does not
  // depend on how Qt applies spacing: "abc" with extra 2 is its plain width plus 6.
  int Width(const QString& text) const {
    if (!valid || text.isEmpty()) return 0;
    QFont plain = font;
    plain.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    return QFontMetrics(plain).horizontalAdvance(text) + extra * int(text.size());
  }
};

}  // namespace

// Objects.

void TGdiObjectDeleter::operator()(void* object) const noexcept {
  // Smart-pointer deleters hand back to DeleteObject and DeleteDC, so stock objects and held
  // bitmaps are treated as those calls treat them.
  DeleteObject(object);
}
void TDCDeleter::operator()(HDC__* dc) const noexcept {
  DeleteDC(dc);
}

// A context drawing into an image the caller keeps owning; it is not a memory context, so it
// cannot select bitmaps, and it is to be deleted with DeleteDC before the image goes.
HDC CreateImageDC(QImage* image) {
  auto dc = std::make_unique<Context>();
  dc->target = image;
  return reinterpret_cast<HDC>(dc.release());
}

// Gives the pixels of a non-stock bitmap for drawing in place; null for null handles, other kinds
// and the stock bitmap.
QImage* GdiBitmapImage(HBITMAP bitmap) {
  GdiObject* o = Obj(bitmap);
  if (!o || o->kind != Kind::Bitmap || o->stock) return nullptr;
  return &o->image;
}

HBITMAP CreateBitmapFromImage(const QImage& image) {
  auto o = std::make_unique<GdiObject>(Kind::Bitmap);
  // Stored as RGB32, the format CreateCompatibleBitmap uses too.
  o->image = image.convertToFormat(QImage::Format_RGB32);
  return Adopt<HBITMAP>(std::move(o));
}

// The window argument is not used: the context has no target, so text can be measured but nothing
// is drawn.
HDC GetDC(HWND) {
  return CreateImageDC(nullptr);
}

int ReleaseDC(HWND, HDC dc) {
  return DeleteDC(dc);
}

// Starts holding the stock bitmap, so it has no target until a bitmap is selected.
HDC CreateCompatibleDC(HDC) {
  auto dc = std::make_unique<Context>();
  dc->memory = true;
  dc->bitmap = Stock().default_bitmap.get();
  return reinterpret_cast<HDC>(dc.release());
}

BOOL DeleteDC(HDC handle) {
  Context* dc = Dc(handle);
  if (!dc) return FALSE;
  // Gives up its bitmap's selection so DeleteObject will accept the bitmap afterwards.
  if (dc->bitmap && !dc->bitmap->stock) --dc->bitmap->selections;
  std::unique_ptr<Context> owned(dc);
  return TRUE;
}

// Returns the new depth, which RestoreDC accepts as the level to go back to.
int SaveDC(HDC handle) {
  Context* dc = Dc(handle);
  if (!dc) return 0;
  dc->saved.push_back(dc->s);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC handle, int saved) {
  Context* dc = Dc(handle);
  if (!dc) return FALSE;
  int depth = static_cast<int>(dc->saved.size());
  // A negative argument counts back from the top: with three saved states, -1 restores level 3 and
  // -3 restores level 1. The restored level and every level above it are dropped.
  int level = saved < 0 ? depth + saved + 1 : saved;
  if (level < 1 || level > depth) return FALSE;
  dc->s = dc->saved[level - 1];
  dc->saved.resize(level - 1);
  return TRUE;
}

// Reports a 32-bit true-colour screen at 96 dots per inch whatever the context.
int GetDeviceCaps(HDC, int index) {
  switch (index) {
    case BITSPIXEL:
      return 32;
    case PLANES:
      return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    default:
      return 0;  // no palette device, no raster capabilities asked of it
  }
}

HGDIOBJ GetStockObject(int index) {
  return StockObject(index);
}

// Copies the object's attributes into the context state and returns the handle selected before, or
// null when the call fails. A font, brush or pen can be deleted while selected because only its
// copy is used.
HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
  Context* dc = Dc(handle);
  GdiObject* o = Obj(object);
  if (!dc || !o) return nullptr;
  State& s = dc->s;
  HGDIOBJ previous = nullptr;
  switch (o->kind) {
    case Kind::Font:
      previous = s.font_handle;
      s.font_handle = object;
      s.font = o->font;
      return previous;
    case Kind::Brush:
      previous = s.brush_handle;
      s.brush_handle = object;
      s.brush_style = o->brush_style;
      s.hatch = o->hatch;
      s.brush_color = o->color;
      s.pattern = o->pattern;
      return previous;
    case Kind::Pen:
      previous = s.pen_handle;
      s.pen_handle = object;
      s.pen_style = o->pen_style;
      s.pen_width = o->pen_width;
      s.pen_color = o->color;
      return previous;
    case Kind::Bitmap:
      // A bitmap is drawn in place: one memory context at a time.
      if (!dc->memory || (!o->stock && o->selections > 0 && o != dc->bitmap)) return nullptr;
      previous = dc->bitmap;
      // Reselecting the held bitmap leaves the counts unchanged.
      if (o == dc->bitmap) return previous;
      if (dc->bitmap && !dc->bitmap->stock) --dc->bitmap->selections;
      dc->bitmap = o;
      if (!o->stock) ++o->selections;
      // The stock bitmap has no pixels, so selecting it leaves the context drawing nowhere.
      dc->target = o->stock ? nullptr : &o->image;
      return previous;
    case Kind::Region:
      // Selecting a region sets the clip to a copy of it and returns its region type in place of a
      // handle.
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(handle, HRGN(object))));
    case Kind::Palette:
      // Palettes go through SelectPalette; selecting one here does nothing.
      return nullptr;
  }
  return nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
  GdiObject* o = Obj(object);
  if (!o) return FALSE;
  // Stock objects are reported deleted but kept.
  if (o->stock) return TRUE;
  // A bitmap held by a memory context stays until DeleteDC or another SelectObject lets it go.
  if (o->kind == Kind::Bitmap && o->selections > 0) return FALSE;
  std::unique_ptr<GdiObject> owned(o);
  return TRUE;
}

// With a null buffer it returns the size the object's description needs; otherwise it copies at
// most size bytes and returns how many it copied.
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
  GdiObject* o = Obj(object);
  if (!o) return 0;
  auto copy = [&](const auto& value) {
    int n = static_cast<int>(sizeof value);
    if (!buffer) return n;
    n = std::min(n, size);
    if (n > 0) std::memcpy(buffer, &value, n);
    return n;
  };
  switch (o->kind) {
    case Kind::Font:
      return copy(o->font);
    case Kind::Brush:
      return copy(LOGBRUSH{o->brush_style, o->color, static_cast<ULONG_PTR>(o->hatch)});
    case Kind::Pen:
      return copy(LOGPEN{static_cast<UINT>(o->pen_style), POINT{o->pen_width, 0}, o->color});
    case Kind::Bitmap: {
      // Non-stock bitmaps describe a 32-bit image, 4 bytes per pixel; the stock bitmap reports a
      // 1×1 monochrome one.
      BITMAP bm{0, o->image.width(), o->image.height(), o->image.width() * 4, 1, 32, nullptr};
      if (o->stock) bm = BITMAP{0, 1, 1, 2, 1, 1, nullptr};
      return copy(bm);
    }
    case Kind::Palette: {
      // A palette describes itself by its entry count only.
      WORD count = static_cast<WORD>(o->entries.size());
      return copy(count);
    }
    case Kind::Region:
      // Regions have no description here, so 0 is returned.
      return 0;
  }
  return 0;
}

HGDIOBJ GetCurrentObject(HDC handle, UINT kind) {
  Context* dc = Dc(handle);
  if (!dc) return nullptr;
  switch (kind) {
    case OBJ_PEN:
      return dc->s.pen_handle;
    case OBJ_BRUSH:
      return dc->s.brush_handle;
    case OBJ_FONT:
      return dc->s.font_handle;
    case OBJ_PAL:
      return dc->s.palette_handle;
    case OBJ_BITMAP:
      return dc->bitmap;
    default:
      return nullptr;
  }
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) return nullptr;
  auto o = std::make_unique<GdiObject>(Kind::Font);
  o->font = *font;
  // The last face byte is forced to NUL so a face filling the field is still terminated.
  o->font.lfFaceName[LF_FACESIZE - 1] = '\0';
  return Adopt<HFONT>(std::move(o));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto o = std::make_unique<GdiObject>(Kind::Brush);
  o->color = color;
  return Adopt<HBRUSH>(std::move(o));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  auto o = std::make_unique<GdiObject>(Kind::Brush);
  o->brush_style = BS_HATCHED;
  o->hatch = hatch;
  o->color = color;
  return Adopt<HBRUSH>(std::move(o));
}

// The brush keeps its own copy of the pixels, so later drawing into the bitmap or deleting it
// leaves the brush unchanged. Fails for the stock bitmap and for bitmaps with no image.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  QImage* image = GdiBitmapImage(bitmap);
  if (!image || image->isNull()) return nullptr;
  auto o = std::make_unique<GdiObject>(Kind::Brush);
  o->brush_style = BS_PATTERN;
  o->pattern = image->copy();
  return Adopt<HBRUSH>(std::move(o));
}

// Returns a stock brush, which DeleteObject never frees; null for numbers outside the system
// colours.
HBRUSH GetSysColorBrush(int index) {
  const auto& brushes = Stock().sys_brushes;
  if (index < 0 || index >= static_cast<int>(brushes.size())) return nullptr;
  return Handle<HBRUSH>(brushes[index].get());
}

HPEN CreatePen(int style, int width, COLORREF color) {
  auto o = std::make_unique<GdiObject>(Kind::Pen);
  o->pen_style = style;
  o->pen_width = width;
  o->color = color;
  return Adopt<HPEN>(std::move(o));
}

// A zero width or height gives a bitmap with no image, which draws nothing when selected; a new
// image starts black. Null when the image cannot be allocated.
HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  if (width < 0 || height < 0) return nullptr;
  auto o = std::make_unique<GdiObject>(Kind::Bitmap);
  if (width > 0 && height > 0) {
    o->image = QImage(width, height, QImage::Format_RGB32);
    if (o->image.isNull()) return nullptr;
    o->image.fill(Qt::black);
  }
  return Adopt<HBITMAP>(std::move(o));
}

// Colours and modes.

DWORD GetSysColor(int index) {
  return ClassicColor(index);
}

// Each setter returns the value it replaced, or CLR_INVALID without a context.
COLORREF SetTextColor(HDC dc, COLORREF color) {
  if (!Dc(dc)) return CLR_INVALID;
  return std::exchange(Dc(dc)->s.text_color, color);
}
COLORREF GetTextColor(HDC dc) {
  return Dc(dc) ? Dc(dc)->s.text_color : CLR_INVALID;
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
  if (!Dc(dc)) return CLR_INVALID;
  return std::exchange(Dc(dc)->s.bk_color, color);
}
COLORREF GetBkColor(HDC dc) {
  return Dc(dc) ? Dc(dc)->s.bk_color : CLR_INVALID;
}
int SetBkMode(HDC dc, int mode) {
  // Values other than TRANSPARENT and OPAQUE are refused with 0 and leave the mode as it was.
  if (!Dc(dc) || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(Dc(dc)->s.bk_mode, mode);
}
int GetBkMode(HDC dc) {
  return Dc(dc) ? Dc(dc)->s.bk_mode : 0;
}
int SetPolyFillMode(HDC dc, int mode) {
  // Polygon fills ALTERNATE by the even-odd rule and WINDING by nonzero winding.
  if (!Dc(dc) || (mode != ALTERNATE && mode != WINDING)) return 0;
  return std::exchange(Dc(dc)->s.poly_fill, mode);
}
UINT SetTextAlign(HDC dc, UINT align) {
  if (!Dc(dc)) return 0xFFFFFFFF;
  return std::exchange(Dc(dc)->s.text_align, align);
}
int SetTextCharacterExtra(HDC dc, int extra) {
  if (!Dc(dc)) return static_cast<int>(0x80000000);
  return std::exchange(Dc(dc)->s.char_extra, extra);
}
int GetTextCharacterExtra(HDC dc) {
  return Dc(dc) ? Dc(dc)->s.char_extra : 0;
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  // Copies palNumEntries entries; a palette of any other palVersion is refused.
  if (!palette || palette->palVersion != 0x300) return nullptr;
  auto o = std::make_unique<GdiObject>(Kind::Palette);
  o->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return Adopt<HPALETTE>(std::move(o));
}

HPALETTE SelectPalette(HDC handle, HPALETTE palette, BOOL) {
  Context* dc = Dc(handle);
  GdiObject* o = Obj(palette);
  if (!dc || !o || o->kind != Kind::Palette) return nullptr;
  // The entries are copied, so palette-index colours keep resolving to them after the palette is
  // deleted.
  dc->s.palette = o->entries;
  return std::exchange(dc->s.palette_handle, palette);
}

UINT RealizePalette(HDC dc) {
  // A true-colour device has no system palette to map entries into.
  return Dc(dc) ? 0 : 0xFFFFFFFF;
}

// Multiplies in 64 bits and divides rounding half away from zero: MulDiv(10, 3, 4) = (30 + 2) / 4
// = 8, and MulDiv(-10, 3, 4) = -8. A zero divisor or a quotient outside int gives -1.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  int64_t product = static_cast<int64_t>(a) * b;
  bool negative = (product < 0) != (c < 0);
  uint64_t n = product < 0 ? uint64_t(-product) : uint64_t(product);
  uint64_t d = c < 0 ? uint64_t(-int64_t(c)) : uint64_t(c);
  uint64_t q = (n + d / 2) / d;
  // A negative result may reach INT_MIN, one step further than a positive one.
  if (q > (negative ? uint64_t(INT_MAX) + 1 : uint64_t(INT_MAX))) return -1;
  return negative ? static_cast<int>(-int64_t(q)) : static_cast<int>(q);
}

// Rectangles.

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}
BOOL OffsetRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}
BOOL InflateRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return TRUE;
}
BOOL IsRectEmpty(const RECT* rect) {
  // A null rectangle counts as empty, as does one whose right or bottom is not past its left or
  // top.
  return !rect || rect->right <= rect->left || rect->bottom <= rect->top;
}
BOOL IntersectRect(LPRECT dest, const RECT* a, const RECT* b) {
  if (!dest || !a || !b) return FALSE;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  // Without an overlap the destination is zeroed and FALSE returned.
  if (IsRectEmpty(&r)) {
    *dest = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *dest = r;
  return TRUE;
}

// Fills and shapes.

int FillRect(HDC handle, const RECT* rect, HBRUSH brush) {
  Context* dc = Dc(handle);
  if (!dc || !rect) return 0;
  auto b = BrushOf(brush);
  if (!b) return 0;
  // Counted before drawing, so fills into a context without a target still count.
  ++dc->fills;
  FillRectWith(*dc, ToQRect(*rect), *b);
  return 1;
}

int FrameRect(HDC handle, const RECT* rect, HBRUSH brush) {
  Context* dc = Dc(handle);
  if (!dc || !rect) return 0;
  auto b = BrushOf(brush);
  if (!b) return 0;
  ++dc->fills;
  const RECT& r = *rect;
  // An empty rectangle counts as a fill but draws nothing.
  if (r.right <= r.left || r.bottom <= r.top) return 1;
  // The frame is the rectangle less its one-pixel inset: for (0,0)-(10,5) the inner (1,1,8,3) is
  // removed and four one-pixel strips remain. A rectangle two pixels or less across has no inside
  // and is filled whole.
  QRegion frame(ToQRect(r));
  frame -= QRegion(QRect(r.left + 1, r.top + 1, r.right - r.left - 2, r.bottom - r.top - 2));
  for (const QRect& part : frame) FillRectWith(*dc, part, *b);
  return 1;
}

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
  Context* dc = Dc(handle);
  if (!dc) return FALSE;
  ++dc->fills;
  // Reversed corners are swapped first.
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (!HasPen(dc->s)) {
    // Without a pen only the brush is drawn, over left to right - 1 by top to bottom - 1.
    FillRectWith(*dc, QRect(left, top, right - 1 - left, bottom - 1 - top), BrushOf(dc->s));
    return TRUE;
  }
  // With a pen the brush fills the inside, inset by the pen width, and a frame of that width is
  // filled in the pen's colour. For (0,0,10,10) and width 1 the brush covers (1,1)-(9,9).
  int w = std::max(1, dc->s.pen_width);
  FillRectWith(*dc, QRect(left + w, top + w, right - left - 2 * w, bottom - top - 2 * w),
               BrushOf(dc->s));
  BrushAttrs pen{BS_SOLID, 0, dc->s.pen_color, {}};
  QRegion frame(QRect(left, top, right - left, bottom - top));
  frame -= QRegion(QRect(left + w, top + w, right - left - 2 * w, bottom - top - 2 * w));
  for (const QRect& part : frame) FillRectWith(*dc, part, pen);
  return TRUE;
}

BOOL Ellipse(HDC handle, int left, int top, int right, int bottom) {
  Context* dc = Dc(handle);
  if (!dc) return FALSE;
  ++dc->fills;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  // The ellipse's bounds end one pixel before right and bottom; a zero-sized one draws nothing but
  // still counts as a fill.
  QRectF bounds(left, top, right - 1 - left, bottom - 1 - top);
  if (bounds.isEmpty()) return TRUE;
  QPainterPath path;
  path.addEllipse(bounds);
  // Brush first, then the outline with the pen on top.
  FillPathWith(*dc, path, BrushOf(dc->s));
  if (HasPen(dc->s) && dc->target) {
    Painter p(*dc);
    p->setPen(PenOf(dc->s));
    p->setBrush(Qt::NoBrush);
    p->drawEllipse(bounds);
  }
  return TRUE;
}

BOOL Polygon(HDC handle, const POINT* points, int count) {
  Context* dc = Dc(handle);
  // Fewer than two points is refused.
  if (!dc || !points || count < 2) return FALSE;
  ++dc->fills;
  QPolygon polygon;
  for (int i = 0; i < count; ++i) polygon << QPoint(points[i].x, points[i].y);
  QPainterPath path;
  path.addPolygon(polygon);
  // Closed so the fill includes the edge from the last point back to the first.
  path.closeSubpath();
  path.setFillRule(dc->s.poly_fill == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  FillPathWith(*dc, path, BrushOf(dc->s));
  if (HasPen(dc->s) && dc->target) {
    Painter p(*dc);
    p->setPen(PenOf(dc->s));
    p->setBrush(Qt::NoBrush);
    p->drawPolygon(polygon);
  }
  return TRUE;
}

BOOL MoveToEx(HDC handle, int x, int y, LPPOINT previous) {
  Context* dc = Dc(handle);
  if (!dc) return FALSE;
  // previous gets the old position before it moves.
  if (previous) *previous = POINT{dc->s.position.x(), dc->s.position.y()};
  dc->s.position = QPoint(x, y);
  return TRUE;
}

BOOL LineTo(HDC handle, int x, int y) {
  Context* dc = Dc(handle);
  if (!dc) return FALSE;
  QPoint from = dc->s.position;
  // The position moves to the end point even when nothing is drawn.
  dc->s.position = QPoint(x, y);
  if (!HasPen(dc->s) || !dc->target) return TRUE;
  // Wider pens are drawn by the painter with the pen's style.
  if (dc->s.pen_width > 1) {
    Painter p(*dc);
    p->setPen(PenOf(dc->s));
    p->drawLine(from, QPoint(x, y));
    return TRUE;
  }
  // One-pixel lines leave out their end point, as the platform's do.
  QColor color = Resolve(dc->s, dc->s.pen_color);
  // Bresenham stepping that stops before the end: (0,0) to (3,1) sets (0,0), (1,0) and (2,1) but
  // not (3,1), and a line to its own start sets no pixel. PutPixel drops each pixel outside the
  // target or the clip.
  int x0 = from.x(), y0 = from.y();
  int dx = std::abs(x - x0), dy = -std::abs(y - y0);
  int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
  int err = dx + dy;
  while (x0 != x || y0 != y) {
    PutPixel(*dc, x0, y0, color);
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
  return TRUE;
}

COLORREF GetPixel(HDC handle, int x, int y) {
  Context* dc = Dc(handle);
  // Points outside the target or the clip, and contexts without a target, give CLR_INVALID.
  if (!dc || !InClip(*dc, x, y)) return CLR_INVALID;
  return FromQRgb(dc->target->pixel(x, y));
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF color) {
  Context* dc = Dc(handle);
  if (!dc || !InClip(*dc, x, y)) return CLR_INVALID;
  QColor c = Resolve(dc->s, color);
  dc->target->setPixel(x, y, c.rgb());
  // Returns the colour actually set, with any palette index already resolved.
  return FromQRgb(c.rgb());
}

// Each border is a pair of system colours, lt for top and left and rb for bottom and right; -1
// means that border is absent. The outer border is drawn first, and each pass shrinks the
// rectangle by one pixel on each side it drew.
BOOL DrawEdge(HDC handle, LPRECT rect, UINT edge, UINT flags) {
  Context* dc = Dc(handle);
  if (!dc || !rect) return FALSE;
  bool soft = flags & BF_SOFT;
  struct Pair {
    int lt = -1;
    int rb = -1;
  };
  Pair outer, inner;
  switch (edge & BDR_OUTER) {
    case BDR_RAISEDOUTER:
      outer = {soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW};
      break;
    case BDR_SUNKENOUTER:
      outer = {soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
      break;
  }
  switch (edge & BDR_INNER) {
    case BDR_RAISEDINNER:
      inner = {soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
      break;
    case BDR_SUNKENINNER:
      inner = {soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT};
      break;
  }
  // Mono and flat keep which borders exist but change their colours.
  if (flags & BF_MONO) {
    if (outer.lt >= 0) outer = {COLOR_WINDOWFRAME, COLOR_WINDOWFRAME};
    if (inner.lt >= 0) inner = {COLOR_WINDOW, COLOR_WINDOW};
  } else if (flags & BF_FLAT) {
    if (outer.lt >= 0) outer = {COLOR_BTNSHADOW, COLOR_BTNSHADOW};
    if (inner.lt >= 0) inner = {COLOR_BTNFACE, COLOR_BTNFACE};
  }
  RECT r = *rect;
  // Fills a strip from (l,t) up to but not including (rr,b) in a system colour.
  auto line = [&](int l, int t, int rr, int b, int color) {
    FillRectWith(*dc, QRect(l, t, rr - l, b - t), BrushAttrs{BS_SOLID, 0, ClassicColor(color), {}});
  };
  for (const Pair& p : {outer, inner}) {
    // A pass is skipped when its border is absent or the rectangle has shrunk to nothing.
    if (p.lt < 0 || r.right <= r.left || r.bottom <= r.top) continue;
    // Top and left first, then bottom and right, which own the far corners.
    if (flags & BF_TOP) line(r.left, r.top, r.right - 1, r.top + 1, p.lt);
    if (flags & BF_LEFT) line(r.left, r.top, r.left + 1, r.bottom - 1, p.lt);
    if (flags & BF_BOTTOM) line(r.left, r.bottom - 1, r.right, r.bottom, p.rb);
    if (flags & BF_RIGHT) line(r.right - 1, r.top, r.right, r.bottom, p.rb);
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_RIGHT) --r.right;
    if (flags & BF_BOTTOM) --r.bottom;
  }
  // BF_MIDDLE fills what is left inside the borders.
  if (flags & BF_MIDDLE)
    line(r.left, r.top, r.right, r.bottom, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE);
  // BF_ADJUST hands back the rectangle inside the borders drawn: (0,0,10,10) with BF_RECT and both
  // borders becomes (2,2,8,8).
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

// Text.

BOOL GetTextExtentPoint32A(HDC handle, LPCSTR text, int length, SIZE* size) {
  Context* dc = Dc(handle);
  // A negative length is refused; without fonts the size comes out zero.
  if (!dc || !size || length < 0) return FALSE;
  Metrics m(dc->s);
  size->cx = m.Width(ToQ(text, length));
  size->cy = m.height;
  return TRUE;
}

BOOL GetTextMetricsA(HDC handle, TEXTMETRICA* tm) {
  Context* dc = Dc(handle);
  if (!dc || !tm) return FALSE;
  *tm = TEXTMETRICA{};
  Metrics m(dc->s);
  // Without fonts the metrics stay zero and the call still succeeds.
  if (!m.valid) return TRUE;
  QFontMetrics fm(m.font);
  tm->tmHeight = m.height;
  tm->tmAscent = m.ascent;
  tm->tmDescent = m.descent;
  // The part of the cell above the character height: cell height minus the font's pixel size,
  // never below zero.
  tm->tmInternalLeading = std::max(0, m.height - m.font.pixelSize());
  tm->tmExternalLeading = std::max(0, fm.leading());
  tm->tmAveCharWidth = m.ave;
  tm->tmMaxCharWidth = fm.maxWidth();
  // Zero weight reads as normal.
  tm->tmWeight = dc->s.font.lfWeight ? dc->s.font.lfWeight : FW_NORMAL;
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = '?';
  tm->tmBreakChar = ' ';
  tm->tmItalic = dc->s.font.lfItalic;
  tm->tmUnderlined = dc->s.font.lfUnderline;
  tm->tmStruckOut = dc->s.font.lfStrikeOut;
  tm->tmCharSet = dc->s.font.lfCharSet;
  return TRUE;
}

namespace {

// Draws (or adds to the open path) a run of text whose top-left cell corner, before
// turning by the font's escapement, is at origin.
void DrawRun(Context& dc, const Metrics& m, QPointF origin, double degrees, const QString& text,
             const INT* dx, const std::optional<QRect>& clip) {
  if (text.isEmpty() || !m.valid) return;
  QTransform turn;
  turn.translate(origin.x(), origin.y());
  // Escapement turns counter-clockwise on screen, where y grows downward, hence the negative
  // angle.
  turn.rotate(-degrees);
  // With a path open the glyph outlines are added to it and nothing is drawn.
  if (dc.path_open) {
    QPainterPath run;
    run.addText(QPointF(0, m.ascent), m.font, text);
    if (!dc.path) dc.path.emplace();
    dc.path->addPath(turn.map(run));
    return;
  }
  if (!dc.target) return;
  Painter p(dc);
  // The ETO_CLIPPED rectangle narrows the context's clip rather than replacing it.
  if (clip) p->setClipRect(*clip, dc.s.clip ? Qt::IntersectClip : Qt::ReplaceClip);
  p->setTransform(turn);
  // The opaque background covers the measured width of the text by the cell height, in turned
  // coordinates.
  if (dc.s.bk_mode == OPAQUE)
    p->fillRect(QRect(0, 0, m.Width(text), m.height), Resolve(dc.s, dc.s.bk_color));
  p->setFont(m.font);
  p->setPen(Resolve(dc.s, dc.s.text_color));
  // Without dx the run is one string; with it each character is placed at the sum of the advances
  // before it.
  if (!dx) {
    p->drawText(QPointF(0, m.ascent), text);
    return;
  }
  double x = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    p->drawText(QPointF(x, m.ascent), QString(text[i]));
    x += dx[i];
  }
}

}  // namespace

BOOL ExtTextOutA(HDC handle, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                 const INT* dx) {
  Context* dc = Dc(handle);
  if (!dc) return FALSE;
  // The ETO_OPAQUE rectangle is filled with the background colour before the text, and not while a
  // path is open.
  if ((options & ETO_OPAQUE) && rect && !dc->path_open)
    FillRectWith(*dc, ToQRect(*rect), BrushAttrs{BS_SOLID, 0, dc->s.bk_color, {}});
  QString s = ToQ(text, static_cast<int>(length));
  if (s.isEmpty()) return TRUE;
  Metrics m(dc->s);
  int width = m.Width(s);
  // With dx the width is the sum of the advances, used for the alignment below.
  if (dx) {
    width = 0;
    for (qsizetype i = 0; i < s.size(); ++i) width += dx[i];
  }
  // The reference point is a corner or the middle of the text cell, per the alignment.
  double ox = 0, oy = 0;
  // TA_CENTER shares its bits with TA_RIGHT, and TA_BASELINE with TA_BOTTOM, so each mask is
  // compared for equality. Example: a 40-pixel run centred gives ox -20, putting the cell's left
  // edge 20 pixels left of x.
  UINT h = dc->s.text_align & TA_CENTER;
  if (h == TA_CENTER)
    ox = -width / 2;
  else if (h == TA_RIGHT)
    ox = -width;
  UINT v = dc->s.text_align & TA_BASELINE;
  if (v == TA_BASELINE)
    oy = -m.ascent;
  else if (v == TA_BOTTOM)
    oy = -m.height;
  // Escapement is in tenths of a degree; the offset from the reference point to the cell corner
  // turns with the text, so at 900 the origin is (x + oy, y - ox).
  double degrees = dc->s.font.lfEscapement / 10.0;
  double rad = degrees * std::numbers::pi / 180.0;
  QPointF origin(x + ox * std::cos(rad) + oy * std::sin(rad),
                 y - ox * std::sin(rad) + oy * std::cos(rad));
  std::optional<QRect> clip;
  // Only with ETO_CLIPPED and a rectangle is the text clipped to the rectangle.
  if ((options & ETO_CLIPPED) && rect) clip = ToQRect(*rect);
  DrawRun(*dc, m, origin, degrees, s, dx, clip);
  return TRUE;
}

// A negative length becomes zero, which draws nothing and succeeds.
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
  return ExtTextOutA(dc, x, y, 0, nullptr, text, static_cast<UINT>(std::max(0, length)), nullptr);
}

namespace {

struct TextLine {
  QString text;
  int underline = -1;  // character marked by a prefix, or -1
};

// Removes the prefix characters: "&&" stands for "&", "&x" underlines x.
TextLine StripPrefix(const QString& text, bool process) {
  // Example: "Sa&ve" becomes "Save" underlining index 2, "A&&B" becomes "A&B" with no underline,
  // and a lone "&" at the end is dropped. With several "&x" the last one is underlined.
  TextLine line;
  if (!process) {
    line.text = text;
    return line;
  }
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != u'&') line.underline = int(line.text.size());
    } else if (text[i] == u'&') {
      continue;
    }
    line.text += text[i];
  }
  return line;
}

class TextLayout {
 public:
  // Tab stops are tab_chars average widths apart, e.g. 8 × 5 = 40 pixels; without DT_EXPANDTABS
  // tab_ is 0 and tabs are measured as ordinary characters.
  TextLayout(const Metrics& m, UINT format, int tab_chars) : m_(m), format_(format) {
    tab_ = (format & DT_EXPANDTABS) ? std::max(1, tab_chars) * m.ave : 0;
  }

  int Width(const QString& text) const {
    if (!tab_) return m_.Width(text);
    int x = 0;
    qsizetype start = 0;
    // Each tab moves to the next stop past the text before it: "ab\tc" with "ab" 10 pixels wide
    // and stops 40 apart measures 40 plus the width of "c".
    for (qsizetype i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == u'\t') {
        x += m_.Width(text.mid(start, i - start));
        if (i < text.size()) x = (x / tab_ + 1) * tab_;
        start = i + 1;
      }
    }
    return x;
  }

  // Splits into lines: at line ends unless single-line, and at spaces to fit the width
  // with word breaking. A word wider than the line stays whole.
  std::vector<TextLine> Lines(const QString& text, int limit) const {
    std::vector<QString> paragraphs;
    // Single-line text turns line ends into spaces; otherwise CR, LF and CR LF each end a
    // paragraph, and a trailing line end leaves an empty last paragraph.
    if (format_ & DT_SINGLELINE) {
      QString flat = text;
      flat.replace(u'\r', u' ').replace(u'\n', u' ');
      paragraphs.push_back(flat);
    } else {
      QString current;
      for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
          if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
          paragraphs.push_back(current);
          current.clear();
        } else {
          current += text[i];
        }
      }
      paragraphs.push_back(current);
    }
    // Prefixes are stripped per paragraph before wrapping, so underline indexes count stripped
    // text.
    bool prefix = !(format_ & DT_NOPREFIX);
    bool wrap = (format_ & DT_WORDBREAK) && !(format_ & DT_SINGLELINE);
    std::vector<TextLine> lines;
    for (const QString& paragraph : paragraphs) {
      TextLine whole = StripPrefix(paragraph, prefix);
      if (!wrap) {
        lines.push_back(whole);
        continue;
      }
      qsizetype start = 0;
      const QString& t = whole.text;
      while (true) {
        qsizetype end = t.size();
        // Only a remainder wider than limit is split; it is measured from start to the paragraph's
        // end each time round.
        if (Width(t.mid(start)) > limit) {
          // The longest run of whole words that fits; at least one word.
          qsizetype fit = -1;
          // Picks the last space that follows a non-space and has everything from start before it
          // fit within limit.
          for (qsizetype i = start + 1; i < t.size(); ++i)
            if (t[i] == u' ' && t[i - 1] != u' ' && Width(t.mid(start, i - start)) <= limit)
              fit = i;
          // When no run fits, the break goes at the first space after a word, so the overlong word
          // makes one line; with no such space fit stays at or below start and the remainder is
          // kept whole.
          if (fit < 0) {
            fit = t.indexOf(u' ', start + 1);
            while (fit > 0 && fit < t.size() && t[fit - 1] == u' ') fit = t.indexOf(u' ', fit + 1);
          }
          if (fit > start) end = fit;
        }
        TextLine line{t.mid(start, end - start), -1};
        // The underline moves to the line holding its character, with its index made relative to
        // that line.
        if (whole.underline >= start && whole.underline < end)
          line.underline = int(whole.underline - start);
        lines.push_back(line);
        start = end;
        while (start < t.size() && t[start] == u' ') ++start;
        if (start >= t.size()) break;
      }
    }
    return lines;
  }

  // Shortens a line that is too wide and ends it with "...".
  void Ellipsis(TextLine& line, int limit) const {
    if (Width(line.text) <= limit) return;
    QString dots = QStringLiteral("...");
    QString t = line.text;
    while (!t.isEmpty() && Width(t + dots) > limit) t.chop(1);
    line.text = t + dots;
    if (line.underline >= t.size()) line.underline = -1;
  }

  // Draws tab-separated runs at their stops, then the underline as a one-pixel bar one pixel below
  // the baseline under the marked character. The underline is left out with DT_HIDEPREFIX, without
  // a target and while a path is open.
  void Draw(Context& dc, const TextLine& line, int x, int y) const {
    QString t = line.text;
    if (!t.isEmpty()) {
      int cx = x;
      qsizetype start = 0;
      for (qsizetype i = 0; i <= t.size(); ++i) {
        if (i == t.size() || (tab_ && t[i] == u'\t')) {
          QString run = t.mid(start, i - start);
          DrawRun(dc, m_, QPointF(cx, y), 0, run, nullptr, std::nullopt);
          cx += m_.Width(run);
          // Stops are measured from the line's own x.
          if (i < t.size()) cx = x + ((cx - x) / tab_ + 1) * tab_;
          start = i + 1;
        }
      }
    }
    if (line.underline >= 0 && !(format_ & DT_HIDEPREFIX) && dc.target && !dc.path_open) {
      int from = x + Width(t.left(line.underline));
      int to = x + Width(t.left(line.underline + 1));
      Painter p(dc);
      p->fillRect(QRect(from, y + m_.ascent + 1, to - from, 1), Resolve(dc.s, dc.s.text_color));
    }
  }

 private:
  // Held by reference: a layout must not outlive the Metrics it was made from.
  const Metrics& m_;
  UINT format_;
  int tab_ = 0;
};

}  // namespace

// Lays the text out in the rectangle less its margins, then either reports the size with
// DT_CALCRECT or draws line after line. Returns the text's height, counted from the rectangle's
// top when single-line text is centred or bottom-aligned.
int DrawTextExA(HDC handle, LPCSTR text, int length, LPRECT rect, UINT format,
                DRAWTEXTPARAMS* params) {
  Context* dc = Dc(handle);
  if (!dc || !rect || !text) return 0;
  QString s = ToQ(text, length);
  Metrics m(dc->s);
  int tab_chars = 8;
  // With DT_TABSTOP the tab size in characters sits in bits 8 to 15 of the format; DRAWTEXTPARAMS
  // overrides it when its iTabLength is positive.
  if (format & DT_TABSTOP) tab_chars = (format >> 8) & 0xFF;
  int left_margin = 0, right_margin = 0;
  if (params) {
    if (params->iTabLength > 0) tab_chars = params->iTabLength;
    left_margin = params->iLeftMargin;
    right_margin = params->iRightMargin;
    // Reports the whole input as drawn.
    params->uiLengthDrawn = static_cast<UINT>(length < 0 ? std::strlen(text) : length);
  }
  // Clears the tab bits and DT_TABSTOP so the layout does not read them as other format flags.
  if (format & DT_TABSTOP) format &= ~0xFF00u & ~DT_TABSTOP;
  TextLayout layout(m, format, tab_chars);
  int left = rect->left + left_margin;
  // The width lines are wrapped, shortened and centred within.
  int limit = rect->right - right_margin - left;
  std::vector<TextLine> lines;
  if (!s.isEmpty()) lines = layout.Lines(s, limit);
  // All three ellipsis flags shorten each too-wide line at its end.
  if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))
    for (TextLine& line : lines) layout.Ellipsis(line, limit);
  int line_height = m.height;
  if ((format & DT_EXTERNALLEADING) && m.valid) line_height += QFontMetrics(m.font).leading();
  int total = line_height * static_cast<int>(lines.size());
  int widest = 0;
  for (const TextLine& line : lines) widest = std::max(widest, layout.Width(line.text));

  // Draws nothing: sets the rectangle's width to the widest line plus margins and its height to
  // the lines' total.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + left_margin + widest + right_margin;
    rect->bottom = rect->top + total;
    return total;
  }

  int y = rect->top;
  bool single = format & DT_SINGLELINE;
  // Vertical centring and bottom alignment apply only to single-line text. Example: top 0, bottom
  // 30, one 13-pixel line gives y = 8 and a result of 8 + 13 = 21.
  if (single && (format & DT_VCENTER))
    y = rect->top + (rect->bottom - rect->top - total) / 2;
  else if (single && (format & DT_BOTTOM))
    y = rect->bottom - total;
  int result = (single && (format & (DT_VCENTER | DT_BOTTOM))) ? y - rect->top + total : total;
  if (lines.empty()) return result;

  // Unless DT_NOCLIP, drawing is clipped to the rectangle within any clip already set; the
  // context's own clip is put back afterwards.
  std::optional<QRegion> saved = dc->s.clip;
  if (!(format & DT_NOCLIP)) {
    QRegion box(ToQRect(*rect));
    dc->s.clip = saved ? (*saved & box) : box;
  }
  for (const TextLine& line : lines) {
    int w = layout.Width(line.text);
    int x = left;
    // Example: limit 100 and a 40-pixel line start at left + 30.
    if (format & DT_CENTER)
      x = left + (limit - w) / 2;
    else if (format & DT_RIGHT)
      x = rect->right - right_margin - w;
    layout.Draw(*dc, line, x, y);
    y += line_height;
  }
  dc->s.clip = saved;
  return result;
}

int DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
  return DrawTextExA(dc, text, length, rect, format, nullptr);
}

// Paths.

BOOL BeginPath(HDC handle) {
  // Starting a path discards any path begun or ended before. Text drawn until EndPath goes into
  // the path; shapes and lines still go straight to the pixels.
  Context* dc = Dc(handle);
  if (!dc) return FALSE;
  dc->path_open = true;
  dc->path.emplace();
  return TRUE;
}

BOOL EndPath(HDC handle) {
  Context* dc = Dc(handle);
  // Keeps the path for StrokePath or FillPath; fails when no path is open.
  if (!dc || !dc->path_open) return FALSE;
  dc->path_open = false;
  return TRUE;
}

BOOL AbortPath(HDC handle) {
  Context* dc = Dc(handle);
  if (!dc) return FALSE;
  dc->path_open = false;
  dc->path.reset();
  return TRUE;
}

BOOL StrokePath(HDC handle) {
  Context* dc = Dc(handle);
  // Fails while the path is still open or when there is none; otherwise the path is used up even
  // when there is nothing to draw into.
  if (!dc || dc->path_open || !dc->path) return FALSE;
  QPainterPath path = *std::exchange(dc->path, std::nullopt);
  if (!dc->target || !HasPen(dc->s)) return TRUE;
  Painter p(*dc);
  p->setPen(PenOf(dc->s));
  p->setBrush(Qt::NoBrush);
  p->drawPath(path);
  return TRUE;
}

BOOL FillPath(HDC handle) {
  Context* dc = Dc(handle);
  if (!dc || dc->path_open || !dc->path) return FALSE;
  QPainterPath path = *std::exchange(dc->path, std::nullopt);
  // Filled with the selected brush and the path's own fill rule, with no outline.
  ++dc->fills;
  FillPathWith(*dc, path, BrushOf(dc->s));
  return TRUE;
}

// Regions and clipping.

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto o = std::make_unique<GdiObject>(Kind::Region);
  // Corners in any order make the same region.
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  o->region = QRegion(QRect(left, top, right - left, bottom - top));
  return Adopt<HRGN>(std::move(o));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  GdiObject* d = Obj(dest);
  GdiObject* x = Obj(a);
  GdiObject* y = Obj(b);
  // RGN_COPY needs only the first source; the other modes need both. Returns the result's region
  // type, or ERROR_REGION.
  if (!d || !x) return ERROR_REGION;
  if (mode != RGN_COPY && !y) return ERROR_REGION;
  switch (mode) {
    case RGN_AND:
      d->region = x->region & y->region;
      break;
    case RGN_OR:
      d->region = x->region | y->region;
      break;
    case RGN_XOR:
      d->region = x->region ^ y->region;
      break;
    case RGN_DIFF:
      d->region = x->region - y->region;
      break;
    case RGN_COPY:
      d->region = x->region;
      break;
    default:
      return ERROR_REGION;
  }
  return RegionType(d->region);
}

int OffsetRgn(HRGN region, int dx, int dy) {
  GdiObject* o = Obj(region);
  if (!o) return ERROR_REGION;
  o->region.translate(dx, dy);
  return RegionType(o->region);
}

int GetRgnBox(HRGN region, LPRECT rect) {
  GdiObject* o = Obj(region);
  if (!o || !rect) return ERROR_REGION;
  // The bounding box comes back with exclusive right and bottom, like every RECT here.
  QRect r = o->region.boundingRect();
  *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return RegionType(o->region);
}

BOOL PtInRegion(HRGN region, int x, int y) {
  GdiObject* o = Obj(region);
  return o && o->region.contains(QPoint(x, y));
}

int SelectClipRgn(HDC handle, HRGN region) {
  Context* dc = Dc(handle);
  if (!dc) return ERROR_REGION;
  // A null region removes the clip.
  if (!region) {
    dc->s.clip.reset();
    return SIMPLEREGION;
  }
  // The clip is a copy: changing or deleting the region afterwards leaves the context's clip as it
  // was.
  dc->s.clip = Obj(region)->region;
  return RegionType(*dc->s.clip);
}

int GetClipRgn(HDC handle, HRGN region) {
  Context* dc = Dc(handle);
  if (!dc || !region) return -1;
  // 0 when the context is unclipped, 1 after copying the clip into the region.
  if (!dc->s.clip) return 0;
  Obj(region)->region = *dc->s.clip;
  return 1;
}

int GetClipBox(HDC handle, LPRECT rect) {
  Context* dc = Dc(handle);
  if (!dc || !rect) return ERROR_REGION;
  // The visible area is the target's bounds, or the large rectangle DeviceRect gives without a
  // target, cut by the clip.
  QRegion visible(DeviceRect(*dc));
  if (dc->s.clip) visible &= *dc->s.clip;
  QRect r = visible.boundingRect();
  *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return RegionType(visible);
}

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
  Context* dc = Dc(handle);
  if (!dc) return ERROR_REGION;
  QRegion box(QRect(left, top, right - left, bottom - top));
  // Without a clip the device rectangle is the start, so the result never reaches past the target.
  dc->s.clip = (dc->s.clip ? *dc->s.clip : QRegion(DeviceRect(*dc))) & box;
  return RegionType(*dc->s.clip);
}

int ExcludeClipRect(HDC handle, int left, int top, int right, int bottom) {
  Context* dc = Dc(handle);
  if (!dc) return ERROR_REGION;
  QRegion box(QRect(left, top, right - left, bottom - top));
  dc->s.clip = (dc->s.clip ? *dc->s.clip : QRegion(DeviceRect(*dc))) - box;
  return RegionType(*dc->s.clip);
}

// Bit blits.

namespace {

// Copies the source rectangle and, when the sizes differ, scales it to the destination size by
// nearest pixel, with no smoothing.
QImage SourcePart(const Context& src, int sx, int sy, int sw, int sh, int w, int h) {
  QImage part = src.target->copy(sx, sy, sw, sh);
  if (sw != w || sh != h)
    part = part.scaled(std::abs(w), std::abs(h), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  return part;
}

}  // namespace

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
                int swidth, int sheight, DWORD rop) {
  Context* d = Dc(dest);
  Context* s = Dc(source);
  if (!d) return FALSE;
  // A destination without pixels makes every operation succeed without drawing.
  if (!d->target) return TRUE;
  QRect area(x, y, width, height);
  // These operations need no source: BLACKNESS and WHITENESS fill with black or white, PATCOPY
  // with the selected brush.
  if (rop == BLACKNESS || rop == WHITENESS) {
    FillRectWith(*d, area, BrushAttrs{BS_SOLID, 0, rop == BLACKNESS ? 0u : 0xFFFFFFu, {}});
    return TRUE;
  }
  if (rop == PATCOPY) {
    FillRectWith(*d, area, BrushOf(d->s));
    return TRUE;
  }
  // The other operations need a source with pixels and positive sizes on both sides.
  if (!s || !s->target || width <= 0 || height <= 0 || swidth <= 0 || sheight <= 0) return FALSE;
  QImage part = SourcePart(*s, sx, sy, swidth, sheight, width, height);
  Painter p(*d);
  // SRCAND, SRCPAINT and SRCINVERT combine bitwise with the destination; every other operation
  // copies the source over it.
  switch (rop) {
    case SRCAND:
      p->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
      break;
    case SRCPAINT:
      p->setCompositionMode(QPainter::RasterOp_SourceOrDestination);
      break;
    case SRCINVERT:
      p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      break;
    default:
      p->setCompositionMode(QPainter::CompositionMode_Source);
      break;
  }
  p->drawImage(QPoint(x, y), part);
  return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
  return StretchBlt(dest, x, y, width, height, source, sx, sy, width, height, rop);
}

BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
                    int swidth, int sheight, UINT transparent) {
  Context* d = Dc(dest);
  Context* s = Dc(source);
  if (!d || !s || !s->target || width <= 0 || height <= 0 || swidth <= 0 || sheight <= 0)
    return FALSE;
  if (!d->target) return TRUE;
  QImage part =
      SourcePart(*s, sx, sy, swidth, sheight, width, height).convertToFormat(QImage::Format_ARGB32);
  // Pixels whose red, green and blue equal the key become fully transparent and let the
  // destination show; the key is resolved against the source context's palette.
  QRgb key = Resolve(s->s, transparent).rgb() & 0xFFFFFF;
  for (int row = 0; row < part.height(); ++row) {
    auto* line = reinterpret_cast<QRgb*>(part.scanLine(row));
    for (int col = 0; col < part.width(); ++col)
      if ((line[col] & 0xFFFFFF) == key) line[col] = 0;
  }
  Painter p(*d);
  p->drawImage(QPoint(x, y), part);
  return TRUE;
}

DWORD GdiFillCount(HDC dc) {
  // Fills counted since the context was made, or 0 for a null handle.
  return Dc(dc) ? Dc(dc)->fills : 0;
}
