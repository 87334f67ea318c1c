// Colours and fonts shared by forms, controls and the painting objects.
#pragma once

#include <cstdint>
#include <string>

#include "framework/Classes.h"
#include "framework/GdiTypes.h"

class TBitmap;

// 0x00BBGGRR for a colour; 0xFF0000nn for system colour number nn.
using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor SystemColor(int index) {
  return static_cast<TColor>(0xFF000000u | index);
}
constexpr TColor clScrollBar = SystemColor(0);
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clActiveBorder = SystemColor(10);
constexpr TColor clInactiveBorder = SystemColor(11);
constexpr TColor clAppWorkSpace = SystemColor(12);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);
constexpr TColor clGradientActiveCaption = SystemColor(27);
constexpr TColor clGradientInactiveCaption = SystemColor(28);

// The RGB value of a colour: a system colour through the platform's table, any other
// value unchanged.
TColor ColorToRGB(TColor color);

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

constexpr uint8_t DEFAULT_CHARSET = 1;

// A font description. Height in pixels (negative: character height without internal
// leading), Size in points at 96 dots per inch; setting one sets the other.
// Handle is the platform font made from the description; a handle given with
// SetHandle is adopted (with its escapement) until a property changes.
class TFont : public TPersistent {
 public:
  TFont() = default;
  ~TFont() override;
  void Assign(const TPersistent& Source) override;

  HFONT Handle() const;
  void SetHandle(HFONT value);

  const std::string& Name() const { return name_; }
  void SetName(const std::string& value);
  int Height() const { return height_; }
  void SetHeight(int value);
  int Size() const;
  void SetSize(int points);
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles value);
  uint8_t Charset() const { return charset_; }
  void SetCharset(uint8_t value);

  bool operator==(const TFont& other) const;

  TNotifyEvent OnChange;

 private:
  void Changed();

  mutable TGdiHandle<HFONT> handle_;
  std::string name_ = "MS Sans Serif";
  int height_ = -11;
  TColor color_ = clWindowText;
  TFontStyles style_ = 0;
  uint8_t charset_ = DEFAULT_CHARSET;
};

enum TBrushStyle {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};

// How areas are filled: a colour and style, or a bitmap pattern (not owned) that
// takes precedence over both.
class TBrush : public TPersistent {
 public:
  TBrush() = default;
  ~TBrush() override;
  void Assign(const TPersistent& Source) override;

  TColor Color() const { return color_; }
  void SetColor(TColor value);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle value);
  TBitmap* Bitmap() const { return bitmap_; }
  void SetBitmap(TBitmap* value);
  HBRUSH Handle() const;

  TNotifyEvent OnChange;

 private:
  void Changed();

  mutable TGdiHandle<HBRUSH> handle_;
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
  TBitmap* bitmap_ = nullptr;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

class TPen : public TPersistent {
 public:
  TPen() = default;
  ~TPen() override;
  void Assign(const TPersistent& Source) override;

  TColor Color() const { return color_; }
  void SetColor(TColor value);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle value);
  int Width() const { return width_; }
  void SetWidth(int value);
  HPEN Handle() const;

  TNotifyEvent OnChange;

 private:
  void Changed();

  mutable TGdiHandle<HPEN> handle_;
  TColor color_ = clBlack;
  TPenStyle style_ = psSolid;
  int width_ = 1;
};
