// A second process for the framework tests.
//   window TITLE [iconic]  publishes a window of class TApplication with that title,
//                          prints "ready", then prints each request it is given until
//                          SIGTERM ends it normally.
//   menu                   opens a popup menu without widgets; prints "done" and
//                          whatever the menu set off.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "framework/Forms.h"
#include "framework/Menus.h"
#include "framework/RemoteWindows.h"
#include "framework/WinUser.h"

namespace {

void Say(const std::string& line) {
  std::cout << line << std::endl;
}

class RecordingPeer : public TWindowPeer {
 public:
  explicit RecordingPeer(bool iconic) : iconic_(iconic) {}
  bool IsVisible() const override {
    Say("visible?");
    return true;
  }
  bool IsIconic() const override {
    Say("iconic?");
    return iconic_;
  }
  void Show(int nCmdShow) override {
    Say("show " + std::to_string(nCmdShow));
    if (nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINIMIZED)
      iconic_ = true;
    else if (nCmdShow != SW_HIDE)
      iconic_ = false;
  }
  void BringToFront() override { Say("front"); }

 private:
  bool iconic_;
};

// Headless, so the only windows are the application's and the test's.
void StartHeadless(TApplication& app, char* program) {
  std::vector<char*> args{program, const_cast<char*>("--headless"), nullptr};
  int count = 2;
  app.Initialize(count, args.data());
}

int Window(char* program, const std::string& title, bool iconic) {
  TApplication app;
  StartHeadless(app, program);
  WNDPROC proc = MakeProcInstance(DefWindowProcA);
  HWND window = CreateFrameworkWindow(TApplication::kWindowClassName, title, proc,
                                      std::make_unique<RecordingPeer>(iconic));
  PublishWindow(window);
  Say("ready");
  app.Run();
  // The window stays published: ending the process has to take it away.
  return 0;
}

int Menu(char* program) {
  TComponent owner(nullptr);
  auto* menu = TComponent::Create<TPopupMenu>(&owner);
  auto* item = TComponent::Create<TMenuItem>(&owner);
  item->SetCaption("Exit...");
  item->OnClick = [](TObject*) { Say("clicked"); };
  menu->Items()->Add(item);
  menu->OnPopup = [](TObject*) { Say("popup"); };
  menu->Popup(10, 10);  // no application object at all
  TApplication app;
  StartHeadless(app, program);
  menu->Popup(10, 10);
  app.ProcessMessages();
  Say("done");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "window" && argc > 2)
    return Window(argv[0], argv[2], argc > 3 && std::string(argv[3]) == "iconic");
  if (mode == "menu") return Menu(argv[0]);
  std::cerr << "usage: framework_test_helper window TITLE [iconic] | menu\n";
  return 2;
}
