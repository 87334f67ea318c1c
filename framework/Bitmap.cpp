/*
 * Wraps a bitmap handle that stays selected into the bitmap's own memory context, with a canvas
 * over that context whose drawing raises OnChange. Sizes and pixels are read through an image view
 * of the handle. Resizing, loading and copying each build a new image, turn it into a new handle,
 * swap it in with Replace and then fire Changed. Transparency is a flag, a mode and a colour, and
 * in auto mode the colour is taken from the bottom-left pixel.
 */
#include "framework/Bitmap.h"

#include <QImage>
#include <QPainter>

#include "framework/Gdi.h"
#include "framework/GdiImage.h"
#include "framework/SysUtils.h"
#include "platform/CodePage.h"

TBitmap::TBitmap()
    : handle_(CreateCompatibleBitmap(nullptr, 0, 0)),
      dc_(CreateCompatibleDC(nullptr)),
      canvas_(std::make_unique<TCanvas>(dc_.get())) {
  // Keeps the bitmap selected so the canvas draws straight into it; Replace keeps this selection
  // current.
  SelectObject(dc_.get(), handle_.get());
  canvas_->OnChange = [this](TObject*) { Changed(); };
}

TBitmap::~TBitmap() = default;

void TBitmap::Assign(const TPersistent& Source) {
  if (auto* b = dynamic_cast<const TBitmap*>(&Source)) {
    // Without this check, the bitmap would rebuild itself from the very handle that Replace then
    // swaps out.
    if (b == this) return;
    transparent_ = b->transparent_;
    mode_ = b->mode_;
    transparent_color_ = b->transparent_color_;
    // A new handle is built from the source's pixels, so the two bitmaps do not share a handle.
    Replace(CreateBitmapFromImage(*GdiBitmapImage(b->Handle())));
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

int TBitmap::Width() const {
  return GdiBitmapImage(handle_.get())->width();
}
int TBitmap::Height() const {
  return GdiBitmapImage(handle_.get())->height();
}

void TBitmap::SetSize(int width, int height) {
  // Negative sizes clamp to zero. If either side is zero the image stays null, so the bitmap
  // becomes empty and keeps no pixels.
  width = std::max(0, width);
  height = std::max(0, height);
  if (width == Width() && height == Height()) return;
  QImage image;
  if (width > 0 && height > 0) {
    image = QImage(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // Source mode copies the old pixels as they are instead of blending them onto the white fill;
    // whatever lies beyond the new size is clipped.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, *GdiBitmapImage(handle_.get()));
  }
  Replace(CreateBitmapFromImage(image));
  Changed();
}

void TBitmap::Replace(HBITMAP bitmap) {
  // Select the new one first: a selected bitmap cannot be deleted.
  SelectObject(dc_.get(), bitmap);
  handle_.reset(bitmap);
}

void TBitmap::SetTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  Changed();
}

TColor TBitmap::TransparentColor() const {
  // A fixed mode whose colour is still clDefault falls through to the automatic rule.
  if (mode_ == tmFixed && transparent_color_ != clDefault) return transparent_color_;
  if (Empty()) return clDefault;
  // Bottom-left pixel: x 0, y Height() - 1, so for a 16-pixel-high bitmap this is row 15.
  QRgb rgb = GdiBitmapImage(handle_.get())->pixel(0, Height() - 1);
  return static_cast<TColor>(RGB(qRed(rgb), qGreen(rgb), qBlue(rgb)));
}

void TBitmap::SetTransparentColor(TColor value) {
  if (value == transparent_color_ && mode_ == tmFixed) return;
  transparent_color_ = value;
  // Passing clDefault returns to auto mode; any other colour fixes it.
  mode_ = value == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode value) {
  if (value == mode_) return;
  mode_ = value;
  // The fixed colour is forgotten, so switching back to fixed without setting a colour still reads
  // the bottom-left pixel.
  if (mode_ == tmAuto) transparent_color_ = clDefault;
  Changed();
}

bool TBitmap::LoadFromData(std::string_view bytes) {
  QImage image;
  // If the bytes cannot be read, the current picture is kept and OnChange does not fire.
  if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                          static_cast<int>(bytes.size())))
    return false;
  Replace(CreateBitmapFromImage(image));
  Changed();
  return true;
}

void TBitmap::LoadFromFile(const std::string& path) {
  QImage image;
  // Paths are taken as ANSI text and converted to UTF-8 before being handed to Qt.
  if (!image.load(QString::fromStdString(AnsiToUtf8(path))))
    throw Exception(Format("Cannot open file \"%s\"", path));
  Replace(CreateBitmapFromImage(image));
  Changed();
}

void TBitmap::SaveToFile(const std::string& path) const {
  if (!GdiBitmapImage(handle_.get())->save(QString::fromStdString(AnsiToUtf8(path))))
    throw Exception(Format("Cannot create file \"%s\"", path));
}

void TBitmap::Changed() {
  if (OnChange) OnChange(this);
}
