#include "Journey.h"

#include "Common/StringEncoding.h"
#include "launcher/Shell.h"
#include "launcher/WebWindow.h"
#include "launcher/ui/fake/FakeUi.h"

#include <string>

using namespace Zolva;
using Json = nlohmann::ordered_json;

namespace {

std::string U8(const WString& text) { return text.ToUtf8(); }

Json Texts(const std::vector<std::u16string>& list) {
  Json out = Json::array();
  for (const std::u16string& text : list) out.push_back(WideToUtf8String(text.c_str()));
  return out;
}

bool Visible(Ui::FakeUi& ui, Ui::WindowId window) { return window != Ui::kNoWindow && ui.IsVisible(window); }

// The stage the shell is in, in the words of the loop: the launcher frame until a game page
// is found, the game page until its params are complete, the loader once they are.
const char* StageName(Shell& shell, Ui::FakeUi& ui, bool loaderPoint) {
  const ShellState& state = shell.state;
  if (loaderPoint) return "loader";
  if (state.gamePage != nullptr || state.gameStage != 0 || Visible(ui, shell.mainWindow.window)) return "gamePage";
  if (state.launcherFrame != nullptr && Visible(ui, state.launcherFrame->window)) return "launcherFrame";
  return "start";
}

Json PageJson(WebWindow& page, Ui::FakeUi& ui) {
  Json out = {{"id", page.id},
              {"url", U8(page.CurrentUrl())},
              {"visible", Visible(ui, page.Window())},
              {"ready", page.IsReady()}};
  if (auto* view = dynamic_cast<Ui::FakeBrowserView*>(page.view)) {
    out["visited"] = Texts(view->visited);
    out["frames"] = Texts(view->frameVisits);
  }
  return out;
}

Json Snapshot(Shell& shell, Ui::FakeUi& ui, bool loaderPoint) {
  const ShellState& state = shell.state;
  Json pages = Json::array();
  for (const PageEntry& entry : shell.launcher.pageTable)
    if (entry.page) pages.push_back(PageJson(*entry.page, ui));
  // The IM and video windows are pages too, though the page table does not hold them.
  for (const auto& popUp : state.popUps)
    if (popUp) pages.push_back(PageJson(*popUp, ui));
  return {{"stage", StageName(shell, ui, loaderPoint)},
          {"gameStage", state.gameStage},
          {"gamePage", state.gamePage != nullptr ? PageJson(*state.gamePage, ui) : Json(nullptr)},
          {"pages", pages},
          {"launcherFrameVisible", state.launcherFrame != nullptr && Visible(ui, state.launcherFrame->window)},
          {"mainWindowVisible", Visible(ui, shell.mainWindow.window)},
          {"fakeTime", ui.clock}};
}

} // namespace

Json RunJourney(RunSession& session, bool& reached) {
  Shell& shell = *session.shell;
  Ui::FakeUi& ui = session.ui;
  ShellServices& services = shell.services;
  Json loader = {{"source", nullptr}, {"md5", nullptr}, {"appName", nullptr}, {"size", nullptr}};
  Json params = Json::array();
  Json serverData = nullptr;
  bool pluginSetup = false;
  Json snapshot;
  reached = false;

  // What leaves the machine in a real run is written down here instead.
  services.requestServerData = [&](const WString& pageUrl) { serverData = U8(pageUrl); };
  services.downloadPluginSetup = [&] { pluginSetup = true; };
  services.setLoaderSource = [&](const WString& url, const WString& md5) {
    loader["source"] = U8(url);
    loader["md5"] = U8(md5);
  };
  services.prepareLoaderData = [&](const WString& appName, int size, bool) {
    loader["appName"] = U8(appName);
    loader["size"] = size;
  };
  services.addLoaderParam = [&](const WString& name, const WString& value) {
    params.push_back({{"name", U8(name)}, {"value", U8(value)}});
  };
  services.prepareLoaderStage = [&] { loader["source"] = U8(WString(u"local:\\\\") + shell.launcher.loaderPath); };
  // The game window is where the loader would start: the journey ends there.
  shell.state.gameWindowCreated = [&](Ui::WindowId) {
    snapshot = Snapshot(shell, ui, true);
    reached = true;
    shell.state.quitState = 1;
    ui.PostQuit(0);
  };
  // A journey that waits for a page that never comes ends where it waited.
  const std::function<void()> giveUp = ui.onGiveUp;
  ui.onGiveUp = [&] {
    if (snapshot.is_null()) snapshot = Snapshot(shell, ui, false);
    if (giveUp) giveUp();
  };

  // Start-up step 17's first page; steps 11 to 16 (integrity, autostart, data folder, log sink,
  // self-update) concern the program, not its pages, and are left out.
  if (shell.launcher.mcType == 1 && shell.state.launcherFrame != nullptr)
    if (WebWindow* page = MainPage(shell)) page->Navigate(shell.launcher.firstPageUrl.CStr());
  RunStageLoop(shell);
  if (snapshot.is_null()) snapshot = Snapshot(shell, ui, false);
  // The recorders point into this call: none may outlive it.
  ui.onGiveUp = giveUp;
  shell.state.gameWindowCreated = nullptr;
  services.requestServerData = [](const WString&) {};
  services.downloadPluginSetup = [] {};
  services.setLoaderSource = [](const WString&, const WString&) {};
  services.prepareLoaderData = [](const WString&, int, bool) {};
  services.addLoaderParam = [](const WString&, const WString&) {};
  services.prepareLoaderStage = [] {};

  snapshot["reached"] = reached;
  loader["params"] = params;
  snapshot["loader"] = loader;
  snapshot["serverData"] = serverData;
  snapshot["pluginSetup"] = pluginSetup;
  return snapshot;
}
