/*
 * Turns font, brush and pen descriptions into platform drawing objects, each made on the first
 * call to Handle and cached in a mutable field. Each setter returns early on an equal value;
 * otherwise Changed drops the cached object and fires OnChange, so the next Handle call rebuilds
 * it from the new description. Assign copies another object's fields and then notifies in the same
 * way.
 */
#include "framework/Graphics.h"

#include <cstring>

#include "framework/Bitmap.h"
#include "framework/Gdi.h"
#include "framework/SysUtils.h"

TColor ColorToRGB(TColor color) {
  // A system colour has its top byte set, so it is negative, and its low byte is the index:
  // clBtnFace, 0xFF00000F, looks up entry 15. clNone and clDefault are positive and come back
  // unchanged.
  if (color < 0) return static_cast<TColor>(GetSysColor(color & 0xFF));
  return color;
}

TFont::~TFont() = default;

void TFont::Assign(const TPersistent& Source) {
  if (auto* f = dynamic_cast<const TFont*>(&Source)) {
    name_ = f->name_;
    height_ = f->height_;
    color_ = f->color_;
    style_ = f->style_;
    charset_ = f->charset_;
    handle_.reset();
    // An adopted handle carries more than the description (the escapement): copy it.
    if (f->handle_) {
      // Only a handle the source already holds is copied; a source that has not yet made one
      // leaves this font to build its own from the copied fields.
      LOGFONTA lf{};
      GetObjectA(f->handle_.get(), sizeof lf, &lf);
      handle_.reset(CreateFontIndirectA(&lf));
    }
    // Fires OnChange directly, because Changed would drop the handle just made.
    if (OnChange) OnChange(this);
    return;
  }
  TPersistent::Assign(Source);
}

void TFont::SetName(const std::string& value) {
  if (value == name_) return;
  name_ = value;
  Changed();
}

void TFont::SetHeight(int value) {
  if (value == height_) return;
  height_ = value;
  Changed();
}

// Points to pixels and back at 96 dots per inch, rounded as MulDiv rounds.
int TFont::Size() const {
  // With the default height of -11: h is 11 and (792 + 48) / 96 is 8, returned as 8. A positive
  // height of 16 gives (1152 + 48) / 96, which is 12, returned as -12.
  int h = height_ < 0 ? -height_ : height_;
  int size = (h * 72 + 48) / 96;
  return height_ < 0 ? size : -size;
}

void TFont::SetSize(int points) {
  // For 8 points, (768 + 36) / 72 is 11, so the height becomes -11, and Size gives 8 again.
  SetHeight(-((points * 96 + 36) / 72));
}

void TFont::SetColor(TColor value) {
  if (value == color_) return;
  color_ = value;
  Changed();
}

void TFont::SetStyle(TFontStyles value) {
  if (value == style_) return;
  style_ = value;
  Changed();
}

void TFont::SetCharset(uint8_t value) {
  if (value == charset_) return;
  charset_ = value;
  Changed();
}

bool TFont::operator==(const TFont& other) const {
  return name_ == other.name_ && height_ == other.height_ && color_ == other.color_ &&
         style_ == other.style_ && charset_ == other.charset_;
}

void TFont::Changed() {
  handle_.reset();
  if (OnChange) OnChange(this);
}

HFONT TFont::Handle() const {
  if (!handle_) {
    LOGFONTA lf{};
    lf.lfHeight = height_;
    // SetHandle counts any weight of 600 or more as bold, so FW_BOLD reads back as fsBold.
    lf.lfWeight = (style_ & fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (style_ & fsItalic) ? 1 : 0;
    lf.lfUnderline = (style_ & fsUnderline) ? 1 : 0;
    lf.lfStrikeOut = (style_ & fsStrikeOut) ? 1 : 0;
    lf.lfCharSet = charset_;
    // The copy stops at LF_FACESIZE - 1 characters, and the zeroed last byte ends the name, so a
    // longer name is cut.
    std::strncpy(lf.lfFaceName, name_.c_str(), LF_FACESIZE - 1);
    handle_.reset(CreateFontIndirectA(&lf));
  }
  return handle_.get();
}

void TFont::SetHandle(HFONT value) {
  // A null handle or the handle already held is ignored, so SetHandle cannot empty the font. The
  // colour is kept because the platform's font description has none.
  if (!value || value == handle_.get()) return;
  LOGFONTA lf{};
  GetObjectA(value, sizeof lf, &lf);
  // strnlen keeps the read inside the face-name buffer even when it holds no terminator.
  name_.assign(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  height_ = lf.lfHeight;
  TFontStyles style = 0;
  if (lf.lfWeight >= 600) style |= fsBold;
  if (lf.lfItalic) style |= fsItalic;
  if (lf.lfUnderline) style |= fsUnderline;
  if (lf.lfStrikeOut) style |= fsStrikeOut;
  style_ = style;
  charset_ = lf.lfCharSet;
  // The adopted handle is kept without calling Changed, which would drop it again.
  handle_.reset(value);
  if (OnChange) OnChange(this);
}

TBrush::~TBrush() = default;

void TBrush::Assign(const TPersistent& Source) {
  if (auto* b = dynamic_cast<const TBrush*>(&Source)) {
    color_ = b->color_;
    style_ = b->style_;
    // Only the pointer is copied, so both brushes then use the same bitmap.
    bitmap_ = b->bitmap_;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TBrush::SetColor(TColor value) {
  // Setting the same colour on a clear brush still goes on, so that the brush becomes solid.
  if (value == color_ && style_ != bsClear) return;
  color_ = value;
  // A colour given to a clear brush makes it solid, as the platform's brushes do.
  if (style_ == bsClear) style_ = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle value) {
  if (value == style_) return;
  style_ = value;
  Changed();
}

void TBrush::SetBitmap(TBitmap* value) {
  if (value == bitmap_) return;
  bitmap_ = value;
  Changed();
}

HBRUSH TBrush::Handle() const {
  if (!handle_) {
    // A bitmap that is not empty wins over any style. An empty bitmap falls through to the style.
    // A clear brush returns the stock brush without caching it.
    if (bitmap_ && !bitmap_->Empty())
      handle_.reset(CreatePatternBrush(bitmap_->Handle()));
    else if (style_ == bsClear)
      return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    else if (style_ == bsSolid)
      handle_.reset(CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(color_))));
    else
      handle_.reset(
          CreateHatchBrush(style_ - bsHorizontal, static_cast<COLORREF>(ColorToRGB(color_))));
  }
  return handle_.get();
}

void TBrush::Changed() {
  handle_.reset();
  if (OnChange) OnChange(this);
}

TPen::~TPen() = default;

void TPen::Assign(const TPersistent& Source) {
  if (auto* p = dynamic_cast<const TPen*>(&Source)) {
    color_ = p->color_;
    style_ = p->style_;
    width_ = p->width_;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TPen::SetColor(TColor value) {
  if (value == color_) return;
  color_ = value;
  Changed();
}

void TPen::SetStyle(TPenStyle value) {
  if (value == style_) return;
  style_ = value;
  Changed();
}

void TPen::SetWidth(int value) {
  // A negative width is ignored without notice; zero is accepted.
  if (value == width_ || value < 0) return;
  width_ = value;
  Changed();
}

HPEN TPen::Handle() const {
  // A clear pen gets the stock null pen before the cache is consulted. Other styles are passed to
  // CreatePen unchanged, since the enum's order matches the platform's pen styles.
  if (style_ == psClear) return static_cast<HPEN>(GetStockObject(NULL_PEN));
  if (!handle_) handle_.reset(CreatePen(style_, width_, static_cast<COLORREF>(ColorToRGB(color_))));
  return handle_.get();
}

void TPen::Changed() {
  handle_.reset();
  if (OnChange) OnChange(this);
}
