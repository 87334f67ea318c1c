// A colour ramp between two colours, or through a list of colours, kept as a table of
// ColorCount colours that is rebuilt on every change.
#pragma once

#include <vector>

#include "framework/GdiTypes.h"
#include "framework/Graphics.h"
#include "ui/LMDGraph.h"
#include "ui/LMDObject.h"

using TLMDColorCount = int;  // 2 .. 236
inline constexpr TLMDColorCount LMDMinColorCount = 2;
inline constexpr TLMDColorCount LMDMaxColorCount = 236;

class TLMDGradient : public TLMDObject {
 public:
  TLMDGradient();
  ~TLMDGradient() override;
  void Assign(const TPersistent& Source) override;
  // Rebuilds the table before the change handler runs.
  void NotifyChange() override;

  TColor Color() const { return color_; }
  void SetColor(TColor value) { SetProp(color_, value); }
  TColor EndColor() const { return end_color_; }
  void SetEndColor(TColor value) { SetProp(end_color_, value); }
  TLMDColorCount ColorCount() const { return color_count_; }
  // Values outside 2 .. 236 are brought to the nearest end of the range.
  void SetColorCount(TLMDColorCount value);
  TLMDGradientStyle Style() const { return style_; }
  void SetStyle(TLMDGradientStyle value) { SetProp(style_, value); }
  bool PaletteRealize() const { return palette_realize_; }
  void SetPaletteRealize(bool value) { SetProp(palette_realize_, value); }
  bool TwoColors() const { return two_colors_; }
  void SetTwoColors(bool value) { SetProp(two_colors_, value); }

  // The colours of the multi-colour ramp.
  const std::vector<TColor>& ColorList() const { return color_list_; }
  void SetColorList(const std::vector<TColor>& value) { SetProp(color_list_, value); }

  // Rebuilds the colour table (and the palette with PaletteRealize).
  void CalculateColors();
  const std::vector<TColor>& Colors() const { return colors_; }
  HPALETTE Palette() const { return palette_.get(); }

  void PaintGradient(TCanvas& Canvas, const TRect& Rect, int ClipOffset, int Flags) const;

 private:
  TColor color_ = clBlue;
  TColor end_color_ = clBlack;
  TLMDColorCount color_count_ = 16;
  TLMDGradientStyle style_ = gstVertical;
  bool palette_realize_ = false;
  bool two_colors_ = true;
  std::vector<TColor> color_list_;
  std::vector<TColor> colors_;
  TGdiHandle<HPALETTE> palette_;
};
