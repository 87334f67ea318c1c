// The registry calls of advapi32 over the registry store (platform/HiveStore.h):
// REGEDIT4 hive files, UTF-8 on disk; names and string data cross these "A" calls in
// the ANSI code page. Results are Windows error numbers.
//
// Access follows the files: a read-only open works for anyone who may read the hive;
// opening with rights that write (set value, create sub-key, delete, ...) fails with
// ERROR_ACCESS_DENIED when the hive file or its directory is not writable. A hive
// that cannot be parsed fails every call on its root with ERROR_BADDB and is never
// written; RegHiveDiagnosticA tells the file and line. A hive file that is there but
// cannot be read is never taken for a missing one: its calls fail with
// ERROR_ACCESS_DENIED (permissions) or ERROR_CANTREAD (no regular file, too large, an
// I/O error), and RegHiveDiagnosticA tells the file and why.
//
// The limits are Windows': a key lies at most 512 levels below its root, a key name
// has at most 255 characters, a value name at most 16,383; creating beyond them fails
// with ERROR_INVALID_PARAMETER. A write that would make the hive file larger than
// hive::kMaxHiveBytes fails with ERROR_NOT_ENOUGH_QUOTA and changes nothing.
//
// The Run lists (Software\Microsoft\Windows\CurrentVersion\Run of HKEY_LOCAL_MACHINE
// and HKEY_CURRENT_USER) are not in the hives: they are the desktop's autostart folders
// (platform/Autostart.h). Those keys always exist, hold only REG_SZ and REG_EXPAND_SZ
// values and no sub-keys, and may be written where their folder may be.
//
// Key handles are owned by the caller until RegCloseKey; the predefined root handles
// need no closing. A handle always refers to its key path, read afresh at each call,
// so changes by other processes are seen at once; a key deleted meanwhile gives
// ERROR_KEY_DELETED.
#pragma once

#include <string>

#include "platform/WinTypes.h"

using REGSAM = DWORD;
struct _SECURITY_ATTRIBUTES;

inline const HKEY HKEY_CLASSES_ROOT =
    reinterpret_cast<HKEY>(static_cast<LONG_PTR>(LONG(0x80000000)));
inline const HKEY HKEY_CURRENT_USER =
    reinterpret_cast<HKEY>(static_cast<LONG_PTR>(LONG(0x80000001)));
inline const HKEY HKEY_LOCAL_MACHINE =
    reinterpret_cast<HKEY>(static_cast<LONG_PTR>(LONG(0x80000002)));
inline const HKEY HKEY_USERS = reinterpret_cast<HKEY>(static_cast<LONG_PTR>(LONG(0x80000003)));
inline const HKEY HKEY_PERFORMANCE_DATA =
    reinterpret_cast<HKEY>(static_cast<LONG_PTR>(LONG(0x80000004)));
inline const HKEY HKEY_CURRENT_CONFIG =
    reinterpret_cast<HKEY>(static_cast<LONG_PTR>(LONG(0x80000005)));
inline const HKEY HKEY_DYN_DATA = reinterpret_cast<HKEY>(static_cast<LONG_PTR>(LONG(0x80000006)));

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_LINK = 6;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Access rights. Rights that write also include the standard rights DELETE (0x10000),
// WRITE_DAC (0x40000), WRITE_OWNER (0x80000), GENERIC_WRITE and GENERIC_ALL;
// MAXIMUM_ALLOWED gets every right the files allow.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// RegCreateKeyExA options and dispositions.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Error numbers of the registry calls not among the basic ones.
inline constexpr DWORD ERROR_BAD_PATHNAME = 161;
inline constexpr DWORD ERROR_BADDB = 1009;
inline constexpr DWORD ERROR_NOT_ENOUGH_QUOTA = 1816;

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, _SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                     LPDWORD lpdwDisposition);
LONG RegCloseKey(HKEY hKey);
// Writes go to disk at once; there is nothing left to flush.
LONG RegFlushKey(HKEY hKey);

// Without lpData: the type and the data size. With it: the data, or ERROR_MORE_DATA
// and the size needed when *lpcbData is too small.
LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                      LPBYTE lpData, LPDWORD lpcbData);
LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData);
// Sets a value of hKey's sub-key lpSubKey, creating the missing keys on the way; keys
// and value are written together or not at all.
LONG RegSetKeyValueA(HKEY hKey, LPCSTR lpSubKey, LPCSTR lpValueName, DWORD dwType, LPCVOID lpData,
                     DWORD cbData);
LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);

// Deletes a key that has no sub-keys (else ERROR_ACCESS_DENIED).
LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
// Deletes a key with everything below it; without lpSubKey, empties hKey's key.
LONG RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey);

// Sub-keys in name order, values in the order they were made. Name sizes count
// characters, on input with the terminating zero, on output without it.
LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                   LPSTR lpClass, LPDWORD lpcchClass, FILETIME* lpftLastWriteTime);
LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                   LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
LONG RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                      LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                      LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                      LPDWORD lpcbSecurityDescriptor, FILETIME* lpftLastWriteTime);

// Not of the Windows interface: the hive file that holds hKey's key, and why that
// file cannot be read ("file:line: reason" when damaged, "file: reason" when
// unreadable; empty when it reads). ANSI code page.
std::string RegHiveFileA(HKEY hKey);
std::string RegHiveDiagnosticA(HKEY hKey);
