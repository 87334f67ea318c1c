// Base of the components that hold the settings of a window they build when asked
// (the dialogs).
#pragma once

#include "host/LMDCustomComponent.h"

class TLMDContainerComponent : public TLMDCustomComponent {
 public:
  using TLMDCustomComponent::TLMDCustomComponent;
};
