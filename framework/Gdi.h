// The platform's drawing calls on device contexts: fills, shapes, text, clip regions,
// bit blits, edges, palettes and system colours. Drawing follows the platform's pixel
// rules: integer coordinates, right and bottom edges exclusive, no antialiasing.
// Each section has a header of its own; this one gathers them.
#pragma once

#include "framework/GdiBlit.h"
#include "framework/GdiColors.h"
#include "framework/GdiObjects.h"
#include "framework/GdiPaths.h"
#include "framework/GdiRects.h"
#include "framework/GdiRegions.h"
#include "framework/GdiShapes.h"
#include "framework/GdiText.h"
