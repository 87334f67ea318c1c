// Conversions between the framework's colours and fonts and Qt's, on top of the text
// conversions. Included by framework sources only.
#pragma once

#include <QColor>
#include <QFont>

#include "framework/Graphics.h"
#include "framework/QtText.h"

// A colour for a widget; system colours resolve to the classic values.
QColor ToQColor(TColor color);
QFont ToQFont(const TFont& font);
