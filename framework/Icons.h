// Icons: a picture with an alpha channel, kept at one or more sizes and known to the
// platform by a handle (HICON) that the notification area shows.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "framework/Classes.h"
#include "platform/WinTypes.h"

class QIcon;
class QImage;

// The sizes at which a scalable picture is rendered into an icon.
inline constexpr int kIconSizes[] = {16, 24, 32, 48};

// Frees an icon handle; FALSE for one that is no icon (or freed already). Handles are
// never reused, so a freed one stays invalid.
BOOL DestroyIcon(HICON hIcon);
// A new handle with a copy of the icon's images; null for one that is no icon.
HICON CopyIcon(HICON hIcon);

class TIcon : public TPersistent {
 public:
  TIcon();
  ~TIcon() override;
  // Copies the images of another icon under a handle of its own.
  void Assign(const TPersistent& Source) override;

  // Null while the icon is empty.
  HICON Handle() const { return handle_.get(); }
  // Adopts Value, which the icon frees; null empties the icon.
  void SetHandle(HICON Value);
  void Clear() { SetHandle(nullptr); }
  bool Empty() const { return !handle_; }
  // The size of the largest image; 0 while empty.
  int Width() const;
  int Height() const;

  // Reads an SVG picture (rendered at kIconSizes) or an image file's bytes (PNG, BMP,
  // ICO with all its sizes, ...). False, the icon unchanged, when unreadable.
  bool LoadFromData(std::string_view Bytes);

  TNotifyEvent OnChange;

 private:
  struct Deleter {
    void operator()(HICON__* icon) const noexcept { DestroyIcon(icon); }
  };
  void Changed();

  std::unique_ptr<HICON__, Deleter> handle_;
};

// Draws the icon's image that best fits Width x Height (both 0: the standard 32 x 32),
// scaled to that size, at (X, Y) of a context, blended by its alpha channel. FALSE for
// no icon or no context.
inline constexpr UINT DI_NORMAL = 3;
BOOL DrawIconEx(HDC hdc, int X, int Y, HICON hIcon, int Width, int Height, UINT Step,
                HBRUSH Background, UINT Flags);
BOOL DrawIcon(HDC hdc, int X, int Y, HICON hIcon);

// For framework sources. A handle for the images (converted to 32-bit ARGB); null when
// there is none. IconImages: the images of a handle, largest last; none for no icon.
HICON CreateIconFromImages(std::vector<QImage> Images);
std::vector<QImage> IconImages(HICON hIcon);
// The image to draw at Width x Height: the smallest that covers it, else the largest;
// a null image for no icon.
QImage IconImageFor(HICON hIcon, int Width, int Height);
// The icon as Qt shows it (needs a GUI application); a null QIcon for no icon.
QIcon ToQIcon(HICON hIcon);
