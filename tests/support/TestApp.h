#pragma once

#include "framework/Forms.h"

// The one application object of a test folder that shares one (offscreen, with widgets).
TApplication& TestApp();
