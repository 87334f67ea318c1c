// Path helpers of the host components.
//
// Paths on this platform use "/"; a name given in the Windows habit ("C:\dir\x.ini")
// is still split at its last "\" or ":", so either spelling finds the file name.
#pragma once

#include <string>
#include <string_view>

#include "framework/SysUtils.h"

enum TLMDPathPrefix {
  ppWindows,  // the Windows directory
  ppSystem,   // the Windows system directory
  ppProgram,  // the directory of the program file
  ppFixed,    // no directory: a name is used as it stands
};

// The directory of prefix; withSlash True: one path delimiter appended unless the
// text ends with one already (a blank text gets one too); False: one trailing
// delimiter removed from a text that is not blank.
std::string PrefixDirectory(TLMDPathPrefix prefix, bool withSlash);

// The program file's full path up to and including its last delimiter.
std::string ProgramDirectory();

// Position after the last "/", "\" or ":" of a path (0 when there is none).
size_t FileNameStart(std::string_view path);
