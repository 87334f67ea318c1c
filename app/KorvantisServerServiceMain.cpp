/*
 * Builds and runs the main window. The constructor creates every control and component in code;
 * FormCreate then reads the settings, makes the requester policy and opens the UDP port.
 * IdUDPServer1UDPRead answers each datagram on the listener thread through Exchange, logging to
 * Log. StartupStatus records how far FormCreate got, and main reads it in headless runs. The
 * destructor stops the listener before teardown, because the handler reads Edit1, Policy and
 * ComputerName.
 */
#include "app/KorvantisServerServiceMain.h"

#include <optional>

#include "app/ButtonGlyphs.h"
#include "app/DiscoveryExchange.h"
#include "app/DiscoveryProtocol.h"
#include "app/ProgramIcon.h"
#include "framework/Icons.h"
#include "framework/Menus.h"
#include "framework/SysUtils.h"
#include "net/IdStackConsts.h"
#include "platform/ServiceManager.h"

namespace {

// 15395562 is 0xEAEAEA, three bytes of 234, so the channel order of TColor does not change it.
constexpr TColor kWindowColor = 15395562;  // light grey, 234 234 234

// Every button carries the window's font.
void UseWindowFont(TControl& control) {
  control.Font().SetName("MS Sans Serif");
  control.Font().SetHeight(-11);
  control.Font().SetColor(clWindowText);
  control.Font().SetCharset(DEFAULT_CHARSET);
  // Style 0 is the empty style set: neither bold nor italic.
  control.Font().SetStyle(0);
}

}  // namespace

// Settings are not read and the port is not opened here; both wait for FormCreate, which is hooked
// through OnCreate.
TKorvantisServerServiceMainForm::TKorvantisServerServiceMainForm(TComponent* AOwner)
    : TForm(AOwner) {
  SetName("KorvantisServerServiceMainForm");
  SetBounds(369, 132, 526, 480);
  SetClientSize(518, 446);
  SetCaption("Korvantis POS Server Service");
  SetColor(kWindowColor);
  UseWindowFont(*this);
  OnCreate = [this](TObject* s) { FormCreate(s); };

  // Creates a speed button owned and parented by the form and anchored to its top and right edges.
  // OnClick calls the given member-function pointer on this form.
  auto button = [this](const char* name, int l, int t, int w, int h, const char* caption,
                       int num_glyphs, void (TKorvantisServerServiceMainForm::*handler)(TObject*)) {
    TLMDSpeedButton* b = TComponent::Create<TLMDSpeedButton>(this);
    b->SetName(name);
    b->SetParent(this);
    b->SetBounds(l, t, w, h);
    b->SetCaption(caption);
    b->SetAnchors(akTop | akRight);
    UseWindowFont(*b);
    b->SetNumGlyphs(num_glyphs);
    b->OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
    return b;
  };
  // Read while loading, a glyph leaves the cell count as given.
  auto glyph = [](TLMDSpeedButton* b, TButtonGlyph art) {
    TBitmap picture;
    LoadButtonGlyph(art, picture);
    b->SetGlyph(picture);
  };
  // The cell counts match the pictures: Exit and Help have two cells, About has one. button() sets
  // the count before glyph() loads the picture.
  ExitButton = button("ExitButton", 426, 406, 68, 28, "Exit", 2,
                      &TKorvantisServerServiceMainForm::ExitButtonClick);
  glyph(ExitButton, TButtonGlyph::Exit);
  AboutButton = button("AboutButton", 273, 405, 69, 29, "About", 1,
                       &TKorvantisServerServiceMainForm::AboutButtonClick);
  glyph(AboutButton, TButtonGlyph::About);
  HelpButton = button("HelpButton", 196, 405, 69, 29, "Help", 2,
                      &TKorvantisServerServiceMainForm::HelpButtonClick);
  glyph(HelpButton, TButtonGlyph::Help);
  // The Minimize button declares two cells but is given no glyph.
  LMDSpeedButton1 = button("LMDSpeedButton1", 350, 406, 68, 28, "Minimize", 2,
                           &TKorvantisServerServiceMainForm::LMDSpeedButton1Click);

  Memo1 = TComponent::Create<TMemo>(this);
  Memo1->SetName("Memo1");
  Memo1->SetParent(this);
  Memo1->SetBounds(24, 56, 457, 213);
  Memo1->SetTabOrder(0);
  Memo1->SetMaxLines(kLogLineLimit);
  // Headless nobody sees the list: the lines go to standard output only, and the main
  // thread is not woken for each batch of them.
  if (TApplication* app = ApplicationOf(this); app && app->Headless()) {
    // Descriptor 1 is standard output, for log lines; descriptor 2 is standard error, for
    // failures.
    Log.Attach(std::make_unique<TDescriptorLogSink>(1));
    Log.AttachFailureSink(std::make_unique<TDescriptorLogSink>(2));
  } else {
    Log.Attach(std::make_unique<TMemoLogSink>(Memo1));
  }

  Edit1 = TComponent::Create<TEdit>(this);
  Edit1->SetName("Edit1");
  Edit1->SetParent(this);
  Edit1->SetBounds(32, 316, 441, 21);
  Edit1->SetTabOrder(1);
  // A placeholder: FormCreate replaces it with the "Data Path" setting before the port opens.
  Edit1->SetText("C:\\Korvantis\\Data");

  IdUDPServer1 = TComponent::Create<TIdUDPServer>(this);
  IdUDPServer1->SetName("IdUDPServer1");
  TIdSocketHandle* binding = IdUDPServer1->Bindings()->AddBinding();
  binding->SetIP("0.0.0.0");
  binding->SetPort(discovery::kServerPort);
  IdUDPServer1->SetDefaultPort(discovery::kServerPort);
  // 4 << 20 is 4194304 bytes (4 MiB). The system may grant less, which FormCreate reports.
  IdUDPServer1->SetReceiveBufferSize(kBurstReceiveBuffer);
  // Requests are answered on the listener thread, without a round trip through the main
  // thread for each batch; the log lines reach the window's list on the main thread.
  IdUDPServer1->SetThreadedEvent(true);
  // With threaded events on, this handler runs on the listener thread and reads Edit1's text,
  // Policy and ComputerName from there.
  IdUDPServer1->SetOnUDPRead(
      [this](TObject* s, TStream* data, TIdSocketHandle* b) { IdUDPServer1UDPRead(s, data, b); });

  LMDSysInfo1 = TComponent::Create<TLMDSysInfo>(this);
  LMDSysInfo1->SetName("LMDSysInfo1");

  LMDIniCtrl1 = TComponent::Create<TLMDIniCtrl>(this);
  LMDIniCtrl1->SetName("LMDIniCtrl1");
  // Settings come from the registry under HKEY_LOCAL_MACHINE at the path below; FormCreate reads
  // the "Application" values beneath it.
  LMDIniCtrl1->SetTarget(itRegistry);
  LMDIniCtrl1->SetRegRoot(rpLocalMachine);
  LMDIniCtrl1->SetRegPath("\\Software\\Orlanvey\\Korvantis");
  LMDIniCtrl1->SetIniFile(".INI");
  LMDIniCtrl1->SetIniPrefix(ppProgram);

  abfTrayIcon1 = TComponent::Create<TabfTrayIcon>(this);
  abfTrayIcon1->SetName("abfTrayIcon1");
  abfTrayIcon1->SetHint("Korvantis ServerService  Running...");
  TIcon icon;
  LoadProgramIcon(icon);
  abfTrayIcon1->SetIcon(icon);
  abfTrayIcon1->SetMinimizeToTray(true);
  abfTrayIcon1->SetMinimizeOnStart(true);
  abfTrayIcon1->SetVisible(true);
  abfTrayIcon1->SetInfoText("Korvantis POS Server Service is running.");
  abfTrayIcon1->SetInfoTitle("Korvantis Server");
  abfTrayIcon1->SetInfoTimeout(100);
  abfTrayIcon1->SetInfoType(tiiInfo);

  LMDAboutDlg1 = TComponent::Create<TLMDAboutDlg>(this);
  LMDAboutDlg1->SetName("LMDAboutDlg1");

  LMDPopupMenu1 = TComponent::Create<TLMDPopupMenu>(this);
  LMDPopupMenu1->SetName("LMDPopupMenu1");
  // The description repeats the menu's defaults; the caption is the program's own.
  LMDPopupMenu1->SetOptions(poDisplayBar | poUseAppTitle);
  LMDPopupMenu1->SetBarWidth(26);
  LMDPopupMenu1->SetBarGap(1);
  LMDPopupMenu1->SetCaption("Korvantis Server");
  TFont& bar_font = LMDPopupMenu1->Font();
  bar_font.SetName("Arial");
  // 13 points, not 14: the product's name, one letter longer than the misspelt one the
  // band was laid out for, would be cut at the band's top.
  bar_font.SetHeight(-17);
  bar_font.SetStyle(fsBold | fsItalic);
  bar_font.SetColor(clWhite);
  LMDPopupMenu1->FontFX().SetAngle(90);
  LMDPopupMenu1->FillObject().SetStyle(sfGradient);
  LMDPopupMenu1->FillObject().SetOptions(foFillInner | foGrUseBitmap);
  TLMDGradient& bar_gradient = LMDPopupMenu1->FillObject().Gradient();
  bar_gradient.SetColor(clBlack);
  bar_gradient.SetEndColor(clBlue);
  bar_gradient.SetColorCount(64);
  bar_gradient.SetStyle(gstVertical);
  bar_gradient.SetTwoColors(true);
  LMDPopupMenu1->Bevel().SetMode(bmCustom);
  LMDPopupMenu1->Bevel().SetWidthInner(0);
  LMDPopupMenu1->Bevel().SetWidthOuter(0);
  TLMDGlyphTextLayout& bar_layout = LMDPopupMenu1->Layout();
  bar_layout.SetAlignment(agBottomCenter);
  bar_layout.SetAlignText2Glyph(taTop);
  bar_layout.SetOffsetX(0);
  bar_layout.SetOffsetY(-2);
  bar_layout.SetSpacing(2);
  auto item = [this](const char* name, const char* caption) {
    TMenuItem* i = TComponent::Create<TMenuItem>(this);
    i->SetName(name);
    i->SetCaption(caption);
    LMDPopupMenu1->Items()->Add(i);
    return i;
  };
  Show1 = item("Show1", "Show");
  Hide1 = item("Hide1", "Hide");
  // Items are added in order, so the menu shows Show, Hide, three separators, Mid Way, seven
  // separators and Exit...; only the named items are kept in fields.
  for (const char* name : {"N1", "N2", "N3"}) item(name, "-");
  N4 = item("N4", "Mid Way");
  for (const char* name : {"N5", "N6", "N7", "N8", "N9", "N10", "N11"}) item(name, "-");
  Exit1 = item("Exit1", "Exit...");
  Exit1->OnClick = [this](TObject* s) { Exit1Click(s); };
  abfTrayIcon1->SetPopupMenu(LMDPopupMenu1);

  ApplicationEvents1 = TComponent::Create<TApplicationEvents>(this);
  ApplicationEvents1->SetName("ApplicationEvents1");
  ApplicationEvents1->OnMinimize = [this](TObject* s) { ApplicationEvents1Minimize(s); };

  abfOneInstance1 = TComponent::Create<TabfOneInstance>(this);
  abfOneInstance1->SetName("abfOneInstance1");
  // A second copy does not bring the first one forward. main asks this component's Terminate to
  // end a headless second copy.
  abfOneInstance1->SetActivatePrevInstance(false);
  abfOneInstance1->SetMessage("Only one can run at a time.");

  // A window run, or one with no application object, sets up automatic start; headless runs skip
  // it.
  if (TApplication* app = ApplicationOf(this); !app || !app->Headless()) {
    abfAutoRun1 = TComponent::Create<TabfAutoRun>(this);
    abfAutoRun1->SetName("abfAutoRun1");
    abfAutoRun1->SetAutoRun(true);
  }

  Timer1 = TComponent::Create<TTimer>(this);
  Timer1->SetName("Timer1");
  // 10000 ms: ten seconds after creation, Timer1Timer minimizes the application once and switches
  // the timer off.
  Timer1->SetInterval(10000);
  Timer1->SetOnTimer([this](TObject* s) { Timer1Timer(s); });

  SetVisible(true);
}

TKorvantisServerServiceMainForm::~TKorvantisServerServiceMainForm() {
  // The listener answers with the controls' text and the policy: it ends first.
  IdUDPServer1->SetActive(false);
  // Marked as destroying after the listener stops, so a read handler still running returns at its
  // IsDestroying test instead of reading controls that are being torn down.
  Destroying();
  // Cleared last, so no later event calls into the form being destroyed.
  IdUDPServer1->OnUDPRead = nullptr;
}

TApplication& TKorvantisServerServiceMainForm::App() const {
  // Dereferences without a check: callers must run only while the form belongs to an application.
  return *ApplicationOf(this);
}

void TKorvantisServerServiceMainForm::FormCreate(TObject* Sender) {
  // A headless copy that is ending because another one runs opens nothing: its one
  // line on standard error says why.
  if (App().Headless() && abfOneInstance1->Terminate()) {
    // Status 0 lets main end the duplicate with success.
    StartupStatus = kExitOk;
    return;
  }
  // StartupStatus is set before each stage. If that stage throws, the status keeps the value
  // naming it (4 for settings, 3 for the port), and main returns that value when headless.
  StartupStatus = kExitSettingsUnreadable;
  std::string data_path = LMDIniCtrl1->ReadSetting("Application", "Data Path", kDefaultDataPath);
  Edit1->SetText(data_path);
  const std::string networks = LMDIniCtrl1->ReadSetting("Application", kAllowedNetworksValue, "");
  std::optional<TAllowedNetworks> allowed;
  // A blank or all-whitespace value leaves allowed empty and is not parsed. A value that fails to
  // parse throws with the parser's reason.
  if (!Trim(networks).empty()) {
    std::string why;
    allowed = ParseAllowedNetworks(networks, why);
    if (!allowed)
      throw EConvertError(
          Format("The setting \"%s\" is not valid: %s", kAllowedNetworksValue, why.c_str()));
  }
  Policy = std::make_unique<TRequesterPolicy>(std::move(allowed));
  // The timer has no owner component; the unique_ptr frees it.
  refusal_timer_ = std::make_unique<TTimer>(nullptr);
  refusal_timer_->SetInterval(1000);
  refusal_timer_->SetOnTimer([this](TObject*) { LogRefusals(); });

  StartupStatus = kExitPortUnavailable;
  IdUDPServer1->SetActive(true);
  StartupStatus = kExitOk;
  // Readiness is announced only after SetActive has returned without throwing.
  NotifyServiceReady();
  for (int i = 0; i < IdUDPServer1->Bindings()->Count(); ++i) {
    TIdSocketHandle* b = IdUDPServer1->Bindings()->Items(i);
    // This is the size the system actually granted. For example, 212992 bytes logs "up to 208 KiB
    // (4096 KiB asked for)".
    const int granted = b->IntegerOption(Id_SOL_SOCKET, Id_SO_RCVBUF);
    if (granted < kBurstReceiveBuffer)
      Log.Add(Format("Port %d receives bursts of up to %d KiB (%d KiB asked for)", b->Port(),
                     granted / 1024, kBurstReceiveBuffer / 1024));
  }
}

void TKorvantisServerServiceMainForm::IdUDPServer1UDPRead(TObject* Sender, TStream* AData,
                                                          TIdSocketHandle* ABinding) {
  // Returns early during destruction, or before FormCreate has made the policy.
  if (IsDestroying() || !Policy) return;
  // Copies the whole datagram, zero bytes included, since the marker may sit anywhere in it.
  std::string request(static_cast<size_t>(AData->Size()), '\0');
  // Rewinds first, so the read starts at byte 0 whatever the stream's position was.
  AData->SetPosition(0);
  AData->ReadBuffer(request.data(), static_cast<int64_t>(request.size()));
  const std::string& peer = ABinding->PeerAddress();
  const TExchange exchange = Exchange(
      request, peer, [this] { return ComputerName.Get(); }, Edit1->Text(), *Policy);
  // Ignored and refused datagrams leave no line here; LogRefusals reports refusals separately.
  if (exchange.kind != TExchange::Answered) return;
  Log.Add(exchange.log_line);
  // A reply too long for 500 bytes is logged as a failure, and nothing is sent.
  if (!exchange.reply) return Log.Failure(exchange.failure);
  try {
    // From the address the request was sent to: a station takes the reply's source for
    // the server's address. The way out is the routes' choice, not forced to the arrival
    // interface: a requester with no way back is reported, not guessed to be on its link.
    ABinding->SendDatagram(peer, discovery::kStationPort, exchange.reply->data(),
                           static_cast<int>(exchange.reply->size()),
                           TIdPacketInfo{ABinding->PeerSentTo().LocalIP, 0});
  } catch (const Exception& e) {
    // A socket error's text has two lines; a log line has one.
    std::string reason;
    // Drops CR and turns LF into a space: "Socket error\r\nHost unreachable" becomes "Socket error
    // Host unreachable".
    for (char c : e.Message())
      if (c != '\r') reason += c == '\n' ? ' ' : c;
    Log.Failure(ReplyNotSentLine(peer, reason));
  }
}

void TKorvantisServerServiceMainForm::LogRefusals() {
  if (!Policy) return;
  // Writes a line only when the policy returns one.
  if (std::optional<std::string> line = Policy->TakeSummary()) Log.Add(*line);
}

void TKorvantisServerServiceMainForm::ExitButtonClick(TObject* Sender) {
  Close();
}

void TKorvantisServerServiceMainForm::Exit1Click(TObject* Sender) {
  Close();
}

void TKorvantisServerServiceMainForm::ApplicationEvents1Minimize(TObject* Sender) {
  // Each minimise shows the tray balloon with the info text and title set in the constructor.
  abfTrayIcon1->ShowBalloon();
}

void TKorvantisServerServiceMainForm::LMDSpeedButton1Click(TObject* Sender) {
  App().Minimize();
}

void TKorvantisServerServiceMainForm::Timer1Timer(TObject* Sender) {
  App().Minimize();
  // Disabled after the first tick, so the automatic minimize happens only once.
  Timer1->SetEnabled(false);
}

std::string TKorvantisServerServiceMainForm::HelpText() {
  return "Support: +7 495 010-17-07\r\n"
         "Sales: +7 495 010-17-08\r\n"
         "Email: support@korvantis.example\r\n"
         "Website: https://www.korvantis.example";
}

void TKorvantisServerServiceMainForm::HelpButtonClick(TObject* Sender) {
  // Shows HelpText in a modal OK box titled with the application's title.
  App().MessageBox(HelpText(), App().Title(), MB_OK);
}

void TKorvantisServerServiceMainForm::AboutButtonClick(TObject* Sender) {
  LMDAboutDlg1->ShowDialog();
}
