/*
 * Constructs the speed button, passing the owner to its base.
 */
#include "ui/LMDSpeedButton.h"

TLMDSpeedButton::TLMDSpeedButton(TComponent* AOwner) : TLMDCustomSpeedButton(AOwner) {}
