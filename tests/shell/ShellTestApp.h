#pragma once

#include "framework/Forms.h"

// The one application object of the shell tests (offscreen, with widgets).
TApplication& TestApp();
