// The shell's notification area (the tray): icons with a tip and balloons, whose mouse
// and balloon events come back to a window as its callback message; the desktop's
// opener of documents and links; the standard about box.
#pragma once

#include <memory>

#include "platform/WinTypes.h"

inline constexpr DWORD NIM_ADD = 0;
inline constexpr DWORD NIM_MODIFY = 1;
inline constexpr DWORD NIM_DELETE = 2;

inline constexpr UINT NIF_MESSAGE = 0x01;
inline constexpr UINT NIF_ICON = 0x02;
inline constexpr UINT NIF_TIP = 0x04;
inline constexpr UINT NIF_STATE = 0x08;
inline constexpr UINT NIF_INFO = 0x10;

// Balloon icons (dwInfoFlags).
inline constexpr DWORD NIIF_NONE = 0;
inline constexpr DWORD NIIF_INFO = 1;
inline constexpr DWORD NIIF_WARNING = 2;
inline constexpr DWORD NIIF_ERROR = 3;

// Balloon notifications (lParam of the callback message).
inline constexpr LPARAM NIN_BALLOONSHOW = 0x0400 + 2;
inline constexpr LPARAM NIN_BALLOONHIDE = 0x0400 + 3;
inline constexpr LPARAM NIN_BALLOONTIMEOUT = 0x0400 + 4;
inline constexpr LPARAM NIN_BALLOONUSERCLICK = 0x0400 + 5;

// The record's sizes as the shell knows them: the basic record (tip of 64 bytes, no
// balloon) and the extended one (tip of 128 bytes and the balloon fields).
inline constexpr DWORD NOTIFYICONDATAA_V1_SIZE = 88;
inline constexpr DWORD NOTIFYICONDATAA_V2_SIZE = 488;

struct NOTIFYICONDATAA {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  CHAR szTip[128];
  DWORD dwState;
  DWORD dwStateMask;
  CHAR szInfo[256];
  union {
    UINT uTimeout;
    UINT uVersion;
  };
  CHAR szInfoTitle[64];
  DWORD dwInfoFlags;
};
using PNOTIFYICONDATAA = NOTIFYICONDATAA*;

// Adds, changes or removes the icon (hWnd, uID). Refused (FALSE) when there is no
// notification area, when an added icon is present already or a changed or removed
// one is not. The fields read are those that cbSize covers and uFlags names.
BOOL Shell_NotifyIconA(DWORD dwMessage, PNOTIFYICONDATAA lpData);

// The notification area behind Shell_NotifyIconA. The default is the desktop's tray;
// tests put a recording one in its place.
class TNotificationArea {
 public:
  virtual ~TNotificationArea() = default;
  virtual BOOL Notify(DWORD dwMessage, const NOTIFYICONDATAA& Data) = 0;
};
// Installs Area (null: the desktop's tray again) and returns the one it replaces.
std::unique_ptr<TNotificationArea> SetNotificationArea(std::unique_ptr<TNotificationArea> Area);

// Results of ShellExecuteA: above 32 the file was handed over.
inline constexpr INT_PTR SE_ERR_NOASSOC = 31;

// Opens File (a link, "mailto:" address or path) with the desktop's opener; the verb is
// "open" or none. SE_ERR_NOASSOC, as a handle value, when no opener takes it (no
// desktop, or the desktop refused).
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                        LPCSTR lpDirectory, INT nShowCmd);

// The standard about box, modal: App is "caption#first line" or one text for both;
// OtherStuff follows below; the icon beside them (none: no icon). 0 without a display.
INT ShellAboutA(HWND hWnd, LPCSTR szApp, LPCSTR szOtherStuff, HICON hIcon);
