// Caption effects with rotation: the text turns counter-clockwise by Angle degrees
// about the origin that MeasureCaption writes into PosX and PosY.
#pragma once

#include <cstdint>

#include "ui/LMD3DCaption.h"

using TLMDAngle = int;  // 0 .. 360 degrees; 360 is kept as 0

class TLMDFxCaption : public TLMD3DCaption {
 public:
  TLMDFxCaption() = default;
  void Assign(const TPersistent& Source) override;

  TLMDAngle Angle() const { return angle_; }
  // Any whole number of degrees, brought into 0 .. 359.
  void SetAngle(TLMDAngle value) { SetProp(angle_, ((value % 360) + 360) % 360); }
  uint16_t PosX() const { return pos_x_; }
  void SetPosX(uint16_t value) { SetProp(pos_x_, value); }
  uint16_t PosY() const { return pos_y_; }
  void SetPosY(uint16_t value) { SetProp(pos_y_, value); }
  // Clears the origin without a change notice (unrotated text has none).
  void ResetPos() { pos_x_ = pos_y_ = 0; }

 private:
  TLMDAngle angle_ = 0;
  uint16_t pos_x_ = 0;
  uint16_t pos_y_ = 0;
};
