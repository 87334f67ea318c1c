// Device contexts and the objects selected into them.
#include "framework/GdiObjects.h"
#include "framework/GdiRegions.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "framework/GdiImage.h"
#include "framework/GdiInternal.h"

using namespace gdi_internal;

// Lets smart-pointer owners release through the same calls as plain handles, so stock objects are
// kept and selected bitmaps refused exactly as DeleteObject decides.
void TGdiObjectDeleter::operator()(void* object) const noexcept {
  DeleteObject(object);
}
void TDCDeleter::operator()(HDC__* dc) const noexcept {
  DeleteDC(dc);
}

HDC CreateImageDC(QImage* image) {
  // An image context is not a memory context and has no bitmap selected, so SelectObject refuses
  // bitmaps on it; it draws on image until deleted.
  auto dc = std::make_unique<Context>();
  dc->target = image;
  return reinterpret_cast<HDC>(dc.release());
}

QImage* GdiBitmapImage(HBITMAP bitmap) {
  GdiObject* o = Obj(bitmap);
  // Stock bitmaps and non-bitmap handles give nullptr, so callers never reach the shared default
  // bitmap's pixels.
  if (!o || o->kind != Kind::Bitmap || o->stock) return nullptr;
  return &o->image;
}

HBITMAP CreateBitmapFromImage(const QImage& image) {
  auto o = std::make_unique<GdiObject>(Kind::Bitmap);
  // Stored as 32-bit RGB whatever the source format.
  o->image = image.convertToFormat(QImage::Format_RGB32);
  return Adopt<HBITMAP>(std::move(o));
}

HDC GetDC(HWND) {
  // The window is ignored and the context has no pixels: shape calls on it still update state and
  // fill counts but draw nothing.
  return CreateImageDC(nullptr);
}

int ReleaseDC(HWND, HDC dc) {
  return DeleteDC(dc);
}

HDC CreateCompatibleDC(HDC) {
  auto dc = std::make_unique<Context>();
  // Starts with the stock default bitmap and no target, so nothing is drawn until a real bitmap is
  // selected.
  dc->memory = true;
  dc->bitmap = Stock().default_bitmap.get();
  return reinterpret_cast<HDC>(dc.release());
}

BOOL DeleteDC(HDC handle) {
  Context* dc = Dc(handle);
  if (!dc) return FALSE;
  // Gives up this context's hold on its bitmap so that bitmap can be deleted afterwards; saved
  // states go with the context.
  if (dc->bitmap && !dc->bitmap->stock) --dc->bitmap->selections;
  std::unique_ptr<Context> owned(dc);
  return TRUE;
}

int SaveDC(HDC handle) {
  Context* dc = Dc(handle);
  if (!dc) return 0;
  // Returns the new depth, which is the number RestoreDC takes to get back to this state.
  dc->saved.push_back(dc->s);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC handle, int saved) {
  Context* dc = Dc(handle);
  if (!dc) return FALSE;
  int depth = static_cast<int>(dc->saved.size());
  // A negative value counts back from the newest save: with three saves, -1 gives level 3 and -3
  // gives level 1.
  int level = saved < 0 ? depth + saved + 1 : saved;
  if (level < 1 || level > depth) return FALSE;
  // Restoring a level also drops it and every save above it, so restoring level 2 of 3 leaves one
  // save.
  dc->s = dc->saved[level - 1];
  dc->saved.resize(level - 1);
  return TRUE;
}

// Fixed answers for a 32-bit true-colour device at 96 pixels per inch; the context is not
// consulted.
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

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
  Context* dc = Dc(handle);
  GdiObject* o = Obj(object);
  if (!dc || !o) return nullptr;
  State& s = dc->s;
  HGDIOBJ previous = nullptr;
  switch (o->kind) {
    case Kind::Font:
      // Font, brush and pen each return the handle they replace, so the caller can select it back
      // before deleting its own object.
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
      if (o == dc->bitmap) return previous;
      // The selection count moves from the old bitmap to the new one; stock bitmaps are never
      // counted.
      if (dc->bitmap && !dc->bitmap->stock) --dc->bitmap->selections;
      dc->bitmap = o;
      if (!o->stock) ++o->selections;
      // Selecting the stock bitmap detaches the pixels, so the context goes back to drawing
      // nothing.
      dc->target = o->stock ? nullptr : &o->image;
      return previous;
    case Kind::Region:
      // A region becomes the clip and is not held; the region type from SelectClipRgn comes back
      // cast to a handle, not a previous region.
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(handle, HRGN(object))));
    case Kind::Palette:
      // Palettes are ignored here; SelectPalette is the call that sets one.
      return nullptr;
  }
  return nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
  GdiObject* o = Obj(object);
  if (!o) return FALSE;
  // Stock objects report success but are never freed, so deleting a handle from GetStockObject or
  // GetSysColorBrush has no effect.
  if (o->stock) return TRUE;
  // A bitmap still selected into a context is kept; deleting that context or selecting another
  // bitmap into it first releases it.
  if (o->kind == Kind::Bitmap && o->selections > 0) return FALSE;
  std::unique_ptr<GdiObject> owned(o);
  return TRUE;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
  GdiObject* o = Obj(object);
  if (!o) return 0;
  auto copy = [&](const auto& value) {
    int n = static_cast<int>(sizeof value);
    // With no buffer the full size of the description is returned; otherwise at most size bytes
    // are copied and that count returned.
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
      BITMAP bm{0, o->image.width(), o->image.height(), o->image.width() * 4, 1, 32, nullptr};
      // The stock bitmap describes itself as 1 by 1 at one bit per pixel instead of by its empty
      // image.
      if (o->stock) bm = BITMAP{0, 1, 1, 2, 1, 1, nullptr};
      return copy(bm);
    }
    case Kind::Palette: {
      WORD count = static_cast<WORD>(o->entries.size());
      // A palette reports only its entry count, as a WORD.
      return copy(count);
    }
    case Kind::Region:
      // Regions give no description.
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

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  // Negative sizes fail; a zero width or height gives a bitmap with a null image, which draws
  // nothing and cannot back a pattern brush.
  if (width < 0 || height < 0) return nullptr;
  auto o = std::make_unique<GdiObject>(Kind::Bitmap);
  if (width > 0 && height > 0) {
    o->image = QImage(width, height, QImage::Format_RGB32);
    // A null image here means the allocation failed, so no object is handed out.
    if (o->image.isNull()) return nullptr;
    // New bitmaps start black rather than with undefined pixels.
    o->image.fill(Qt::black);
  }
  return Adopt<HBITMAP>(std::move(o));
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palVersion != 0x300) return nullptr;
  auto o = std::make_unique<GdiObject>(Kind::Palette);
  // Copies palNumEntries entries from the array at the end of the structure; the caller must have
  // allocated that many.
  o->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return Adopt<HPALETTE>(std::move(o));
}

HPALETTE SelectPalette(HDC handle, HPALETTE palette, BOOL) {
  Context* dc = Dc(handle);
  GdiObject* o = Obj(palette);
  if (!dc || !o || o->kind != Kind::Palette) return nullptr;
  // The entries are copied into the state, which Resolve reads; the previous palette handle is
  // returned.
  dc->s.palette = o->entries;
  return std::exchange(dc->s.palette_handle, palette);
}

UINT RealizePalette(HDC dc) {
  // A true-colour device has no system palette to map entries into.
  return Dc(dc) ? 0 : 0xFFFFFFFF;
}

DWORD GdiFillCount(HDC dc) {
  // A null context gives 0.
  return Dc(dc) ? Dc(dc)->fills : 0;
}
