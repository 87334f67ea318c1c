// The speed button of the program's window: a windowless push button with a glyph
// beside its caption, hot while the mouse is over it.
#pragma once

#include "ui/LMDCustomSpeedButton.h"

class TLMDSpeedButton : public TLMDCustomSpeedButton {
 public:
  explicit TLMDSpeedButton(TComponent* AOwner);

  using TLMDBaseGraphicButton::AllowAllUp;
  using TLMDBaseGraphicButton::GroupIndex;
  using TLMDBaseGraphicButton::Pressed;
  using TLMDBaseGraphicButton::SetAllowAllUp;
  using TLMDBaseGraphicButton::SetGroupIndex;
  using TLMDBaseGraphicButton::SetPressed;
};
