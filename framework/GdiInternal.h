// The drawing objects and device contexts behind the handles, shared by the sources of
// the drawing calls. Included by framework sources only.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRect>
#include <QRegion>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "framework/GdiTypes.h"

namespace gdi_internal {

enum class Kind { Font, Brush, Pen, Bitmap, Region, Palette };

// Every drawing object behind a handle. Contexts copy what they need when an object
// is selected, so a deleted font, brush or pen never leaves a context dangling;
// bitmaps are used in place and cannot be deleted while selected.
struct GdiObject {
  explicit GdiObject(Kind k) : kind(k) {}
  Kind kind;
  bool stock = false;
  int selections = 0;
  LOGFONTA font{};
  UINT brush_style = BS_SOLID;
  int hatch = 0;
  QImage pattern;
  int pen_style = PS_SOLID;
  int pen_width = 1;
  COLORREF color = 0;
  QImage image;
  QRegion region;
  std::vector<PALETTEENTRY> entries;
};

inline GdiObject* Obj(const void* handle) {
  return static_cast<GdiObject*>(const_cast<void*>(handle));
}

template <class H>
H Handle(GdiObject* object) {
  return reinterpret_cast<H>(object);
}

template <class H>
H Adopt(std::unique_ptr<GdiObject> object) {
  return Handle<H>(object.release());
}

LOGFONTA DefaultFont();
// The classic ("Windows Standard") system colours, as 0x00BBGGRR; 0 out of range.
DWORD ClassicColor(int index);

// The stock objects: never deleted, never changed after they are made.
struct StockTable {
  std::vector<std::unique_ptr<GdiObject>> objects;
  std::vector<std::unique_ptr<GdiObject>> sys_brushes;
  std::unique_ptr<GdiObject> default_bitmap;

  StockTable();
};

const StockTable& Stock();
GdiObject* StockObject(int index);

struct State {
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
  std::optional<QRegion> clip;
  QPoint position;
};

struct Context {
  QImage* target = nullptr;
  bool memory = false;
  GdiObject* bitmap = nullptr;
  State s;
  std::vector<State> saved;
  DWORD fills = 0;
  bool path_open = false;
  std::optional<QPainterPath> path;
};

inline Context* Dc(HDC dc) {
  return reinterpret_cast<Context*>(dc);
}

QColor Resolve(const State& s, COLORREF c);
COLORREF FromQRgb(QRgb rgb);
QRect ToQRect(const RECT& r);

// A painter on the context's pixels, clipped to its clip region, without antialiasing.
class Painter {
 public:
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

struct BrushAttrs {
  UINT style = BS_SOLID;
  int hatch = 0;
  COLORREF color = 0;
  QImage pattern;
};

BrushAttrs BrushOf(const State& s);
std::optional<BrushAttrs> BrushOf(HBRUSH brush);
Qt::BrushStyle HatchStyle(int hatch);

// Fills a shape with a brush the way the platform does: hatches over the background
// colour in opaque mode, patterns repeated from the context's origin.
template <class FillFn>
void FillWith(Painter& p, const Context& dc, const BrushAttrs& b, FillFn fill) {
  switch (b.style) {
    case BS_NULL:
      return;
    case BS_HATCHED:
      if (dc.s.bk_mode == OPAQUE) fill(QBrush(Resolve(dc.s, dc.s.bk_color)));
      fill(QBrush(Resolve(dc.s, b.color), HatchStyle(b.hatch)));
      return;
    case BS_PATTERN:
      if (!b.pattern.isNull()) {
        fill(QBrush(b.pattern));
        return;
      }
      [[fallthrough]];
    default:
      fill(QBrush(Resolve(dc.s, b.color)));
  }
}

void FillRectWith(Context& dc, const QRect& r, const BrushAttrs& b);
void FillPathWith(Context& dc, const QPainterPath& path, const BrushAttrs& b);
bool HasPen(const State& s);
QPen PenOf(const State& s);
bool InClip(const Context& dc, int x, int y);
void PutPixel(Context& dc, int x, int y, const QColor& color);
QRect DeviceRect(const Context& dc);
int RegionType(const QRegion& region);

// Fonts.

bool FontsAvailable();
QFont ToQFont(const LOGFONTA& lf);
QString ToQ(LPCSTR text, int length);

struct Metrics {
  QFont font;
  int ascent = 0;
  int descent = 0;
  int height = 0;
  int ave = 0;
  int extra = 0;
  bool valid = false;

  explicit Metrics(const State& s);
  int Width(const QString& text) const;
};

}  // namespace gdi_internal
