/*
 * Copies Angle, PosX and PosY from another TLMDFxCaption along with its 3D caption values inside
 * one update bracket; any other source goes to TLMD3DCaption::Assign.
 */
#include "ui/LMDFxCaption.h"

void TLMDFxCaption::Assign(const TPersistent& Source) {
  auto* c = dynamic_cast<const TLMDFxCaption*>(&Source);
  if (!c) {
    TLMD3DCaption::Assign(Source);
    return;
  }
  if (c == this) return;
  BeginUpdate();
  Assign3D(*c);
  angle_ = c->angle_;
  pos_x_ = c->pos_x_;
  pos_y_ = c->pos_y_;
  EndUpdate(true);
}
