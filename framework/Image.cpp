/*
 * Shows either a copied bitmap or a copied icon; each setter stores its value and calls
 * Invalidate, and Paint draws the result. Paint first fills the control with the parent's
 * background, so clear pixels and any uncovered area show it.
 */
#include "framework/Image.h"

#include <QImage>
#include <QPainter>

#include "framework/GdiImage.h"
#include "framework/GdiInternal.h"
#include "framework/QtBridge.h"

namespace {

constexpr int kStandardIconSize = 32;

// The bitmap's pixels, its transparent colour turned clear.
QImage PictureOf(TBitmap& bitmap, bool transparent) {
  // A bitmap with no pixel store gives a null image.
  const QImage* pixels = GdiBitmapImage(bitmap.Handle());
  if (!pixels) return {};
  QImage picture = pixels->convertToFormat(QImage::Format_ARGB32);
  if (!transparent) return picture;
  // Only the low 24 bits are compared, so alpha is ignored. Matching pixels become 0, which is
  // fully clear.
  const QRgb rgb = ToQColor(bitmap.TransparentColor()).rgb() & 0xFFFFFF;
  for (int y = 0; y < picture.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x)
      if ((line[x] & 0xFFFFFF) == rgb) line[x] = 0;
  }
  return picture;
}

}  // namespace

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 105, 105);
}

TImage::~TImage() = default;

void TImage::SetBitmap(const TBitmap& Value) {
  // Both are reset, so at most one kind of picture is held.
  icon_.reset();
  bitmap_.reset();
  if (!Value.Empty()) {
    bitmap_ = std::make_unique<TBitmap>();
    bitmap_->Assign(Value);
  }
  Invalidate();
}

void TImage::SetIcon(const TIcon& Value) {
  bitmap_.reset();
  icon_.reset();
  if (!Value.Empty()) {
    icon_ = std::make_unique<TIcon>();
    icon_->Assign(Value);
  }
  Invalidate();
}

void TImage::Clear() {
  bitmap_.reset();
  icon_.reset();
  Invalidate();
}

void TImage::SetStretch(bool value) {
  stretch_ = value;
  Invalidate();
}

void TImage::SetCenter(bool value) {
  center_ = value;
  Invalidate();
}

void TImage::SetTransparent(bool value) {
  transparent_ = value;
  Invalidate();
}

void TImage::Paint() {
  TCanvas& c = Canvas();
  PaintParentBackground(Bounds(0, 0, Width(), Height()));
  if (icon_) {
    // Centring uses the standard size, not the icon's: at the default width of 105, x is (105 -
    // 32) / 2, that is 36.
    const int x = center_ ? (Width() - kStandardIconSize) / 2 : 0;
    const int y = center_ ? (Height() - kStandardIconSize) / 2 : 0;
    DrawIcon(c.Handle(), x, y, icon_->Handle());
    return;
  }
  if (!bitmap_) return;
  const int w = bitmap_->Width(), h = bitmap_->Height();
  QRect target(0, 0, w, h);
  // Stretch takes precedence over Center.
  if (stretch_)
    target = QRect(0, 0, Width(), Height());
  else if (center_)
    target.moveTo((Width() - w) / 2, (Height() - h) / 2);
  gdi_internal::Context* dc = gdi_internal::Dc(c.Handle());
  // With no context or no drawing target, nothing is drawn.
  if (!dc || !dc->target) return;
  gdi_internal::Painter p(*dc);
  p->setRenderHint(QPainter::SmoothPixmapTransform, target.size() != QSize(w, h));
  p->drawImage(target, PictureOf(*bitmap_, transparent_));
}
