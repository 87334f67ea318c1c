// Program entry: the application object, the main window and the message loop.
#include <cstdio>
#include <cstring>
#include <exception>

#include "app/KorvantisServerServiceMain.h"
#include "app/ProgramIcon.h"
#include "app/ProgramInfo.h"
#include "framework/Forms.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s %s\n", kProgramName, kProgramVersion);
      return 0;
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
  return kExitOk;
}
