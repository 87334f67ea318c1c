// Bitmaps: 32-bit pixel images with a canvas, copied by Assign, drawn with or without
// a transparent colour.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "framework/Canvas.h"
#include "framework/Classes.h"
#include "framework/GdiTypes.h"
#include "framework/Graphics.h"

// Auto: the transparent colour is the bottom-left pixel's; fixed: TransparentColor.
enum TTransparentMode { tmAuto, tmFixed };

class TBitmap : public TPersistent {
 public:
  TBitmap();
  ~TBitmap() override;
  // Copies the picture and its transparency settings from another bitmap.
  void Assign(const TPersistent& Source) override;

  int Width() const;
  int Height() const;
  void SetWidth(int value) { SetSize(value, Height()); }
  void SetHeight(int value) { SetSize(Width(), value); }
  // Keeps the pixels that stay inside; new pixels are white.
  void SetSize(int width, int height);
  bool Empty() const { return Width() == 0 || Height() == 0; }

  TCanvas& Canvas() { return *canvas_; }
  HBITMAP Handle() const { return handle_.get(); }

  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  TColor TransparentColor() const;
  void SetTransparentColor(TColor value);
  TTransparentMode TransparentMode() const { return mode_; }
  void SetTransparentMode(TTransparentMode value);

  // Reads a picture in a file format (BMP of any depth, PNG); false if unreadable.
  bool LoadFromData(std::string_view bytes);
  // Throws Exception when the file cannot be read (or written).
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;

  TNotifyEvent OnChange;

 private:
  void Replace(HBITMAP bitmap);
  void Changed();

  TGdiHandle<HBITMAP> handle_;
  TDCHandle dc_;
  std::unique_ptr<TCanvas> canvas_;
  bool transparent_ = false;
  TTransparentMode mode_ = tmAuto;
  TColor transparent_color_ = clDefault;
};
