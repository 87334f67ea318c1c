// Text and face-name conversions between the system's byte strings and Qt's. Included by
// framework sources only; knows nothing of the framework's colours and fonts.
#pragma once

#include <QString>

#include <string>
#include <string_view>

QString ToQString(std::string_view ansi);
std::string FromQString(const QString& text);
// The installed face that stands in for a Windows face name (its metric twin).
QString QtFaceName(std::string_view name);
