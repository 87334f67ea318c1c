/*
 * Converts ANSI byte text to and from QString through UTF-8, and maps classic Windows face names
 * onto installed faces with matching metrics.
 */
#include "framework/QtText.h"

#include "platform/CodePage.h"

QString ToQString(std::string_view ansi) {
  return QString::fromStdString(AnsiToUtf8(ansi));
}

std::string FromQString(const QString& text) {
  return Utf8ToAnsi(text.toStdString());
}

QString QtFaceName(std::string_view name) {
  // Each face in this list maps to the sans family; names are compared exactly, so a difference in
  // case or spacing falls through.
  static constexpr std::string_view kSans[] = {"",
                                               "MS Sans Serif",
                                               "Microsoft Sans Serif",
                                               "MS Shell Dlg",
                                               "MS Shell Dlg 2",
                                               "System",
                                               "Arial",
                                               "Tahoma",
                                               "Segoe UI",
                                               "Verdana"};
  for (std::string_view s : kSans)
    if (name == s) return QStringLiteral("Liberation Sans");
  if (name == "Times New Roman" || name == "MS Serif") return QStringLiteral("Liberation Serif");
  if (name == "Courier New" || name == "Courier" || name == "Fixedsys")
    return QStringLiteral("Liberation Mono");
  // Any other name is passed on as the face itself, converted from ANSI.
  return ToQString(name);
}
