#include "ui/LMDAboutDlg.h"

#include <algorithm>
#include <string>

#include "framework/Bevel.h"
#include "framework/Bitmap.h"
#include "framework/Forms.h"
#include "framework/Gdi.h"
#include "framework/Image.h"
#include "framework/Label.h"
#include "framework/ShellApi.h"
#include "framework/StdCtrls.h"
#include "framework/SysUtils.h"
#include "framework/WinUser.h"
#include "host/LMDSysInfo.h"
#include "ui/LMD3DCaption.h"
#include "ui/LMDGraphUtils.h"

namespace {

// Resource texts of the about box.
constexpr const char* kInfoCaption = "Info ";
constexpr const char* kAvailableMemory = "Available Memory:";
constexpr const char* kPlatformCpu = "Platform, CPU:";
constexpr const char* kOrCompatible = "or compatible";
constexpr const char* kVersionPrefix = "Version ";
constexpr const char* kCopyrightBy = "\rCopyright \xA9 by ";

// The window is laid out for this density.
constexpr int kPixelsPerInch = 96;

// Blank: nothing but spaces and control characters.
bool Blank(const std::string& text) {
  return Trim(text).empty();
}

// A text of the program file's version resource. Program files here carry none.
std::string ResourceText(const char*) {
  return {};
}

// The application-wide company and version texts; the framework keeps none.
std::string ApplicationCompany() {
  return {};
}
std::string ApplicationVersion() {
  return {};
}

struct FreeComponent {
  void operator()(TComponent* c) const { c->Free(); }
};

// The name line: sunken text, measured with room for its light copy.
class SunkenLabel : public TLabel {
 public:
  using TLabel::TLabel;

 protected:
  void DoDrawText(TCanvas& Canvas, TRect& Rect, UINT Flags) override {
    TLMD3DCaption sunken;
    sunken.SetStyle(tdSunken);
    if (Flags & DT_CALCRECT) {
      TLabel::DoDrawText(Canvas, Rect, Flags);
      Rect.Right += sunken.StyleExtra();
      Rect.Bottom += sunken.StyleExtra();
      return;
    }
    DrawCaption(Canvas, Caption(), &sunken, nullptr, Enabled() ? gtfEnabled : 0, Flags, Rect);
  }
};

// Width of the widest word of Text in Font.
int WidestWord(const TFont& font, const std::string& text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font.Handle());
  int widest = 0;
  for (size_t start = 0; start <= text.size();) {
    size_t end = std::min(text.find(' ', start), text.size());
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text.data() + start, static_cast<int>(end - start), &size);
    widest = std::max(widest, static_cast<int>(size.cx));
    start = end + 1;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return widest;
}

// A name whose word is wider than its column would be cut off at the column's edge:
// its size steps down until every word fits, but not below 8 points.
void FitName(TLabel& label, const std::string& name, int width) {
  constexpr int kSmallestSize = 8;
  TLMD3DCaption sunken;
  sunken.SetStyle(tdSunken);
  TFont& font = label.Font();
  while (font.Size() > kSmallestSize && WidestWord(font, name) + sunken.StyleExtra() > width)
    font.SetSize(font.Size() - 1);
}

template <class T>
T* AddControl(TForm& form, const char* name) {
  T* control = TComponent::Create<T>(&form);
  control->SetName(name);
  control->Font().Assign(form.Font());
  control->SetParent(&form);
  return control;
}

TLabel* AddTextLabel(TForm& form, const char* name) {
  TLabel* label = AddControl<TLabel>(form, name);
  label->SetWordWrap(true);
  label->SetShowAccelChar(false);
  return label;
}

// The icon on a button-face bitmap with a black frame and a grey drop shadow, twice its
// size plus 8 each way.
void DrawExtendedIcon(TBitmap& out, const TIcon& icon) {
  const int w = 2 * icon.Width() + 8, h = 2 * icon.Height() + 8;
  out.SetSize(w, h);
  TCanvas& c = out.Canvas();
  c.Brush().SetStyle(bsSolid);
  c.Brush().SetColor(clBtnFace);
  c.FillRect(Rect(0, 0, w, h));
  c.Brush().SetColor(0x808080);
  c.FillRect(Rect(6, h - 6, w, h));
  c.FillRect(Rect(w - 6, 6, w, h));
  // Drawn at the stretched size from the icon's best image, over the button face.
  DrawIconEx(c.Handle(), 1, 1, icon.Handle(), w - 7, h - 7, 0, nullptr, DI_NORMAL);
  c.Brush().SetColor(clBlack);
  c.FrameRect(Rect(0, 0, w - 5, h - 5));
  out.SetTransparent(true);
}

// Opens the link with the desktop's opener; a link that fails stops being one.
void OpenLink(TLabel* link) {
  std::string target = link->Caption();
  if (target.find('@') != std::string::npos) target = "mailto:" + target;
  const HINSTANCE result =
      ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  if (reinterpret_cast<INT_PTR>(result) <= 32) {
    link->SetCursor(crDefault);
    link->SetEnabled(false);
  }
}

TLabel* AddLinkLabel(TForm& form, const char* name) {
  TLabel* link = AddTextLabel(form, name);
  link->Font().SetColor(clBlue);
  link->Font().SetStyle(fsUnderline);
  link->SetCursor(crHandPoint);
  link->OnClick = [link](TObject*) { OpenLink(link); };
  return link;
}

}  // namespace

TLMDAboutDlg::TLMDAboutDlg(TComponent* AOwner)
    : TLMDBaseDialog(AOwner), icon_(std::make_unique<TIcon>()) {}

TLMDAboutDlg::~TLMDAboutDlg() = default;

bool TLMDAboutDlg::ShowDialog() {
  return ShowDialogAt(nullptr);
}

bool TLMDAboutDlg::ShowDialogAt(TControl* Control) {
  TApplication* app = ApplicationOf(this);
  const std::string title = app ? app->Title() : std::string();
  std::string name = appname_;
  if (Blank(name) && use_res_info_) name = ResourceText("ProductName");
  if (Blank(name)) name = title;
  std::string copyright = copyright_;
  if (copyright.empty() && use_res_info_) {
    const std::string legal = ResourceText("LegalCopyright");
    if (!legal.empty()) copyright = "\r" + legal;
  }
  if (copyright.empty() && use_default_) copyright = kCopyrightBy + ApplicationCompany();
  return style_ == bsStandard ? ShowStandard(Control, name, copyright)
                              : ShowBuilt(Control, name, copyright);
}

std::string TLMDAboutDlg::VersionText() const {
  if (!version_.empty()) return version_;
  if (use_res_info_) {
    // vsProg takes the product version text; the file styles format the file version.
    const std::string v = ResourceText(version_style_ == vsProg ? "ProductVersion" : "FileVersion");
    if (!v.empty()) return kVersionPrefix + v;
  }
  if (use_default_) return kVersionPrefix + ApplicationVersion();
  return {};
}

bool TLMDAboutDlg::ShowStandard(TControl* Control, const std::string& Name,
                                const std::string& Copyright) {
  const std::string app = CaptionTitle().empty() ? Name : CaptionTitle() + "#" + Name;
  HWND owner = nullptr;
  for (TControl* c = Control; c && !owner; c = c->Parent())
    if (auto* w = dynamic_cast<TWinControl*>(c)) owner = w->Handle();
  TApplication* application = ApplicationOf(this);
  HICON icon = !icon_->Empty() ? icon_->Handle()
               : application   ? application->Icon().Handle()
                               : nullptr;
  return ShellAboutA(owner, app.c_str(), Copyright.c_str(), icon) != 0;
}

bool TLMDAboutDlg::ShowBuilt(TControl* Control, const std::string& Name,
                             const std::string& Copyright) {
  TApplication* app = ApplicationOf(this);
  TComponent* owner = app ? static_cast<TComponent*>(app) : this;
  // The window and its bitmaps go on every way out.
  std::unique_ptr<TForm, FreeComponent> window(TComponent::Create<TForm>(owner));
  TForm& form = *window;
  form.AfterConstruction();
  form.SetName("LMDAboutForm");
  form.SetBorderStyle(bsDialog);
  form.Font().SetName("MS Sans Serif");
  form.Font().SetHeight(-11);
  form.Font().SetColor(clWindowText);
  form.SetColor(clBtnFace);
  form.SetBounds(0, 0, 440 * kPixelsPerInch / 96, 200);

  TImage* image = AddControl<TImage>(form, "imgIcon");
  image->SetBounds(15, 7, image->Width(), image->Height());
  image->SetStretch(true);
  TButton* ok = AddControl<TButton>(form, "btnOK");
  ok->SetCaption("OK");
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  ok->SetCancel(true);
  ok->SetTabStop(true);
  ok->SetTabOrder(0);
  form.SetActiveControl(ok);
  TButton* extra = AddControl<TButton>(form, "btnCustom");
  extra->SetTabStop(true);
  extra->SetTabOrder(1);
  extra->SetVisible(false);
  TBevel* bevel = AddControl<TBevel>(form, "bvlLine");
  bevel->SetShape(bsTopLine);
  TLabel* name_label = AddControl<SunkenLabel>(form, "lblAppName");
  name_label->SetWordWrap(true);
  name_label->SetShowAccelChar(false);
  name_label->Font().SetName("Arial");
  name_label->Font().SetStyle(fsBold);
  name_label->Font().SetSize(app_name_size_);
  TLabel* version = AddTextLabel(form, "lblVersion");
  version->Font().SetStyle(fsBold);
  TLabel* description = AddTextLabel(form, "lblDescription");
  TLabel* copyright = AddTextLabel(form, "lblCopyright");
  TLabel* info1 = AddTextLabel(form, "lblinfo1");
  TLabel* info2 = AddTextLabel(form, "lblinfo2");
  TLabel* jump = AddLinkLabel(form, "lblJump");
  TLabel* email = AddLinkLabel(form, "lblEMail");

  // The text column: left edge, current line top, width.
  int L = 0, Y = 0, Wc = 0;
  // Wc, unless the column passes the client width.
  auto line_width = [&] { return L + Wc > form.ClientWidth() ? form.ClientWidth() - 6 : Wc; };
  // A line with text: placed at (L, top), then Y moves below it by Advance.
  auto place = [&](TLabel* label, const std::string& text, int advance, int top) {
    if (text.empty()) return;
    if (label == name_label) FitName(*label, text, line_width());
    label->SetCaption(text);
    label->SetBounds(L, top, line_width(), label->Height());
    if (advance != 0) Y += label->Height() + advance;
  };
  auto line = [&](TLabel* label, const std::string& text, int advance) {
    place(label, text, advance, Y);
  };

  const TIcon& icon = !icon_->Empty() || !app ? *icon_ : app->Icon();
  switch (icon_style_) {
    case isExtended: {
      TBitmap framed;
      if (!icon.Empty()) DrawExtendedIcon(framed, icon);
      image->SetBitmap(framed);
      image->SetTransparent(true);
      L = image->Left() + image->Width() + 8;
      Y = 24;
      Wc = form.ClientWidth() - L - 6;
      line(name_label, Name, 10);
      Y = std::max(Y, image->Top() + image->Height());
      break;
    }
    case isStandard:
      image->SetLeft(13);
      image->SetIcon(icon);
      form.SetWidth(form.Width() - 30);
      Y = 12;
      L = 60;
      Wc = form.ClientWidth() - 70;
      line(name_label, Name, 10);
      Y = std::max(Y, 66);
      break;
    case isNone:
      form.SetWidth(340);
      Y = 10;
      L = 10;
      image->SetVisible(false);
      Wc = form.ClientWidth() - 20;
      place(name_label, Name, 10, 12);
      Y = std::max(Y, 60);
      break;
  }

  for (TLabel* label : {version, description, copyright}) label->SetWidth(Wc);
  line(version, VersionText(), 4);
  std::string about = description_;
  if (Blank(about) && use_res_info_) about = ResourceText("FileDescription");
  if (Blank(about))
    Y += 24;
  else
    line(description, about, 24);
  line(copyright, Copyright, 1);
  const int link_advance = Blank(email_) ? 6 : 3;
  if (Blank(jump_)) {
    jump->SetVisible(false);
    Y += link_advance;
  } else {
    line(jump, jump_, link_advance);
  }
  if (Blank(email_)) {
    email->SetVisible(false);
    Y += 6;
  } else {
    line(email, email_, 6);
  }
  bevel->SetBounds(L, Y, Wc, 2);
  Y += 9;
  Wc = 150 * kPixelsPerInch / 96;

  // The machine: physical memory and processors, as the system information gives them.
  const auto sysinfo = std::make_unique<TLMDSysInfo>(nullptr);
  line(info1, std::string(kAvailableMemory) + "\r" + kPlatformCpu, 0);
  L += info1->Width();
  line(info2,
       std::to_string(sysinfo->MemPhysTotal()) + " KB\r" +
           std::to_string(sysinfo->ProcessorNumber()) + "x " + sysinfo->ProcessorType() + " " +
           kOrCompatible,
       0);
  Y += std::max(info1->Height(), info2->Height()) + 24;

  ok->SetBounds(form.ClientWidth() - ok->Width() - 6, Y, ok->Width(), ok->Height());
  extra->SetBounds(ok->Left() - 6 - extra->Width(), Y, extra->Width(), extra->Height());
  form.SetClientSize(form.ClientWidth(), ok->Top() + ok->Height() + 6);

  // An empty line shows nothing; hidden, its label covers nothing at its default place.
  for (TLabel* label : {name_label, version, description, copyright, info1, info2})
    if (label->Caption().empty()) label->SetVisible(false);

  ShowPreparedDialog(form, kInfoCaption + (app ? app->Title() : std::string()) + "...", extra,
                     Control);
  return true;
}
