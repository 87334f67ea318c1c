// System-information calls of kernel32, advapi32 and user32, answered from Linux:
// uname, sysinfo, /proc, sysconf, getpwuid, the C library's locale and time-zone data.
// Results, buffer rules and error numbers follow the Windows calls; texts are in the
// ANSI code page. Where Linux has nothing to answer with, the call fails the way the
// Windows call fails, so callers take their failed-query path.
#pragma once

#include "platform/WinTypes.h"

// Last error of the calling thread.
DWORD GetLastError();
void SetLastError(DWORD dwErrCode);

// The effective user's login name. *pcbBuffer counts the terminating zero, on input
// and on output; too small a buffer fails with ERROR_INSUFFICIENT_BUFFER and the
// needed size in *pcbBuffer.
BOOL GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer);

inline constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;
inline constexpr DWORD ERROR_INVALID_COMPUTERNAME = 1210;

// NetBIOS-style computer name: the host name's first label, upper-cased. On success
// *nSize is the length without the terminating zero. Too small a buffer fails with
// ERROR_BUFFER_OVERFLOW and the needed size (with zero) in *nSize; a label longer than
// 15 characters, or none, fails with ERROR_INVALID_COMPUTERNAME.
// KORVANTIS_HOSTNAME, when set, stands for the host name (tests, renamed machines).
BOOL GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize);

// The Windows directory stands for the machine's configuration: "/etc".
// The system directory stands for the system's libraries: "/usr/lib".
// Both return the length without zero, or, when uSize is too small, the size needed
// with the zero (and the buffer is left alone).
UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
UINT GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);

// Full path of the program file (hModule nullptr). A short buffer gets the path cut
// to nSize - 1 bytes plus zero, the result is nSize and the error
// ERROR_INSUFFICIENT_BUFFER. Other module handles fail with ERROR_MOD_NOT_FOUND.
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
