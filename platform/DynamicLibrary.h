// Loading a library by name at run time, as the platform's loader does. A Windows
// library name ("WS2_32.DLL") stands for the project's own shared object of that name
// beside the executable (libkorvantis_ws2_32.so); KORVANTIS_LIBRARY_DIR, when set, names
// another folder to look in. A name holding "/" is taken as a path.
#pragma once

#include <string>

#include "platform/Kernel32.h"
#include "platform/WinTypes.h"

// The library's handle, or null with GetLastError ERROR_MOD_NOT_FOUND.
HMODULE LoadLibraryA(LPCSTR lpLibFileName);
// The address of an exported function, or null with GetLastError ERROR_PROC_NOT_FOUND.
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
BOOL FreeLibrary(HMODULE hLibModule);

// The loader's own message for the calling thread's latest failed load or lookup, in the
// ANSI code page; empty when none failed yet.
std::string LoaderErrorText();

// The file a library name stands for: the folder (KORVANTIS_LIBRARY_DIR, else the
// executable's) and "libkorvantis_" + the name in lower case without ".dll" + ".so".
std::string LibraryFileName(const std::string& name);
