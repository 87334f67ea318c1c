// Conversions between the system's types and Qt's. Included by framework sources only.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <string>
#include <string_view>

#include "framework/Graphics.h"

QString ToQString(std::string_view ansi);
std::string FromQString(const QString& text);
// The installed face that stands in for a Windows face name (its metric twin).
QString QtFaceName(std::string_view name);
// A colour for a widget; system colours resolve to the classic values.
QColor ToQColor(TColor color);
QFont ToQFont(const TFont& font);
