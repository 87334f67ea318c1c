// Named mutexes of kernel32 over lock files.
//
// A named mutex is a file in the user's runtime folder ($XDG_RUNTIME_DIR/korvantis-mutex,
// else /tmp/korvantis-mutex-<uid>, private to the user) locked with open-file-description
// record locks: every process that has the mutex open holds a shared lock on one byte, so
// the mutex exists while one is held; the owning process holds an exclusive lock on
// another byte. The kernel drops the locks of a process that dies, so a mutex whose owner
// was killed is free again; the next owner is told it was abandoned. Names compare byte
// for byte and may hold any character, "/" and "\" included.
//
// Within a process all handles of one name share the object, and ownership belongs to
// a thread, recursively, as on Windows. A waiting thread polls; there is no wake-up.
#pragma once

#include "platform/Kernel32.h"
#include "platform/WinTypes.h"

struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using SECURITY_ATTRIBUTES = _SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = _SECURITY_ATTRIBUTES*;

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD INFINITE = 0xFFFFFFFF;

// Opens the mutex of that name, making it when no process has it open. Afterwards
// GetLastError() is ERROR_ALREADY_EXISTS when it was open already (bInitialOwner is then
// ignored), else 0. A null or empty name makes a mutex of this process only. The
// security attributes are ignored; handles are never inherited. On failure returns
// nullptr: ERROR_ACCESS_DENIED when the runtime folder is not the user's private one.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);

// Takes ownership within dwMilliseconds (0 only tries; INFINITE waits for good):
// WAIT_OBJECT_0, WAIT_ABANDONED when the last owner ended without releasing (the caller
// owns it now as well), WAIT_TIMEOUT, or WAIT_FAILED with ERROR_INVALID_HANDLE.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);

// Gives up one level of the calling thread's ownership; ERROR_NOT_OWNER when the
// thread does not own the mutex.
BOOL ReleaseMutex(HANDLE hMutex);

// Closes a handle; the last handle of a process gives up the process's hold on the
// mutex (an ownership not released counts as abandoned). Unknown handles fail with
// ERROR_INVALID_HANDLE.
BOOL CloseHandle(HANDLE hObject);
