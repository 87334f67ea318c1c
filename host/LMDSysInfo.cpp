/*
 * Reports system facts by index and changes some system settings. The platform flags are worked
 * out once per process, and the constructor forces that first. Memory figures are read through
 * ReadMemory, which widens both status records into one indexed array. Each setter first compares
 * the value with its getter. It writes only on a change, and the write persists to the user
 * profile and broadcasts the change. Environment refills the list the object owns on every call.
 */
#include "host/LMDSysInfo.h"

#include <cstring>
#include <string_view>

#include "framework/Registry.h"
#include "framework/Screen.h"
#include "framework/SysUtils.h"
#include "host/LMDConsts.h"
#include "platform/CodePage.h"
#include "platform/Kernel32.h"

namespace {

// Facts about the platform, worked out once per process.
struct PlatformFlags {
  bool nt = false;
  // The extended memory status is used on the whole NT line. (Limiting it to versions
  // 5.0 and 5.1 would make every later system report memory through the 32-bit
  // record, which cannot count past 4 GiB.)
  bool extended_memory = false;
  bool plus_available = true;
};

const PlatformFlags& Flags() {
  // The lambda runs only on the first call; later calls return the same object. If GetVersionExA
  // fails, nt and extended_memory stay false and plus_available stays true.
  static const PlatformFlags flags = [] {
    PlatformFlags f;
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
    if (GetVersionExA(&v)) {
      f.nt = v.dwPlatformId == VER_PLATFORM_WIN32_NT;
      f.extended_memory = f.nt;
      if (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        // The extension probe runs only on the 95 line, so on NT plus_available is always true.
        f.plus_available = SystemParametersInfoA(SPI_GETWINDOWSEXTENSION, 1, nullptr, 0) != 0;
      }
    }
    return f;
  }();
  return flags;
}

// The memory figures of either status call, widened to 64 bits.
struct MemoryFigures {
  DWORD load = 0;
  uint64_t figure[8] = {};  // indexed like GetInfoSize
};

MemoryFigures ReadMemory() {
  MemoryFigures m;
  if (Flags().extended_memory) {
    MEMORYSTATUSEX s{};
    s.dwLength = sizeof s;
    // A failed extended call returns all zeros, load included.
    if (!GlobalMemoryStatusEx(&s)) return m;
    m.load = s.dwMemoryLoad;
    // Slot 0 stays zero so that GetInfoSize indices 1 to 7 address the figures directly. The
    // 32-bit record has no extended virtual figure, so slot 7 is 0 there.
    const uint64_t figures[8] = {0,
                                 s.ullTotalPhys,
                                 s.ullAvailPhys,
                                 s.ullTotalVirtual,
                                 s.ullAvailVirtual,
                                 s.ullTotalPageFile,
                                 s.ullAvailPageFile,
                                 s.ullAvailExtendedVirtual};
    std::memcpy(m.figure, figures, sizeof figures);
  } else {
    MEMORYSTATUS s{};
    s.dwLength = sizeof s;
    GlobalMemoryStatus(&s);
    m.load = s.dwMemoryLoad;
    const uint64_t figures[8] = {0,
                                 s.dwTotalPhys,
                                 s.dwAvailPhys,
                                 s.dwTotalVirtual,
                                 s.dwAvailVirtual,
                                 s.dwTotalPageFile,
                                 s.dwAvailPageFile,
                                 0};
    std::memcpy(m.figure, figures, sizeof figures);
  }
  return m;
}

// A directory query with the 260-byte buffer; a longer answer is asked for again with
// the size the call named, so the text is never cut or read past its end.
template <class Query>
std::string QueryPath(Query query) {
  std::string buffer(MAX_PATH, '\0');
  auto n = query(buffer.data(), static_cast<UINT>(buffer.size()));
  // On a short buffer these calls return the size needed including the NUL. For a 300-character
  // path, the first call returns 301 and the second, with 301 bytes, returns 300. An answer that
  // grew again between the calls gives an empty text.
  if (n >= buffer.size()) {
    buffer.assign(n, '\0');
    n = query(buffer.data(), static_cast<UINT>(buffer.size()));
    if (n >= buffer.size()) return std::string();
  }
  buffer.resize(n);
  return buffer;
}

std::string RegisteredValue(const char* name) {
  // The leading backslash makes the key path absolute under HKEY_LOCAL_MACHINE. The NT line keeps
  // its values under "Windows NT".
  TRegistry reg(KEY_ALL_ACCESS);
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  const std::string key = std::string("\\SOFTWARE\\Microsoft\\") +
                          (Flags().nt ? "Windows NT" : "Windows") + "\\CurrentVersion";
  // Without full access to the key (a user who is not an administrator) the open fails.
  if (!reg.OpenKey(key, false)) return std::string(SLMDUnknown);
  // The registry object closes the key also when the read raises.
  std::string value = reg.ReadString(name);
  reg.CloseKey();
  return value;
}

// Zone names are UTF-16; the system's texts are in the ANSI code page.
std::string WideToAnsi(const WCHAR* text, size_t capacity) {
  // Conversion stops at the first NUL or at capacity. A surrogate pair combines into one code
  // point; for example, D83D DE00 gives 0x1F600. A lone surrogate becomes '?'.
  std::string utf8;
  for (size_t i = 0; i < capacity && text[i] != 0; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < capacity && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = '?';
    }
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (c >> 18));
      utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return Utf8ToAnsi(utf8);
}

std::string Percent(int value) {
  // The doubled percent sign prints a literal one, so 42 gives "42 %".
  return Format("%d %%", value);
}

// The free-resources figures exist only on the Windows 95 line, through its 16-bit
// USER; on the NT line, and here, they are 0.
int FreeResources() {
  return 0 & 0x7F;
}

bool LockKeyState(BYTE vk) {
  BYTE state[256] = {};
  if (!GetKeyboardState(state)) return false;
  // Only a state byte of exactly 1 counts as on, meaning the key is toggled and not held down.
  return (state[vk] & 0xFF) == 1;
}

bool ParameterFlag(UINT action) {
  // If the query fails, the value stays FALSE and the flag reads as off.
  BOOL value = FALSE;
  SystemParametersInfoA(action, 0, &value, 0);
  return value != FALSE;
}

constexpr UINT kWriteFlags = SPIF_UPDATEINIFILE | SPIF_SENDCHANGE;

// The index order of GetLocaleText and SetLocaleText: index 0 is the calendar type, and 27 is the
// time format.
constexpr LCTYPE kLocaleItems[28] = {
    LOCALE_ICALENDARTYPE,   LOCALE_ICURRDIGITS,     LOCALE_ICURRENCY,
    LOCALE_IDIGITS,         LOCALE_IFIRSTDAYOFWEEK, LOCALE_IFIRSTWEEKOFYEAR,
    LOCALE_ILZERO,          LOCALE_IMEASURE,        LOCALE_INEGCURR,
    LOCALE_INEGNUMBER,      LOCALE_ITIME,           LOCALE_S1159,
    LOCALE_S2359,           LOCALE_SCURRENCY,       LOCALE_SDATE,
    LOCALE_SDECIMAL,        LOCALE_SGROUPING,       LOCALE_SLIST,
    LOCALE_SLONGDATE,       LOCALE_SMONDECIMALSEP,  LOCALE_SMONGROUPING,
    LOCALE_SMONTHOUSANDSEP, LOCALE_SNEGATIVESIGN,   LOCALE_SPOSITIVESIGN,
    LOCALE_SSHORTDATE,      LOCALE_STHOUSAND,       LOCALE_STIME,
    LOCALE_STIMEFORMAT,
};

}  // namespace

TLMDSysInfo::TLMDSysInfo(TComponent* AOwner)
    : TLMDCustomComponent(AOwner),
      environment_(std::make_unique<TLMDSysInfoList>()),
      cpu_info_(std::make_unique<TLMDCPUInfoObject>()) {
  Flags();
}

TLMDSysInfo::~TLMDSysInfo() = default;

// Index 0 reads the user name with the same buffer rules as TLMDIniCtrl::LoginUserName. Indices
// not listed return an empty text.
std::string TLMDSysInfo::GetInfoText(int Index) const {
  switch (Index) {
    case 0: {
      char buffer[63];
      DWORD size = sizeof buffer;
      if (!GetUserNameA(buffer, &size) || size == 0) return std::string(SLMDUnknown);
      return std::string(buffer, size - 1);
    }
    case 1:
      return RegisteredValue("RegisteredOrganization");
    case 2:
      return RegisteredValue("RegisteredOwner");
    case 3: {
      OSVERSIONINFOA v{};
      v.dwOSVersionInfoSize = sizeof v;
      GetVersionExA(&v);
      return Format("%d.%d", v.dwMajorVersion, v.dwMinorVersion);
    }
    case 4:
      return QueryPath(GetWindowsDirectoryA);
    case 5:
      return QueryPath(GetSystemDirectoryA);
    case 6:
    case 7:
    case 8:
      // Indices 6 to 8 all report 0 % on the NT line.
      return Percent(Flags().nt ? 0 : FreeResources());
    case 9:
      return Percent(static_cast<int>(ReadMemory().load));
    case 10: {
      OSVERSIONINFOA v{};
      v.dwOSVersionInfoSize = sizeof v;
      if (!GetVersionExA(&v)) return std::string(SLMDUnknown);
      switch (v.dwPlatformId) {
        case VER_PLATFORM_WIN32s:
          return "Win32s";
        case VER_PLATFORM_WIN32_WINDOWS:
          return "Windows 95";
        case VER_PLATFORM_WIN32_NT:
          return "Windows NT";
        default:
          return std::string(SLMDUnknown);
      }
    }
    case 11:
      // GetTempPathA takes the size first, so the lambda swaps the arguments into the order
      // QueryPath passes.
      return QueryPath([](LPSTR buffer, UINT size) { return GetTempPathA(size, buffer); });
    case 12: {
      std::string name(MAX_COMPUTERNAME_LENGTH + 1, '\0');
      DWORD size = static_cast<DWORD>(name.size());
      // On success the size excludes the NUL, so a size that fills the buffer is treated as
      // failure.
      if (!GetComputerNameA(name.data(), &size) || size >= name.size()) {
        return std::string(SLMDUnknown);
      }
      name.resize(size);
      return name;
    }
    case 13: {
      SYSTEM_INFO info{};
      GetSystemInfo(&info);
      switch (info.dwProcessorType) {
        case 386:
          return "Intel 386";
        case 486:
          return "Intel 486";
        case 586:
          return "Intel Pentium";
        case 2000:
        case 3000:
        case 4000:
          return "Mips R" + IntToStr(info.dwProcessorType);
        case 21064:
          return "Alpha 21064";
        default:
          // An unlisted processor type is returned as its bare number.
          return IntToStr(info.dwProcessorType);
      }
    }
    case 14: {
      char buffer[256] = {};
      VerLanguageNameA(GetSystemDefaultLangID(), buffer, 255);
      return std::string(buffer, strnlen(buffer, sizeof buffer));
    }
    case 15: {
      TIME_ZONE_INFORMATION zone{};
      GetTimeZoneInformation(&zone);
      return WideToAnsi(zone.StandardName, std::size(zone.StandardName));
    }
    default:
      return std::string();
  }
}

int32_t TLMDSysInfo::GetInfoNumber(int Index) const {
  switch (Index) {
    case 0: {
      OSVERSIONINFOA v{};
      v.dwOSVersionInfoSize = sizeof v;
      GetVersionExA(&v);
      // Only the low 16 bits are kept, which hold the build number on both lines.
      return static_cast<int32_t>(v.dwBuildNumber & 0xFFFF);
    }
    case 7: {
      INT seconds = 0;
      SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &seconds, 0);
      // Integer division: a timeout of 90 seconds reports 1 minute.
      return seconds / 60;
    }
    case 8:
      return GetSystemDefaultLangID();
    case 9: {
      TIME_ZONE_INFORMATION zone{};
      GetTimeZoneInformation(&zone);
      // The zone bias is in minutes. Indices 1 to 6 and any not listed return 0.
      return zone.Bias;
    }
    case 10:
      return Screen().Width();
    case 11:
      return Screen().Height();
    case 12:
      return Screen().PixelsPerInch();
    default:
      return 0;
  }
}

int64_t TLMDSysInfo::GetInfoSize(int Index) const {
  if (Index < 1 || Index > 7) return 0;
  // The figure is in KiB, rounded down, so 8 GiB of physical memory reports 8388608.
  return static_cast<int64_t>(ReadMemory().figure[Index] / 1024);
}

bool TLMDSysInfo::GetInfoFlag(int Index) const {
  const PlatformFlags& f = Flags();
  switch (Index) {
    case 0:
      return LockKeyState(VK_NUMLOCK);
    case 1:
      return LockKeyState(VK_CAPITAL);
    case 2:
      return LockKeyState(VK_SCROLL);
    case 3: {
      ANIMATIONINFO info{sizeof(ANIMATIONINFO), 0};
      SystemParametersInfoA(SPI_GETANIMATION, sizeof info, &info, 0);
      return info.iMinAnimate != 0;
    }
    case 4:
      return ParameterFlag(SPI_GETBEEP);
    case 5:
      return ParameterFlag(SPI_GETSCREENSAVEACTIVE);
    case 6:
      // Font smoothing and full-window dragging read as off without the extensions, and
      // snap-to-default reads as off outside NT.
      return f.plus_available && ParameterFlag(SPI_GETFONTSMOOTHING);
    case 7:
      return f.plus_available && ParameterFlag(SPI_GETDRAGFULLWINDOWS);
    case 8:
      return f.nt && ParameterFlag(SPI_GETSNAPTODEFBUTTON);
    case 9:
      // Index 9 only reports availability and cannot be set.
      return f.plus_available;
    default:
      return false;
  }
}

void TLMDSysInfo::SetInfoFlag(int Index, bool Value) {
  // The change test goes through GetInfoFlag, so a request equal to the current state writes
  // nothing.
  if (Index < 0 || Index > 8 || GetInfoFlag(Index) == Value) return;
  const PlatformFlags& f = Flags();
  switch (Index) {
    case 0:
    case 1:
    case 2: {
      static constexpr BYTE keys[3] = {VK_NUMLOCK, VK_CAPITAL, VK_SCROLL};
      const BYTE vk = keys[Index];
      // On NT the lock state is changed by a simulated press and release, which toggles it. Since
      // the state is known to differ, one toggle reaches Value. The 95 line writes the key state
      // table directly instead.
      if (f.nt) {
        keybd_event(vk, 0x45, KEYEVENTF_EXTENDEDKEY, 0);
        keybd_event(vk, 0x45, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
      } else {
        BYTE state[256] = {};
        GetKeyboardState(state);
        state[vk] = Value ? 1 : 0;
        SetKeyboardState(state);
      }
      return;
    }
    case 3: {
      // iMinAnimate is the single field that turns minimize and restore animation on or off.
      ANIMATIONINFO info{sizeof(ANIMATIONINFO), Value ? 1 : 0};
      SystemParametersInfoA(SPI_SETANIMATION, sizeof info, &info, kWriteFlags);
      return;
    }
    case 4:
      // These actions take the new value in the uiParam argument, not through a pointer.
      SystemParametersInfoA(SPI_SETBEEP, Value, nullptr, kWriteFlags);
      return;
    case 5:
      SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, Value, nullptr, kWriteFlags);
      return;
    case 6:
      if (f.plus_available) {
        SystemParametersInfoA(SPI_SETFONTSMOOTHING, Value, nullptr, kWriteFlags);
      }
      return;
    case 7:
      if (f.plus_available) {
        SystemParametersInfoA(SPI_SETDRAGFULLWINDOWS, Value, nullptr, kWriteFlags);
      }
      return;
    case 8:
      if (f.nt) SystemParametersInfoA(SPI_SETSNAPTODEFBUTTON, Value, nullptr, kWriteFlags);
      return;
  }
}

std::string TLMDSysInfo::GetLocaleText(int Index) const {
  static const std::string kNoInformation = "Hallo";
  if (Index < 0 || Index >= static_cast<int>(std::size(kLocaleItems))) return kNoInformation;
  const LCID lcid = GetThreadLocale();
  // The first call asks for the needed size, NUL included. An index out of range, or a failure of
  // either call, returns the fixed text "Hallo".
  const int size = GetLocaleInfoA(lcid, kLocaleItems[Index], nullptr, 0);
  if (size <= 0) return kNoInformation;
  std::string text(static_cast<size_t>(size), '\0');
  if (GetLocaleInfoA(lcid, kLocaleItems[Index], text.data(), size) <= 0) return kNoInformation;
  text.resize(strnlen(text.data(), text.size()));
  return text;
}

void TLMDSysInfo::SetLocaleText(int Index, const std::string& Value) {
  if (Index < 0 || Index >= static_cast<int>(std::size(kLocaleItems))) return;
  // At most 2048 bytes are copied, so the text always ends in a NUL. Longer text is cut, and an
  // embedded NUL also ends it early.
  char buffer[2049] = {};
  std::memcpy(buffer, Value.data(), std::min<size_t>(Value.size(), sizeof buffer - 1));
  SetLocaleInfoA(GetThreadLocale(), kLocaleItems[Index], buffer);
}

uint8_t TLMDSysInfo::ProcessorNumber() const {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  // A count past 255 saturates rather than wrapping to a small number.
  return static_cast<uint8_t>(std::min<DWORD>(info.dwNumberOfProcessors, 255));
}

uint8_t TLMDSysInfo::ColorDepth() const {
  return static_cast<uint8_t>(Screen().ColorDepth());
}

int TLMDSysInfo::KeyboardDelay() const {
  INT value = 0;
  SystemParametersInfoA(SPI_GETKEYBOARDDELAY, 0, &value, 0);
  return value;
}

void TLMDSysInfo::SetKeyboardDelay(int Value) {
  // A new value is written only when it differs from the current one, just as in SetKeyboardSpeed.
  if (Value != KeyboardDelay()) {
    SystemParametersInfoA(SPI_SETKEYBOARDDELAY, static_cast<UINT>(Value), nullptr, kWriteFlags);
  }
}

int TLMDSysInfo::KeyboardSpeed() const {
  INT value = 0;
  SystemParametersInfoA(SPI_GETKEYBOARDSPEED, 0, &value, 0);
  return value;
}

void TLMDSysInfo::SetKeyboardSpeed(int Value) {
  if (Value != KeyboardSpeed()) {
    SystemParametersInfoA(SPI_SETKEYBOARDSPEED, static_cast<UINT>(Value), nullptr, kWriteFlags);
  }
}

const TLMDSysInfoList& TLMDSysInfo::Environment() {
  // The returned reference is to the owned list. The next call clears and refills it, which
  // changes what earlier callers see.
  environment_->clear();
  struct BlockDeleter {
    void operator()(char* block) const { FreeEnvironmentStringsA(block); }
  };
  // The deleter frees the block even when an insertion throws.
  const std::unique_ptr<char, BlockDeleter> block(GetEnvironmentStringsA());
  if (block) {
    // The block holds NUL-terminated entries and ends with an empty entry, which is what stops the
    // loop.
    for (const char* entry = block.get(); *entry != '\0'; entry += std::strlen(entry) + 1) {
      environment_->emplace_back(entry);
    }
  }
  return *environment_;
}

TLMDSysInfoList TLMDSysInfo::AllFonts() const {
  // Returns a copy of the screen's font list.
  return Screen().Fonts();
}

TLMDSysInfoList TLMDSysInfo::AllPrinters() const {
  return {};
}
