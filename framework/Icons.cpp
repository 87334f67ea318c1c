/*
 * Keeps every icon's images in one process-wide table, keyed by handle values that are counted up
 * and guarded by a mutex. A new icon's images are converted to ARGB32 and sorted smallest first,
 * which the image choice for drawing depends on. Each lookup copies the images out under the lock,
 * so callers work on them afterwards without it. TIcon owns one handle and frees it through
 * DestroyIcon when it replaces it or is destroyed. Loading renders SVG text at fixed sizes or
 * reads each image of an image file.
 */
#include "framework/Icons.h"

#include <QBuffer>
#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace {

// The process's icons. Handles are never reused, so a stale one finds nothing.
struct IconTable {
  std::mutex lock;
  std::map<HICON, std::vector<QImage>> icons;
  // The counter only grows, by 4 for each icon, so the first handle is 0x20004 and no value is
  // handed out twice.
  std::uintptr_t next_handle = 0x20000;
};

IconTable& Table() {
  // A function-local static, made on first use.
  static IconTable table;
  return table;
}

bool LooksLikeSvg(std::string_view bytes) {
  auto first = bytes.find_first_not_of(" \t\r\n");
  // Only the first non-blank character is checked, so any text starting with '<' is treated as
  // SVG.
  return first != std::string_view::npos && bytes[first] == '<';
}

std::vector<QImage> RenderSvg(const QByteArray& data) {
  QSvgRenderer renderer(data);
  // An unreadable SVG gives no images, which makes CreateIconFromImages return null and
  // LoadFromData fail.
  if (!renderer.isValid()) return {};
  std::vector<QImage> images;
  for (int size : kIconSizes) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    images.push_back(std::move(image));
  }
  return images;
}

std::vector<QImage> ReadImages(QByteArray data) {
  // An icon file holds a handful of sizes; this bounds what an odd file can make us keep.
  constexpr int kMaxImages = 64;
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // A reader that reports no count, or zero, still gets one read attempt. At most 64 images are
  // read.
  const int count = std::clamp(reader.imageCount(), 1, kMaxImages);
  std::vector<QImage> images;
  for (int i = 0; i < count; ++i) {
    QImage image = reader.read();
    if (image.isNull()) break;
    images.push_back(std::move(image));
    if (!reader.jumpToNextImage()) break;
  }
  return images;
}

}  // namespace

HICON CreateIconFromImages(std::vector<QImage> Images) {
  // Null images are dropped first, so a set with none valid gets no handle and no table entry.
  std::erase_if(Images, [](const QImage& image) { return image.isNull(); });
  if (Images.empty()) return nullptr;
  for (QImage& image : Images) image = image.convertToFormat(QImage::Format_ARGB32);
  // Sorted by area, ascending and stable, so the largest is last and images of equal area keep
  // their order.
  std::stable_sort(Images.begin(), Images.end(), [](const QImage& a, const QImage& b) {
    return a.width() * a.height() < b.width() * b.height();
  });
  auto& table = Table();
  std::lock_guard guard(table.lock);
  auto handle = reinterpret_cast<HICON>(table.next_handle += 4);
  table.icons.emplace(handle, std::move(Images));
  return handle;
}

std::vector<QImage> IconImages(HICON hIcon) {
  auto& table = Table();
  std::lock_guard guard(table.lock);
  auto it = table.icons.find(hIcon);
  // The images are returned by value, so they stay usable after the lock is released.
  return it == table.icons.end() ? std::vector<QImage>{} : it->second;
}

QImage IconImageFor(HICON hIcon, int Width, int Height) {
  const std::vector<QImage> images = IconImages(hIcon);
  // Because images are sorted by area, the first one that covers the request is the smallest. With
  // 16, 32 and 48 pixel images, 24 x 24 picks 32, while 64 x 64 finds none and falls back to 48.
  auto fits = std::find_if(images.begin(), images.end(), [&](const QImage& i) {
    return i.width() >= Width && i.height() >= Height;
  });
  if (fits != images.end()) return *fits;
  return images.empty() ? QImage() : images.back();
}

QIcon ToQIcon(HICON hIcon) {
  QIcon icon;
  for (const QImage& image : IconImages(hIcon)) icon.addPixmap(QPixmap::fromImage(image));
  return icon;
}

BOOL DestroyIcon(HICON hIcon) {
  auto& table = Table();
  std::lock_guard guard(table.lock);
  // The function erases at most one entry and reports whether the handle existed.
  return table.icons.erase(hIcon) ? TRUE : FALSE;
}

HICON CopyIcon(HICON hIcon) {
  std::vector<QImage> images = IconImages(hIcon);
  // Deep copies: the new icon's pixels are its own.
  for (QImage& image : images) image = image.copy();
  return CreateIconFromImages(std::move(images));
}

TIcon::TIcon() = default;

TIcon::~TIcon() = default;

void TIcon::Assign(const TPersistent& Source) {
  if (auto* icon = dynamic_cast<const TIcon*>(&Source)) {
    // Assigning an icon to itself is skipped. Copying an empty icon yields a null handle, which
    // empties this one.
    if (icon != this) SetHandle(CopyIcon(icon->Handle()));
    return;
  }
  TPersistent::Assign(Source);
}

void TIcon::SetHandle(HICON Value) {
  // Without this check, reset would free the very handle being adopted.
  if (Value == handle_.get()) return;
  // The deleter runs only for a non-null previous handle.
  handle_.reset(Value);
  Changed();
}

int TIcon::Width() const {
  std::vector<QImage> images = IconImages(Handle());
  // The last image is the largest by area.
  return images.empty() ? 0 : images.back().width();
}

int TIcon::Height() const {
  std::vector<QImage> images = IconImages(Handle());
  return images.empty() ? 0 : images.back().height();
}

bool TIcon::LoadFromData(std::string_view Bytes) {
  QByteArray data(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
  // When loading fails, SetHandle is never reached, so the current icon is kept.
  HICON icon = CreateIconFromImages(LooksLikeSvg(Bytes) ? RenderSvg(data) : ReadImages(data));
  if (!icon) return false;
  SetHandle(icon);
  return true;
}

void TIcon::Changed() {
  if (OnChange) OnChange(this);
}
