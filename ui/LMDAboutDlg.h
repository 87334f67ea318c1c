// The about box: built from its properties when asked, shown modally, destroyed again.
// Besides the program's name, version, description, copyright and two links it shows
// the machine's physical memory and processor.
#pragma once

#include <memory>
#include <string>

#include "framework/Icons.h"
#include "ui/LMDBaseDialog.h"

enum TLMDAboutIconStyle { isNone, isStandard, isExtended };
enum TLMDAboutStyle { bsStandard, bsLMD };
enum TLMDAboutVersionStyle { vsProg, vsFileShort, vsFileFull, vsFileBuild };

class TLMDAboutDlg : public TLMDBaseDialog {
 public:
  explicit TLMDAboutDlg(TComponent* AOwner);
  ~TLMDAboutDlg() override;

  // bsLMD: builds and shows the window; True once it has closed. bsStandard: the
  // system's standard about box; whether it could be shown.
  bool ShowDialog() override;
  // The same, placed relative to Control's bounds instead of RelatePos; the standard box
  // belongs to Control's window.
  bool ShowDialogAt(TControl* Control);

  // The name line; blank: the application title.
  const std::string& Appname() const { return appname_; }
  void SetAppname(const std::string& value) { appname_ = value; }
  // Point size of the name line.
  int AppNameSize() const { return app_name_size_; }
  void SetAppNameSize(int value) { app_name_size_ = value; }
  const std::string& Copyright() const { return copyright_; }
  void SetCopyright(const std::string& value) { copyright_ = value; }
  const std::string& Description() const { return description_; }
  void SetDescription(const std::string& value) { description_ = value; }
  // The e-mail link line; opened as "mailto:" plus the text.
  const std::string& EMail() const { return email_; }
  void SetEMail(const std::string& value) { email_ = value; }
  TLMDAboutIconStyle IconStyle() const { return icon_style_; }
  void SetIconStyle(TLMDAboutIconStyle value) { icon_style_ = value; }
  // The web link line.
  const std::string& Jump() const { return jump_; }
  void SetJump(const std::string& value) { jump_ = value; }
  TLMDAboutStyle Style() const { return style_; }
  void SetStyle(TLMDAboutStyle value) { style_ = value; }
  // Empty copyright and version from the application-wide company and version texts;
  // the framework has none, so they read as empty.
  bool UseDefault() const { return use_default_; }
  void SetUseDefault(bool value) { use_default_ = value; }
  // Empty texts from the program file's version resource. Program files here carry
  // none: every text falls through to the next source.
  bool UseResInfo() const { return use_res_info_; }
  void SetUseResInfo(bool value) { use_res_info_ = value; }
  TLMDAboutVersionStyle UseResVersionInfoStyle() const { return version_style_; }
  void SetUseResVersionInfoStyle(TLMDAboutVersionStyle value) { version_style_ = value; }
  const std::string& Version() const { return version_; }
  void SetVersion(const std::string& value) { version_ = value; }

  // The component's own icon; while empty the application's icon is shown.
  TIcon& Icon() { return *icon_; }

 private:
  bool ShowStandard(TControl* Control, const std::string& Name, const std::string& Copyright);
  bool ShowBuilt(TControl* Control, const std::string& Name, const std::string& Copyright);
  std::string VersionText() const;

  std::string appname_;
  int app_name_size_ = 22;
  std::string copyright_;
  std::string description_;
  std::string email_;
  TLMDAboutIconStyle icon_style_ = isExtended;
  std::string jump_;
  TLMDAboutStyle style_ = bsLMD;
  bool use_default_ = false;
  bool use_res_info_ = false;
  TLMDAboutVersionStyle version_style_ = vsProg;
  std::string version_;
  std::unique_ptr<TIcon> icon_;
};
