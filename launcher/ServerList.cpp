/*
 * Fetches the information server's reply for the game page and shows it in the title-bar menus and
 * the server list frame. requestServerData starts the transfer with the page's cookies;
 * serverDataStep then polls it and, once finished, parses either a login reply or a server list,
 * updates the menus and starts the plug-in setup. InstallServerList makes one shared ServerList
 * captured by every service it installs, so the data and the transfer live as long as those
 * services.
 */
#include "launcher/ServerList.h"

#include "Common/Output.h"
#include "Common/StringFormatter.h"
#include "launcher/Shell.h"
#include "launcher/downloads/DownloadSlots.h"
#include "launcher/pages/PageCommands.h"
#include "launcher/servers/ServerRequest.h"

#include <algorithm>
#include <memory>

namespace Zolva {

namespace {

// Asks the UI to repaint the main window so the title bar shows changed item texts.
void RepaintTitleBar(Shell& shell) { shell.ui.Invalidate(shell.mainWindow.window, {}); }

// The IM menu carries the URL its click opens; the menu itself stays hidden.
void SetIMMenuUrl(Shell& shell, const WString& url) {
  if (CustomItem* item = shell.mainWindow.FindItem(kCmdIM)) item->url = url;
  shell.mainWindow.SetItemVisible(kCmdIM, false);
}

// A reply's IM URL replaces the window of an earlier one.
void OpenFreshIMWindow(Shell& shell, const WString& url) {
  ShellState& state = shell.state;
  if (state.imWindow != nullptr) {
    // Erasing the owning pointer from popUps destroys the earlier IM window; the raw pointer is
    // cleared after, so the toggle that follows starts with no IM window.
    std::erase_if(state.popUps, [&state](const auto& page) { return page.get() == state.imWindow; });
    state.imWindow = nullptr;
  }
  ToggleIMWindow(shell, url);
}

void ShowItem(Shell& shell, int id, const WString* text) {
  // A null text keeps the item's current label; the item is shown even when no custom item is
  // found.
  if (CustomItem* item = shell.mainWindow.FindItem(id); item != nullptr && text != nullptr) item->text = *text;
  shell.mainWindow.SetItemVisible(id, true);
}

void FillServerCombo(Shell& shell, const ServerData& data) {
  FrameWindow* frame = shell.launcher.Frame(kServerListFrame);
  if (frame == nullptr) return;
  frame->SetLabelText(0, data.currentServerName.CStr());
  // Only combo boxes with id 0 hold the server names; each is cleared and refilled.
  for (const FrameControl& box : frame->comboBoxes) {
    if (box.id != 0) continue;
    shell.ui.ComboClear(box.control);
    int selection = -1;
    for (std::size_t i = 0; i < data.serverNames.size(); i++) {
      shell.ui.ComboAdd(box.control, data.serverNames[i].CStr());
      // The first name equal to the current server is selected, else index 0: names {A, B, C} with
      // current D select 0. An empty list selects nothing.
      if (selection < 0 && data.serverNames[i] == data.currentServerName) selection = int(i);
    }
    if (selection < 0) selection = 0;
    if (!data.serverNames.empty()) shell.ui.ComboSelect(box.control, selection);
  }
}

} // namespace

void requestServerData(Shell& shell, ServerList& list, const WString& pageUrl) {
  const InfoServerSettings& info = shell.launcher.infoServer;
  // With no info server URL, no request is made, the running transfer keeps going and the plug-in
  // setup is not started here.
  if (info.url.IsEmpty()) return;
  // The earlier transfer is stopped and its reply cleared first, so the reply handled later
  // belongs to this request.
  list.download.Stop();
  list.download.Reply().Reset();
  // The cookies authenticate the player: they go into the request's header and nowhere else.
  const WString cookie = shell.ui.CookiesFor(StringFormatter::Format(u"http://%ls", UrlHost(info.url).CStr()).CStr());
  if (!cookie.IsEmpty()) OutputTrace(u"[MC] Got cookie of %ls", info.url.CStr());
  const ServerRequest request = BuildServerRequest(info, pageUrl);
  if (request.refused) {
    // No reply will come to start the plug-in setup after it, so it starts now.
    shell.services.downloadPluginSetup();
    return;
  }
  OutputTrace(u"[MC] Start download server info from %ls", request.url.CStr());
  list.download.Start(request.url, cookie);
}

bool serverDataStep(Shell& shell, ServerList& list) {
  // The shell's background slot (the plug-in setup download) moves on the same idle pass.
  if (shell.downloads) shell.downloads->backgroundStep();
  // The background step runs on every pass, even while the server transfer is still busy.
  if (!list.download.Finished()) return false;
  OutputTrace(u"[MC] Server data done");
  const InfoServerSettings& info = shell.launcher.infoServer;
  ServerData& data = list.data;
  // A sign template with no user-name key makes this a login reply: only its IM URL is used here
  // and the server menus are not refilled.
  if (!info.signTemplate.IsEmpty() && info.userNameKey.IsEmpty()) {
    parseLoginReply(data, info, list.download.Reply());
    if (!data.imUrl.IsEmpty()) {
      SetIMMenuUrl(shell, data.imUrl);
      OpenFreshIMWindow(shell, data.imUrl);
    }
    RepaintTitleBar(shell);
  } else {
    parseServerData(data, info, list.download.Reply(), shell.state.currentUrl);
    // Menus are filled only when the status matches; otherwise a non-empty server list still shows
    // the user and drop-down items, with their old texts.
    if (data.status == info.expectedStatus) {
      refreshServerMenus(shell, list);
      RepaintTitleBar(shell);
    } else if (!data.serverNames.empty()) {
      shell.mainWindow.SetItemVisible(kCmdUser, true);
      shell.mainWindow.SetItemVisible(kCmdDropDown, true);
    }
  }
  // Every handled reply, of either kind, starts the plug-in setup download.
  shell.services.downloadPluginSetup();
  return true;
}

void refreshServerMenus(Shell& shell, ServerList& list) {
  const ServerData& data = list.data;
  // The IM window opens here only for a reply whose login flag is "1" and that carries an IM URL.
  if (data.loginFlag == u"1" && !data.imUrl.IsEmpty()) {
    SetIMMenuUrl(shell, data.imUrl);
    OpenFreshIMWindow(shell, data.imUrl);
  }
  ShowItem(shell, kCmdUser, &data.userName);
  ShowItem(shell, kCmdDropDown, nullptr);
  if (!data.currentServerName.IsEmpty()) ShowItem(shell, kCmdServerName, &data.currentServerName);
  FillServerCombo(shell, data);
}

void InstallServerList(Shell& shell) {
  auto list = std::make_shared<ServerList>();
  ShellServices& services = shell.services;
  services.requestServerData = [&shell, list](const WString& pageUrl) { requestServerData(shell, *list, pageUrl); };
  services.serverDataStep = [&shell, list] { return serverDataStep(shell, *list); };
  services.serverAt = [list](int index, WString& name, WString& url) {
    // Only serverNames is bounds-checked; serverUrls is read at the same index.
    if (index < 0 || std::size_t(index) >= list->data.serverNames.size()) return false;
    name = list->data.serverNames[std::size_t(index)];
    url = list->data.serverUrls[std::size_t(index)];
    return true;
  };
  services.currentServerName = [list] { return list->data.currentServerName; };
  services.setCurrentServerName = [list](const WString& name) { list->data.currentServerName = name; };
  services.logoffUrl = [list] { return list->data.logoffUrl; };
  // The stage loop ends every pass by stopping the background transfers; this is one of them.
  services.stopBackgroundDownload = [list, previous = services.stopBackgroundDownload] {
    previous();
    list->download.Stop();
  };
}

} // namespace Zolva
