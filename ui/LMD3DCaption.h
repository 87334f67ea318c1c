// Text effects of a caption: 3D styles, the look of disabled text and letter spacing.
#pragma once

#include <cstdint>

#include "framework/Graphics.h"
#include "ui/LMDObject.h"

enum TLMDThreeDStyle {
  tdNone,
  tdSunken,
  tdRaised,
  tdSunkenShadow,
  tdRaisedShadow,
  tdPColorSunken,
  tdPColorRaised,
  tdShadow,
  tdOutline,
  tdExtrude,
  tdExtrudeEnh
};
enum TLMDDisabledStyle { dsAuto, dsStandard, ds3d, dsNone };
enum TLMDThreeDOrientation { toBottomLeft, toBottomRight, toTopLeft, toTopRight };

class TLMD3DCaption : public TLMDObject {
 public:
  TLMD3DCaption() = default;
  void Assign(const TPersistent& Source) override;

  TLMDThreeDStyle Style() const { return style_; }
  void SetStyle(TLMDThreeDStyle value) { SetProp(style_, value); }
  TLMDDisabledStyle DisabledStyle() const { return disabled_style_; }
  void SetDisabledStyle(TLMDDisabledStyle value) { SetProp(disabled_style_, value); }
  uint8_t LightDepth() const { return light_depth_; }
  void SetLightDepth(uint8_t value) { SetProp(light_depth_, value); }
  uint8_t ShadowDepth() const { return shadow_depth_; }
  void SetShadowDepth(uint8_t value) { SetProp(shadow_depth_, value); }
  TColor LightColor() const { return light_color_; }
  void SetLightColor(TColor value) { SetProp(light_color_, value); }
  TColor ShadowColor() const { return shadow_color_; }
  void SetShadowColor(TColor value) { SetProp(shadow_color_, value); }
  TLMDThreeDOrientation Orientation() const { return orientation_; }
  void SetOrientation(TLMDThreeDOrientation value) { SetProp(orientation_, value); }
  // Extra pixels between characters.
  int Tracing() const { return tracing_; }
  void SetTracing(int value) { SetProp(tracing_, value); }

  // Pixels the style adds on the right and bottom of the text.
  int StyleExtra() const;
  // How far the style's passes reach back from the text's corner (never below 0).
  int StyleDepth() const;

 protected:
  void Assign3D(const TLMD3DCaption& Source);

 private:
  TLMDThreeDStyle style_ = tdNone;
  TLMDDisabledStyle disabled_style_ = dsAuto;
  uint8_t light_depth_ = 1;
  uint8_t shadow_depth_ = 1;
  TColor light_color_ = clBtnHighlight;
  TColor shadow_color_ = clBtnShadow;
  TLMDThreeDOrientation orientation_ = toTopLeft;
  int tracing_ = 0;
};
