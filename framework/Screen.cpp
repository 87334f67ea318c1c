/*
 * Reads the primary screen's figures from Qt afresh on each call and keeps no state of its own.
 * Most methods get the screen through Primary and fall back to 0 or an empty rectangle when it is
 * null. ActiveWindowRect instead checks WidgetsAvailable and the active window. Fonts uses Primary
 * only as a gate before asking the font database.
 */
#include "framework/Screen.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "framework/Controls.h"
#include "framework/QtText.h"

namespace {

QScreen* Primary() {
  // qobject_cast fails for a plain QCoreApplication or no application at all, so primaryScreen is
  // reached only in a graphical one; even there it can be null with no screen attached.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  return QGuiApplication::primaryScreen();
}

TRect FromQRect(const QRect& r) {
  return Bounds(r.x(), r.y(), r.width(), r.height());
}

}  // namespace

const TScreen& Screen() {
  static const TScreen screen;  // stateless: each answer comes from the display
  return screen;
}

int TScreen::Width() const {
  QScreen* s = Primary();
  return s ? s->geometry().width() : 0;
}

int TScreen::Height() const {
  QScreen* s = Primary();
  return s ? s->geometry().height() : 0;
}

int TScreen::PixelsPerInch() const {
  QScreen* s = Primary();
  // The logical DPI is fractional and rounded to nearest, e.g. 95.6 gives 96.
  return s ? static_cast<int>(std::lround(s->logicalDotsPerInch())) : 0;
}

int TScreen::ColorDepth() const {
  QScreen* s = Primary();
  return s ? s->depth() : 0;
}

TRect TScreen::WorkAreaRect() const {
  QScreen* s = Primary();
  return s ? FromQRect(s->availableGeometry()) : TRect();
}

TRect TScreen::DesktopRect() const {
  QScreen* s = Primary();
  return s ? FromQRect(s->virtualGeometry()) : TRect();
}

std::optional<TRect> TScreen::ActiveWindowRect() const {
  if (!WidgetsAvailable()) return std::nullopt;
  QWidget* w = QApplication::activeWindow();
  if (!w) return std::nullopt;
  return FromQRect(w->frameGeometry());
}

std::vector<std::string> TScreen::Fonts() const {
  std::vector<std::string> names;
  if (!Primary()) return names;
  for (const QString& family : QFontDatabase::families()) names.push_back(FromQString(family));
  // Compares byte by byte after tolower, so "arial" sorts before "Courier"; names equal but for
  // case keep no set order, since std::sort is not stable.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::tolower(static_cast<unsigned char>(x)) <
             std::tolower(static_cast<unsigned char>(y));
    });
  });
  return names;
}
