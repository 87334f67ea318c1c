// The program's icon: its artwork, embedded at build time.
#pragma once

#include "framework/Icons.h"

// Fills Icon with the artwork at every size of kIconSizes.
void LoadProgramIcon(TIcon& Icon);
