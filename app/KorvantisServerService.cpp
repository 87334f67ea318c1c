// Program entry: the application object, the main window and the message loop.
#include <cstdio>
#include <exception>
#include <string_view>

#include "app/ExitStatus.h"
#include "app/KorvantisServerServiceMain.h"
#include "app/ProgramIcon.h"
#include "app/ProgramInfo.h"
#include "framework/Forms.h"
#include "platform/ServiceManager.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return kExitOk;
    }
    if (arg == "--version") {
      std::printf("%s (%s) %s\n", kProgramFile, kProgramName, kProgramVersion);
      return kExitOk;
    }
    // Only double-dash words are ours: Qt's options (-platform, -style) pass on to Qt.
    if (arg.starts_with("--") && arg != "--headless") {
      std::fprintf(stderr, "%s: unknown option '%s'\nTry '%s --help'.\n", kProgramFile, argv[i],
                   kProgramFile);
      return kExitUsage;
    }
  }
  TApplication Application;
  Application.Initialize(argc, argv);
  // The icon a desktop program's file carries: window frames and the about box show it.
  LoadProgramIcon(Application.Icon());
  try {
    auto* form = Application.CreateForm<TKorvantisServerServiceMainForm>();
    if (Application.Headless() && form->abfOneInstance1->Terminate())
      std::fprintf(stderr, "%s: another copy is running already; this one ends.\n",
                   Application.Title().c_str());
    // Headless, a service manager must see a start that failed (its message is out
    // already) to restart the service; a window stays open with its message box.
    else if (Application.Headless() && form->StartupStatus != kExitOk)
      return form->StartupStatus;
  } catch (...) {
    // A failure before the window's creation handler ends the program.
    Application.HandleException(std::current_exception());
    return kExitStartFailed;
  }
  Application.Run();
  // The loop has ended: what follows is closing the socket and the listener.
  NotifyServiceStopping();
  return kExitOk;
}
