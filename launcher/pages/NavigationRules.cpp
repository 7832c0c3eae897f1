/*
 * Steers the launcher's page flow by URL prefix lists and page callbacks. OnPageNavigated records
 * the current URL and moves gameStage to 1 on a game URL. PollGameParams then runs while idle,
 * waiting for the page to publish libmd5 and liburl; it hands the loader source and parameters to
 * the services and moves to stage 2, or refreshes after a timeout. SwitchLocation navigates,
 * optionally on a fresh page, and sets mcType from the frame URLs. RequestExit, ShowPrompt and
 * ConfirmPrompt share quitState and pendingPrompt, and PostQuit ends the running stage loop.
 */
#include "launcher/pages/NavigationRules.h"

#include "Common/Output.h"
#include "Platform/FileSystem.h"
#include "launcher/InstallLayout.h"
#include "launcher/ShellActions.h"
#include "launcher/pages/PageCommands.h"
#include "launcher/pages/PageTable.h"
#include "launcher/window/FrameWindow.h"
#include "launcher/window/TrayBossKey.h"

namespace Zolva {

namespace {

bool StartsWith(const WString& text, const WString& prefix) {
  const _dword n = prefix.Length();
  // An empty prefix never matches, so an empty entry in a list cannot match every URL.
  if (n == 0 || text.Length() < n) return false;
  for (_dword i = 0; i < n; i++)
    if (text[i] != prefix[i]) return false;
  return true;
}

// Compares the texts up to their terminating zero.
bool Equal(const WString& a, const WString& b) { return std::u16string(a.CStr()) == std::u16string(b.CStr()); }

bool Visible(Shell& shell, Ui::WindowId window) {
  return window != Ui::kNoWindow && shell.ui.WindowExists(window) && shell.ui.IsVisible(window);
}

int DecimalNumber(const WString& text) {
  int value = 0;
  // Stops at the first non-digit, and the cap keeps the value below int overflow. Example:
  // "123abc" gives 123, and "" gives 0.
  for (_dword i = 0; i < text.Length() && text[i] >= u'0' && text[i] <= u'9' && value < 100000000; i++)
    value = value * 10 + (text[i] - u'0');
  return value;
}

} // namespace

bool UrlMatches(const Array<WString>& prefixes, const WString& url) {
  for (_dword i = 0; i < prefixes.Number(); i++)
    if (StartsWith(url, prefixes[i])) return true;
  return false;
}

void GivePageCallbacks(Shell& shell, WebWindow& page) {
  page.onBeforeNavigate = [&shell](WebWindow& p) { HideOnLoad(shell, p); };
  page.onNavigateComplete = [&shell](WebWindow& p) { OnPageNavigated(shell, p); };
  // Document completion hides the logo.
  page.onDocumentComplete = [&shell](WebWindow&) { shell.mainWindow.logoVisible = false; };
}

void HideOnLoad(Shell& shell, WebWindow& page) {
  // The game page is never hidden by this callback.
  if (&page == shell.state.gamePage) return;
  OutputTrace(u"[MC] Onload called");
  page.HidePage();
}

void OnPageNavigated(Shell& shell, WebWindow& page) {
  ShellState& state = shell.state;
  LauncherState& launcher = shell.launcher;
  FrameWindow* frame = state.launcherFrame;
  // Keeps the companion window placed whenever the launcher frame is visible and has one.
  if (frame != nullptr && Visible(shell, frame->window) && frame->companion != Ui::kNoWindow) frame->PlaceCompanion();
  const WString url = page.CurrentUrl();
  if (url.IsEmpty()) return;
  const bool isGame = UrlMatches(launcher.quietUrls, url);
  // Until a game page has been found, each non-game page is shown with ShowPage(false).
  if (!isGame && !state.gameFound) page.ShowPage(false);
  // Frames of the same document raise the event again.
  if (Equal(url, state.currentUrl)) return;
  // Stage 2 means the parameters have already been read, so a repeated game URL does not step back
  // to 1.
  if (isGame && state.gameStage != 2) {
    OutputTrace(u"[MC] Found game url, %ls", url.CStr());
    state.gameStage = 1;
  }
  state.currentUrl = url;
  // In frame mode with the main window hidden, frame URLs end nothing. The first game URL records
  // this page as the game page, and PostQuit ends the stage loop.
  if (launcher.mcType == 1 && !Visible(shell, shell.mainWindow.window)) {
    if (UrlMatches(launcher.frameUrls, url)) return;
    if (isGame && !state.gameFound) {
      state.gamePage = &page;
      state.gameFound = true;
      shell.ui.PostQuit(0);
    }
  }
}

bool PollGameParams(Shell& shell) {
  ShellState& state = shell.state;
  LauncherState& launcher = shell.launcher;
  WebWindow* page = FindMainPage(launcher);
  // Works only in stage 1 with a main page; returning true keeps the idle polling running.
  if (state.gameStage != 1 || page == nullptr) return true;
  const auto pairs = page->ReadElementPairs();
  // Fewer than two pairs means the page has not yet published its parameters, so control falls
  // through to the timeout check.
  if (pairs.size() >= 2) {
    WString md5, url;
    int size = 0;
    for (const auto& [name, value] : pairs) {
      if (Equal(name, u"libmd5"))
        md5 = value;
      else if (Equal(name, u"liburl"))
        url = value;
      else if (Equal(name, u"size"))
        size = DecimalNumber(value);
    }
    // md5 and url are both required; a size of 0 falls back to appSize.
    if (md5.IsEmpty() || url.IsEmpty()) return true;
    state.gameStage = 2;
    state.paramWaitStart = 0;
    // With an info server configured, server data is requested for the page; otherwise the plug-in
    // setup is downloaded.
    if (!launcher.infoServer.url.IsEmpty())
      shell.services.requestServerData(page->CurrentUrl());
    else
      shell.services.downloadPluginSetup();
    shell.services.resetLoaderResources();
    // An existing local loader file takes precedence over the remote URL; it gets the "local:\\"
    // prefix that LoaderSource recognises, and no md5.
    if (!FileExists(launcher.loaderPath.CStr())) {
      OutputTrace(u"[MC] Use remote loader: %ls, %ls", url.CStr(), md5.CStr());
      shell.services.setLoaderSource(url, md5);
    } else {
      OutputTrace(u"[MC] Use local loader: %ls", launcher.loaderPath.CStr());
      shell.services.setLoaderSource(WString(u"local:\\\\") + launcher.loaderPath, WString());
    }
    shell.services.prepareLoaderData(launcher.appName, size != 0 ? size : launcher.appSize, launcher.useCurrentPath);
    // Only names beginning with "param" are forwarded, in page order.
    for (const auto& [name, value] : pairs)
      if (StartsWith(name, WString(u"param"))) shell.services.addLoaderParam(name, value);
    state.gamePage = page;
    shell.ui.PostQuit(0);
    return true;
  }
  const _dword now = shell.ui.Tick();
  // Zero means "not waiting", so a tick of 0 is stored as 1.
  if (state.paramWaitStart == 0) state.paramWaitStart = now != 0 ? now : 1;
  // Unsigned subtraction survives a tick wrap. Example: a start of 0xFFFFFF00 and now of 0x100
  // give 0x200 elapsed.
  if (now - state.paramWaitStart > _dword(launcher.appTimeout)) {
    state.paramWaitStart = 0;
    const WString url = page->CurrentUrl();
    OutputTrace(u"[MC] Timeout of getting game param, refresh %ls", url.CStr());
    // On a frame URL the stage goes back to 0 instead of reloading the page.
    if (UrlMatches(launcher.frameUrls, url))
      state.gameStage = 0;
    else
      page->Refresh();
  }
  return true;
}

void SwitchLocation(Shell& shell, const WString& url, bool restart) {
  OutputTrace(u"[MC] Switch location to: %ls, restart %d", url.CStr(), int(restart));
  ShellState& state = shell.state;
  LauncherState& launcher = shell.launcher;
  // Clearing the wait start makes the next poll start a new timeout.
  state.paramWaitStart = 0;
  WebWindow* page = FindMainPage(launcher);
  if (page == nullptr) return;
  // The new page takes the old page's parent and position. The old page is released first and
  // gamePage cleared, so nothing points at it.
  if (restart) {
    Ui::IUiPort& ui = shell.ui;
    const Ui::WindowId window = page->Window();
    const Ui::WindowId parent = ui.GetParent(window);
    const Ui::Rect place = ui.GetWindowRect(window);
    launcher.TakePage(-1).reset();
    state.gamePage = nullptr;
    auto fresh = std::make_unique<WebWindow>(ui, -1);
    // If creation fails, the function returns before navigating.
    if (!fresh->Create(kPageChild, parent, place)) return;
    GivePageCallbacks(shell, *fresh);
    for (Ui::PageOption option : {Ui::PageOption::ScrollBars, Ui::PageOption::Accelerators,
                                  Ui::PageOption::ScriptErrors, Ui::PageOption::ContextMenu})
      fresh->view->SetOption(option, false);
    page = fresh.get();
    SetMainPage(launcher, std::move(fresh));
  }
  page->Navigate(url.CStr());
  // A frame URL selects mcType 1 and restarts at stage 0 with the refresh counter cleared; any
  // other URL selects mcType 0.
  if (UrlMatches(launcher.frameUrls, url)) {
    launcher.mcType = 1;
    OutputTrace(u"[MC] Switching to frame url %ls", url.CStr());
    state.gameStage = 0;
    state.refreshCount = 0;
  } else {
    launcher.mcType = 0;
  }
}

bool RequestExit(Shell& shell, Ui::WindowId owner, const WString& exitUrl) {
  ShellState& state = shell.state;
  LauncherState& launcher = shell.launcher;
  // quitState 1 or 2 means a quit is already under way, so the answer is yes. quitState 3 means
  // the question is open, so a second close raises no second box.
  if (state.quitState == 1 || state.quitState == 2) return true;
  if (state.quitState == 3) return false;
  // With an exit URL, the location switches and true lets the caller end the loop.
  if (!exitUrl.IsEmpty()) {
    SwitchLocation(shell, exitUrl, false);
    return true;
  }
  // Without a prompt frame, a system yes/no box asks the question, owned by the companion window
  // when the launcher frame is the owner.
  if (launcher.Frame(kPromptFrame) == nullptr) {
    FrameWindow* frame = state.launcherFrame;
    if (frame != nullptr && owner == frame->window && frame->companion != Ui::kNoWindow) owner = frame->companion;
    state.quitState = 3;
    const Ui::MessageAnswer answer = shell.ui.MessageBox(owner, launcher.exitText.CStr(), launcher.title.CStr(),
                                                         Ui::MessageButtons::YesNo, Ui::MessageIcon::Question);
    if (answer == Ui::MessageAnswer::No) {
      state.quitState = 0;
      return false;
    }
    state.quitState = 1;
    return true;
  }
  // With a prompt frame, the answer arrives later through ConfirmPrompt, so quitting is refused
  // for now.
  ShowPrompt(shell, kPromptExit, launcher.exitText);
  return false;
}

void ShowPrompt(Shell& shell, int kind, const WString& text) {
  ShowFrame(shell, kPromptFrame, 0, 0, true, u"", text.CStr(), kind);
}

void ConfirmPrompt(Shell& shell, int frameIndex) {
  LauncherState& launcher = shell.launcher;
  // The pending kind is cleared before acting, so a second confirm of the same prompt does
  // nothing.
  if (FrameWindow* frame = launcher.Frame(_dword(frameIndex))) shell.ui.Show(frame->window, Ui::ShowMode::Hide);
  const int pending = launcher.pendingPrompt;
  launcher.pendingPrompt = 0;
  switch (pending) {
    case kPromptExit:
      RequestQuit(shell, 1);
      break;
    case kPromptCleanCache:
      CleanCache(shell);
      break;
    case kPromptRefresh:
      RefreshCommand(shell);
      break;
    default:
      break;
  }
}

} // namespace Zolva
