/*
 * Keeps the visual-style switch and raises the mouse enter and leave events only while the control
 * is enabled.
 */
#include "ui/LMDControl.h"

#include "framework/Forms.h"
#include "framework/UxTheme.h"

TLMDControl::TLMDControl(TComponent* AOwner) : TGraphicControl(AOwner) {}

void TLMDControl::SetCtlXP(bool value) {
  if (value == ctl_xp_) return;
  ctl_xp_ = value;
  XPChanged();
}

bool TLMDControl::UseXP() const {
  if (!ctl_xp_) return false;
  // An application with visual styles turned off overrides CtlXP. When there is no application,
  // only the desktop theme decides.
  if (TApplication* app = ApplicationOf(this); app && !app->VisualStyles()) return false;
  return IsThemeActive();
}

void TLMDControl::MouseEnter() {
  if (Enabled() && OnMouseEnter) OnMouseEnter(this);
}

void TLMDControl::MouseLeave() {
  if (Enabled() && OnMouseExit) OnMouseExit(this);
}
