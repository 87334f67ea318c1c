// Basic types of the platform interfaces, with the widths and signedness the
// calls are documented with (LP64: LONG stays 32 bits, pointer-sized types are 64).
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using DWORDLONG = std::uint64_t;
using ULONGLONG = std::uint64_t;
using LONGLONG = std::int64_t;
using BOOL = std::int32_t;
using BOOLEAN = BYTE;
using UINT = std::uint32_t;
using INT = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using CHAR = char;
using UCHAR = unsigned char;
using WCHAR = char16_t;
using LCID = DWORD;
using LANGID = WORD;
using HRESULT = LONG;

using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = ULONG_PTR;
using SIZE_T = std::size_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;

using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPWORD = WORD*;
using LPLONG = LONG*;
using LPBOOL = BOOL*;
using PLONG = LONG*;
using PDWORD = DWORD*;
using PULONG = ULONG*;

// Handles are opaque pointers; each kind is its own type so they do not mix.
using HANDLE = void*;
// Never defined, so a handle of these kinds can be passed and compared but not dereferenced; every
// one of them still converts implicitly to HANDLE and HGDIOBJ, which are void*.
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HWND__;
using HWND = HWND__*;
struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
struct HDC__;
using HDC = HDC__*;
struct HICON__;
using HICON = HICON__*;
struct HMENU__;
using HMENU = HMENU__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HPEN__;
using HPEN = HPEN__*;
struct HFONT__;
using HFONT = HFONT__*;
struct HRGN__;
using HRGN = HRGN__*;
using HGDIOBJ = void*;
using HCURSOR = HICON;
using COLORREF = DWORD;

using FARPROC = INT_PTR (*)();

// Some C libraries define these as macros; theirs are the same values.
#ifndef TRUE
inline constexpr BOOL TRUE = 1;
#endif
#ifndef FALSE
inline constexpr BOOL FALSE = 0;
#endif
// All bits set, the value -1 as a pointer, so it differs from the null that CreateMutexA returns
// on failure; const rather than constexpr because reinterpret_cast is not allowed in a constant
// expression.
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

inline constexpr DWORD MAX_PATH = 260;

// Takes DWORD_PTR so a pointer-sized value fits; bits above the low 32 are dropped, e.g.
// LOWORD(0x12345678) is 0x5678 and HIWORD of it gives 0x1234.
inline constexpr WORD LOWORD(DWORD_PTR v) {
  return static_cast<WORD>(v & 0xFFFF);
}
inline constexpr WORD HIWORD(DWORD_PTR v) {
  return static_cast<WORD>((v >> 16) & 0xFFFF);
}
inline constexpr BYTE LOBYTE(DWORD_PTR v) {
  return static_cast<BYTE>(v & 0xFF);
}
inline constexpr BYTE HIBYTE(DWORD_PTR v) {
  return static_cast<BYTE>((v >> 8) & 0xFF);
}
// The inverse of LOWORD and HIWORD: MAKELONG(0x5678, 0x1234) is 0x12345678.
inline constexpr DWORD MAKELONG(WORD lo, WORD hi) {
  return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16);
}
// MAKEWORD(2, 2) is 0x0202, the form a 16-bit field such as TWSAData::wVersion holds.
inline constexpr WORD MAKEWORD(BYTE lo, BYTE hi) {
  return static_cast<WORD>(lo | (static_cast<WORD>(hi) << 8));
}

struct POINT {
  LONG x;
  LONG y;
};
using LPPOINT = POINT*;

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

struct SIZE {
  LONG cx;
  LONG cy;
};

// A 64-bit count split into halves, low half first; join them as (uint64_t(dwHighDateTime) << 32)
// | dwLowDateTime rather than casting, as the struct is only 4-byte aligned.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

// Error numbers reported by the platform calls (GetLastError).
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
// Also what OpenNamed returns when the lock file vanished under each of its 100 attempts.
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
// Also FromErrno's answer for any errno it does not list.
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_INVALID_DATA = 13;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
// Set by CreateMutexA on success too, when the name was already open in some process; read it
// straight after a non-null return.
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_MORE_DATA = 234;
inline constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
// A wait result rather than an error, returned by WaitForSingleObject when the deadline passes or
// a zero-time try finds the mutex busy.
inline constexpr DWORD WAIT_TIMEOUT = 258;
// ReleaseMutex reports it when the calling thread holds no level of ownership, whether the mutex
// is free or owned by another thread.
inline constexpr DWORD ERROR_NOT_OWNER = 288;
inline constexpr DWORD ERROR_INVALID_FLAGS = 1004;
inline constexpr DWORD ERROR_CANTOPEN = 1011;
inline constexpr DWORD ERROR_CANTREAD = 1012;
inline constexpr DWORD ERROR_CANTWRITE = 1013;
inline constexpr DWORD ERROR_BADKEY = 1010;
inline constexpr DWORD ERROR_KEY_DELETED = 1018;
inline constexpr DWORD ERROR_CALL_NOT_IMPLEMENTED = 120;
inline constexpr DWORD ERROR_NONE_MAPPED = 1332;
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
