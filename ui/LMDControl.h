// Base of the windowless controls: notices of the mouse coming and going, and the
// switch for drawing with the desktop's visual style.
#pragma once

#include "framework/GraphicControl.h"

class TLMDControl : public TGraphicControl {
 public:
  explicit TLMDControl(TComponent* AOwner);

  // Draw with the desktop's visual style when one is active.
  bool CtlXP() const { return ctl_xp_; }
  void SetCtlXP(bool value);
  // CtlXP, the application's switch and an active visual style together.
  bool UseXP() const;

  // Raised only while the control is enabled.
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseExit;

 protected:
  void MouseEnter() override;
  void MouseLeave() override;
  // CtlXP or the desktop's style changed.
  virtual void XPChanged() { Invalidate(); }
  void ThemeChanged() override { XPChanged(); }

 private:
  bool ctl_xp_ = true;
};
