// Icons drawn on device contexts.
#include <QImage>
#include <QPainter>

#include "framework/GdiInternal.h"
#include "framework/Icons.h"

namespace {

constexpr int kStandardIconSize = 32;

}  // namespace

// The step, background brush and flags are accepted but not used.
BOOL DrawIconEx(HDC hdc, int X, int Y, HICON hIcon, int Width, int Height, UINT, HBRUSH, UINT) {
  gdi_internal::Context* dc = gdi_internal::Dc(hdc);
  if (!dc) return FALSE;
  // A width or height of zero or less means the standard 32.
  if (Width <= 0) Width = kStandardIconSize;
  if (Height <= 0) Height = kStandardIconSize;
  const QImage picture = IconImageFor(hIcon, Width, Height);
  if (picture.isNull()) return FALSE;
  // An icon and a context with no drawing target draw nothing but still report success.
  if (!dc->target) return TRUE;
  gdi_internal::Painter p(*dc);
  // Smooth scaling is switched on only when the chosen image has to be resized to fit.
  p->setRenderHint(QPainter::SmoothPixmapTransform, picture.size() != QSize(Width, Height));
  p->drawImage(QRect(X, Y, Width, Height), picture);
  return TRUE;
}

BOOL DrawIcon(HDC hdc, int X, int Y, HICON hIcon) {
  return DrawIconEx(hdc, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL);
}
