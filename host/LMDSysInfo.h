// Facts about the machine and the current user, computed afresh on every read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/LMDCPUInfoObject.h"
#include "host/LMDCustomComponent.h"

// A list of texts, as the string lists of the framework would hold them.
using TLMDSysInfoList = std::vector<std::string>;

class TLMDSysInfo : public TLMDCustomComponent {
 public:
  explicit TLMDSysInfo(TComponent* AOwner);
  ~TLMDSysInfo() override;

  // The indexed reads behind the properties. Unknown indexes give the empty text, 0
  // or False.
  std::string GetInfoText(int Index) const;
  int32_t GetInfoNumber(int Index) const;
  int64_t GetInfoSize(int Index) const;  // kilobytes
  bool GetInfoFlag(int Index) const;
  void SetInfoFlag(int Index, bool Value);
  // "Hallo" when the locale has no such item.
  std::string GetLocaleText(int Index) const;
  void SetLocaleText(int Index, const std::string& Value);

  std::string CurrentUser() const { return GetInfoText(0); }
  std::string RegisteredCompany() const { return GetInfoText(1); }
  std::string RegisteredOwner() const { return GetInfoText(2); }
  std::string VersionWIN() const { return GetInfoText(3); }
  std::string WinPath() const { return GetInfoText(4); }
  std::string WinSysPath() const { return GetInfoText(5); }
  std::string FreeGdiRes() const { return GetInfoText(6); }
  std::string FreeUsrRes() const { return GetInfoText(7); }
  std::string FreeSysRes() const { return GetInfoText(8); }
  std::string MemoryLoaded() const { return GetInfoText(9); }
  std::string Platform() const { return GetInfoText(10); }
  std::string TempPath() const { return GetInfoText(11); }
  // The computer name the discovery reply announces: at most 15 bytes, or the fallback
  // text SLMDUnknown when the system cannot give one.
  std::string Computername() const { return GetInfoText(12); }
  std::string ProcessorType() const { return GetInfoText(13); }
  std::string DefaultLanguageString() const { return GetInfoText(14); }
  std::string TimeZone() const { return GetInfoText(15); }

  int32_t BuildNumber() const { return GetInfoNumber(0); }
  int32_t ScreenSaverDelay() const { return GetInfoNumber(7); }
  int32_t DefaultLanguageID() const { return GetInfoNumber(8); }
  int32_t TimeZoneDiff() const { return GetInfoNumber(9); }
  int32_t ScreenWidth() const { return GetInfoNumber(10); }
  int32_t ScreenHeight() const { return GetInfoNumber(11); }
  int32_t ScreenPPi() const { return GetInfoNumber(12); }

  int64_t MemPhysTotal() const { return GetInfoSize(1); }
  int64_t MemPhysFree() const { return GetInfoSize(2); }
  int64_t MemVirtTotal() const { return GetInfoSize(3); }
  int64_t MemVirtFree() const { return GetInfoSize(4); }
  int64_t MemPageTotal() const { return GetInfoSize(5); }
  int64_t MemPageFree() const { return GetInfoSize(6); }
  int64_t MemVirtExtended() const { return GetInfoSize(7); }

  bool NumLockState() const { return GetInfoFlag(0); }
  void SetNumLockState(bool Value) { SetInfoFlag(0, Value); }
  bool CapsLockState() const { return GetInfoFlag(1); }
  void SetCapsLockState(bool Value) { SetInfoFlag(1, Value); }
  bool ScrollLockState() const { return GetInfoFlag(2); }
  void SetScrollLockState(bool Value) { SetInfoFlag(2, Value); }
  bool WindowAnimation() const { return GetInfoFlag(3); }
  void SetWindowAnimation(bool Value) { SetInfoFlag(3, Value); }
  bool WarningBeep() const { return GetInfoFlag(4); }
  void SetWarningBeep(bool Value) { SetInfoFlag(4, Value); }
  bool ScreenSaveActive() const { return GetInfoFlag(5); }
  void SetScreenSaveActive(bool Value) { SetInfoFlag(5, Value); }
  bool FontSmoothing() const { return GetInfoFlag(6); }
  void SetFontSmoothing(bool Value) { SetInfoFlag(6, Value); }
  bool DragFullWindows() const { return GetInfoFlag(7); }
  void SetDragFullWindows(bool Value) { SetInfoFlag(7, Value); }
  bool SnapToDefaultButton() const { return GetInfoFlag(8); }
  void SetSnapToDefaultButton(bool Value) { SetInfoFlag(8, Value); }
  bool PlusAvailable() const { return GetInfoFlag(9); }

#define KORVANTIS_LOCALE_PROPERTY(Name, Index) \
  std::string Name() const {                   \
    return GetLocaleText(Index);               \
  }                                            \
  void Set##Name(const std::string& Value) {   \
    SetLocaleText(Index, Value);               \
  }
  KORVANTIS_LOCALE_PROPERTY(LocaleCalendarType, 0)
  KORVANTIS_LOCALE_PROPERTY(LocaleCurrencyDigits, 1)
  KORVANTIS_LOCALE_PROPERTY(LocaleICurrency, 2)
  KORVANTIS_LOCALE_PROPERTY(LocaleDigits, 3)
  KORVANTIS_LOCALE_PROPERTY(LocaleFirstDayOfWeek, 4)
  KORVANTIS_LOCALE_PROPERTY(LocaleFirstWeekOfYear, 5)
  KORVANTIS_LOCALE_PROPERTY(LocaleZero, 6)
  KORVANTIS_LOCALE_PROPERTY(LocaleMeasureSystem, 7)
  KORVANTIS_LOCALE_PROPERTY(LocaleNegativeCurrencyFormat, 8)
  KORVANTIS_LOCALE_PROPERTY(LocaleNegativeNumberFormat, 9)
  KORVANTIS_LOCALE_PROPERTY(LocaleTime, 10)
  KORVANTIS_LOCALE_PROPERTY(LocaleMorningSymbol, 11)
  KORVANTIS_LOCALE_PROPERTY(LocaleAfternoonSymbol, 12)
  KORVANTIS_LOCALE_PROPERTY(LocaleCurrencySymbol, 13)
  KORVANTIS_LOCALE_PROPERTY(LocaleDateSeparator, 14)
  KORVANTIS_LOCALE_PROPERTY(LocaleDecimalSeparator, 15)
  KORVANTIS_LOCALE_PROPERTY(LocaleNumericGrouping, 16)
  KORVANTIS_LOCALE_PROPERTY(LocaleListSeparator, 17)
  KORVANTIS_LOCALE_PROPERTY(LocaleLongDateFormat, 18)
  KORVANTIS_LOCALE_PROPERTY(LocaleMonthDecimalSeparator, 19)
  KORVANTIS_LOCALE_PROPERTY(LocaleCurrencyGrouping, 20)
  KORVANTIS_LOCALE_PROPERTY(LocaleThousandSeparator, 21)
  KORVANTIS_LOCALE_PROPERTY(LocaleNegativeSign, 22)
  KORVANTIS_LOCALE_PROPERTY(LocalePositiveSign, 23)
  KORVANTIS_LOCALE_PROPERTY(LocaleShortDateFormat, 24)
  KORVANTIS_LOCALE_PROPERTY(LocaleThousand, 25)
  KORVANTIS_LOCALE_PROPERTY(LocaleTimeSeparator, 26)
  KORVANTIS_LOCALE_PROPERTY(LocaleShortTimeFormat, 27)
#undef KORVANTIS_LOCALE_PROPERTY

  // Processors the system has, up to 255.
  uint8_t ProcessorNumber() const;
  // Bits per pixel of the screen; 0 without a display.
  uint8_t ColorDepth() const;
  int KeyboardDelay() const;
  void SetKeyboardDelay(int Value);
  int KeyboardSpeed() const;
  void SetKeyboardSpeed(int Value);

  // The process environment, one "name=value" line per entry, refilled on each read;
  // the same list object every time.
  const TLMDSysInfoList& Environment();
  // Font and printer names, sorted. The fonts are the screen's (none without a display);
  // no printing service is reached from here, so the printer list is empty.
  TLMDSysInfoList AllFonts() const;
  TLMDSysInfoList AllPrinters() const;

  TLMDCPUInfoObject* ProcessorInfo() const {
    return cpu_info_.get();
  }

 private:
  std::unique_ptr<TLMDSysInfoList> environment_;
  std::unique_ptr<TLMDCPUInfoObject> cpu_info_;
};
