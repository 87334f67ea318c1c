/*
 * Constructs the base component by handing the owner to TComponent.
 */
#include "host/LMDCustomComponent.h"

TLMDCustomComponent::TLMDCustomComponent(TComponent* AOwner) : TComponent(AOwner) {}
