// The program's one window: the log list, the data-path field, the buttons and the
// non-visual components that answer the stations.
#pragma once

#include <memory>
#include <string>

#include "app/ExitStatus.h"
#include "app/RecentComputerName.h"
#include "app/RequesterPolicy.h"
#include "app/ServiceLog.h"
#include "framework/AppEvnts.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/StdCtrls.h"
#include "framework/Streams.h"
#include "host/LMDIniCtrl.h"
#include "host/LMDSysInfo.h"
#include "net/IdSocketHandle.h"
#include "net/IdUDPServer.h"
#include "shell/abfAutoRun.h"
#include "shell/abfOneInstance.h"
#include "shell/abfTrayIcon.h"
#include "ui/LMDAboutDlg.h"
#include "ui/LMDPopupMenu.h"
#include "ui/LMDSpeedButton.h"

inline constexpr const char* kDefaultDataPath = "C:\\Program Files\\Korvantis\\Data\\New Company";
// The log list keeps this many newest lines, so a flood of requests cannot exhaust memory.
inline constexpr size_t kLogLineLimit = 10000;
// The setting beside "Data Path" that names the networks whose requesters are answered.
inline constexpr const char* kAllowedNetworksValue = "Allowed Networks";
// Socket receive buffer asked for, so that a burst of requests from stations powering up
// together waits in the socket instead of being lost.
inline constexpr int kBurstReceiveBuffer = 4 << 20;

class TKorvantisServerServiceMainForm : public TForm {
 public:
  explicit TKorvantisServerServiceMainForm(TComponent* AOwner);
  ~TKorvantisServerServiceMainForm() override;

  // Controls, in creation order.
  TLMDSpeedButton* ExitButton;
  TLMDSpeedButton* AboutButton;
  TLMDSpeedButton* HelpButton;
  TLMDSpeedButton* LMDSpeedButton1;
  TMemo* Memo1;
  TEdit* Edit1;
  // Non-visual components, in creation order.
  TIdUDPServer* IdUDPServer1;
  TLMDSysInfo* LMDSysInfo1;
  TLMDIniCtrl* LMDIniCtrl1;
  TabfTrayIcon* abfTrayIcon1;
  TLMDAboutDlg* LMDAboutDlg1;
  TLMDPopupMenu* LMDPopupMenu1;
  TMenuItem* Show1;
  TMenuItem* Hide1;
  TMenuItem* N4;
  TMenuItem* Exit1;
  TApplicationEvents* ApplicationEvents1;
  TabfOneInstance* abfOneInstance1;
  // Headless runs have none: the service manager starts them, not a desktop login.
  TabfAutoRun* abfAutoRun1 = nullptr;
  TTimer* Timer1;
  // One line per answered request: to Memo1, or headless to standard output.
  TServiceLog Log;
  // Which requesters are answered; made from the settings when the window is created.
  std::unique_ptr<TRequesterPolicy> Policy;
  // The name the answers carry, read on the thread that answers.
  TRecentComputerName ComputerName{[this] { return LMDSysInfo1->Computername(); }};
  // What the window's creation came to: kExitOk once the port is open (or another copy
  // runs), else the status naming the step that failed.
  TExitStatus StartupStatus = kExitStartFailed;

  void FormCreate(TObject* Sender);
  void IdUDPServer1UDPRead(TObject* Sender, TStream* AData, TIdSocketHandle* ABinding);
  void ExitButtonClick(TObject* Sender);
  void Exit1Click(TObject* Sender);
  void ApplicationEvents1Minimize(TObject* Sender);
  void LMDSpeedButton1Click(TObject* Sender);
  void Timer1Timer(TObject* Sender);
  void HelpButtonClick(TObject* Sender);
  void AboutButtonClick(TObject* Sender);

  // The help message's text: four contact lines joined by CR LF.
  static std::string HelpText();

 private:
  TApplication& App() const;
  // The policy's count of refused requests, into the log at most once a minute.
  void LogRefusals();

  std::unique_ptr<TTimer> refusal_timer_;
};
