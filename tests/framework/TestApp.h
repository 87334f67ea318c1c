#pragma once

#include "framework/Forms.h"

// The one application object of the framework tests (offscreen, with widgets).
TApplication& TestApp();
