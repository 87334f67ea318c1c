// Icons drawn on device contexts.
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <vector>

#include "framework/GdiInternal.h"
#include "framework/Icons.h"

namespace {

constexpr int kStandardIconSize = 32;

}  // namespace

BOOL DrawIconEx(HDC hdc, int X, int Y, HICON hIcon, int Width, int Height, UINT, HBRUSH, UINT) {
  gdi_internal::Context* dc = gdi_internal::Dc(hdc);
  const std::vector<QImage> images = IconImages(hIcon);
  if (!dc || images.empty()) return FALSE;
  if (Width <= 0) Width = kStandardIconSize;
  if (Height <= 0) Height = kStandardIconSize;
  if (!dc->target) return TRUE;
  // The smallest image that covers the size, else the largest (images are largest last).
  auto fits = std::find_if(images.begin(), images.end(), [&](const QImage& i) {
    return i.width() >= Width && i.height() >= Height;
  });
  const QImage& picture = fits != images.end() ? *fits : images.back();
  gdi_internal::Painter p(*dc);
  p->setRenderHint(QPainter::SmoothPixmapTransform, picture.size() != QSize(Width, Height));
  p->drawImage(QRect(X, Y, Width, Height), picture);
  return TRUE;
}

BOOL DrawIcon(HDC hdc, int X, int Y, HICON hIcon) {
  return DrawIconEx(hdc, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL);
}
