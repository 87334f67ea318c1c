// A picture on its parent's surface: a bitmap or an icon.
#pragma once

#include <memory>

#include "framework/Bitmap.h"
#include "framework/GraphicControl.h"
#include "framework/Icons.h"

// 105 x 105 when made. A bitmap is drawn at the top-left in its own size, centred with
// Center, or stretched over the control with Stretch (smoothly); with Transparent its
// transparent colour lets the parent show through. An icon is drawn at the standard
// icon size (32 x 32), at the top-left or centred; Stretch does not apply to it.
class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;

  // Each copies the picture and replaces the other kind; an empty one clears it.
  void SetBitmap(const TBitmap& Value);
  void SetIcon(const TIcon& Value);
  void Clear();
  // The bitmap shown, or nullptr (also while an icon is shown).
  TBitmap* Bitmap() const { return bitmap_.get(); }
  // The icon shown, or nullptr.
  TIcon* Icon() const { return icon_.get(); }

  bool Stretch() const { return stretch_; }
  void SetStretch(bool value);
  bool Center() const { return center_; }
  void SetCenter(bool value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);

 protected:
  void Paint() override;

 private:
  std::unique_ptr<TBitmap> bitmap_;
  std::unique_ptr<TIcon> icon_;
  bool stretch_ = false;
  bool center_ = false;
  bool transparent_ = false;
};
