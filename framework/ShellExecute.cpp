// The desktop's opener and the standard about box.
#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QMessageBox>
#include <QUrl>

#include <cstdint>
#include <string>

#include "framework/Icons.h"
#include "framework/QtText.h"
#include "framework/ShellApi.h"

namespace {

HINSTANCE ResultHandle(INT_PTR value) {
  return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(value));
}

}  // namespace

HINSTANCE ShellExecuteA(HWND, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR, LPCSTR, INT) {
  // Above 32, so the caller reads it as handed over under the header's rule.
  constexpr INT_PTR kHandedOver = 42;
  const std::string verb = lpOperation ? lpOperation : "";
  // A null verb or an empty one means the default open; any other verb, a null or empty file, or a
  // non-graphical application gives SE_ERR_NOASSOC.
  if (!lpFile || !*lpFile || (!verb.empty() && verb != "open") ||
      !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return ResultHandle(SE_ERR_NOASSOC);
  const QUrl url = QUrl::fromUserInput(ToQString(lpFile));
  if (!url.isValid() || !QDesktopServices::openUrl(url)) return ResultHandle(SE_ERR_NOASSOC);
  return ResultHandle(kHandedOver);
}

INT ShellAboutA(HWND, LPCSTR szApp, LPCSTR szOtherStuff, HICON hIcon) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
  const std::string app = szApp ? szApp : "";
  // "Notes#Version 2" gives the title "Notes" and first line "Version 2"; without '#', substr(0,
  // npos) and the whole text serve for both.
  const auto hash = app.find('#');
  const std::string title = app.substr(0, hash);
  const std::string first = hash == std::string::npos ? app : app.substr(hash + 1);
  QMessageBox box;
  box.setWindowTitle(ToQString("About " + title));
  std::string text = first;
  if (szOtherStuff && *szOtherStuff) text += "\n" + std::string(szOtherStuff);
  // Line breaks as the platform writes them.
  QString shown = ToQString(text);
  // CRLF is replaced first so each pair becomes one break, not two.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  box.setText(shown);
  const QIcon icon = ToQIcon(hIcon);
  // With no usable icon, the standard information icon is shown instead.
  if (!icon.isNull())
    box.setIconPixmap(icon.pixmap(32, 32));
  else
    box.setIcon(QMessageBox::Information);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  // Returned only after the modal box closes.
  return 1;
}
