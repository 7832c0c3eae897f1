/*
 * Routes the main window's messages, events and commands, plus the frame windows' messages, closes
 * and buttons, into shell actions. InstallPageHooks stores lambdas that capture the shell by
 * reference in the services, the main window and the shell state; the shell must therefore outlive
 * them. Messages the shell does not handle go to the game through passToGame. Pop-up web windows
 * are owned by state.popUps, while imWindow and videoWindow are non-owning pointers into that
 * list. Most actions end with PostQuit so that the stage loop runs again with the new location.
 */
#include "launcher/pages/PageCommands.h"

#include "Common/Output.h"
#include "Platform/Process.h"
#include "Platform/Signature.h"
#include "launcher/InstallLayout.h"
#include "launcher/ShellActions.h"
#include "launcher/pages/NavigationRules.h"
#include "launcher/pages/PageTable.h"
#include "launcher/window/FrameWindow.h"
#include "launcher/window/TitleBar.h"
#include "launcher/window/TrayBossKey.h"

namespace Zolva {

namespace {

bool Visible(Shell& shell, Ui::WindowId window) {
  return window != Ui::kNoWindow && shell.ui.WindowExists(window) && shell.ui.IsVisible(window);
}

bool Equal(const WString& a, const WString& b) { return std::u16string(a.CStr()) == std::u16string(b.CStr()); }

void HideFrames(Shell& shell, int first, int last) {
  // Both ends of the range are included, and missing frames are skipped.
  for (int i = first; i <= last; i++)
    if (FrameWindow* frame = shell.launcher.Frame(_dword(i))) shell.ui.Show(frame->window, Ui::ShowMode::Hide);
}

void FocusGame(Shell& shell) {
  // Does nothing when there is no game window.
  if (shell.state.gameWindow != Ui::kNoWindow) shell.ui.Focus(shell.state.gameWindow);
}

void LogOffTo(Shell& shell, const WString& target) {
  OutputTrace(u"[MC] Logoff to %ls", target.CStr());
  SwitchLocation(shell, target, false);
  // Navigates in place, then ends the current message loop so that the stage loop picks up the new
  // location.
  shell.ui.PostQuit(0);
}

bool VideoExists(Shell& shell) {
  WebWindow* video = shell.state.videoWindow;
  return video != nullptr && shell.ui.WindowExists(video->Window());
}

// Erasing the owning pointer destroys the window; the caller must clear any raw pointer to it, as
// BossToggle does.
void DestroyPopUp(Shell& shell, WebWindow* window) {
  auto& popUps = shell.state.popUps;
  for (auto it = popUps.begin(); it != popUps.end(); ++it)
    if (it->get() == window) {
      popUps.erase(it);
      return;
    }
}

// A zero colour or an empty font keeps the page's own default. The images are always reloaded, and
// the close rectangle is computed only once the window exists, because it needs the width.
void ApplyIMChrome(Shell& shell, WebWindow& page, bool withSuffix) {
  const IMSettings& im = shell.launcher.im;
  if (im.frameColour != 0) page.frameColor = im.frameColour;
  if (im.captionColour != 0) page.titleColor = im.captionColour;
  if (!im.font.IsEmpty()) page.fontName = im.font;
  if (withSuffix) page.titleSuffix = im.captionSuffix;
  page.titleImage = LoadSkinImage(im.titleImage.CStr());
  page.closeImage = LoadSkinImage(im.closeNormal.CStr());
  page.closeHoverImage = LoadSkinImage(im.closeHover.CStr());
  page.closeTop = int(im.closeY);
  page.closeRight = int(im.closeX);
  if (page.Window() != Ui::kNoWindow)
    page.closeRect = page.CloseButtonRect(shell.ui.GetWindowRect(page.Window()).Width());
  for (Ui::PageOption option : {Ui::PageOption::ScriptErrors, Ui::PageOption::ScrollBars, Ui::PageOption::ContextMenu})
    page.view->SetOption(option, false);
}

} // namespace

void InstallPageHooks(Shell& shell) {
  shell.services.pageCreated = [&shell](WebWindow& page) { GivePageCallbacks(shell, page); };
  shell.services.paramPoll = [&shell](_dword) { return PollGameParams(shell); };
  shell.services.askCleanCache = [&shell] { MainWindowCommand(shell, kCmdCleanCache, WString()); };
  MainWindow& main = shell.mainWindow;
  main.messageHook = [&shell](const Ui::Message& message) { return MainWindowMessage(shell, message); };
  main.eventHook = [&shell](const Ui::Event& event) { return MainWindowEvent(shell, event); };
  main.commandHandler = [&shell](int command, const WString&, const WString& url) {
    MainWindowCommand(shell, command, url);
  };
  shell.state.frameMessageHook = [&shell](FrameWindow& frame, const Ui::Message& message) {
    return FrameWindowMessage(shell, frame, message);
  };
  shell.state.frameCommandHook = [&shell](FrameWindow& frame, int kind) { FrameWindowCommand(shell, frame, kind); };
  shell.state.frameEventHook = [&shell](FrameWindow& frame, const Ui::Event& event) {
    // Only Close events are handled here; every other event kind returns false.
    return event.kind == Ui::EventKind::Close && FrameWindowClose(shell, frame);
  };
}

bool MainWindowMessage(Shell& shell, const Ui::Message& received) {
  ShellState& state = shell.state;
  LauncherState& launcher = shell.launcher;
  // Pointer messages that DropPointerMessage accepts count as handled.
  if (DropPointerMessage(received)) return true;
  const _dword message = received.message;
  const std::uintptr_t wparam = received.wparam;
  const std::intptr_t lparam = received.lparam;
  switch (message) {
    // wparam points at the record. Records with a zero a or b are ignored, and null texts are
    // passed as empty.
    case kMsgPlatformBridge: {
      // The bridge's event record: two numbers, then two optional texts.
      struct Record {
        int a, b;
        const char16_t* s1;
        const char16_t* s2;
      };
      const auto* record = reinterpret_cast<const Record*>(wparam);
      if (record != nullptr && record->a != 0 && record->b != 0)
        shell.services.platformEvent(record->a, record->b, WString(record->s1 != nullptr ? record->s1 : u""),
                                     WString(record->s2 != nullptr ? record->s2 : u""));
      return true;
    }
    // wparam holds the command name and lparam the argument Variable; the result is not sent back.
    case kWmInvoke: {
      const auto* name = reinterpret_cast<const char16_t*>(wparam);
      const WString command(name != nullptr ? name : u"");
      OutputTrace(u"[MC] _WM_INVOKE called, %ls", command.CStr());
      std::intptr_t result = 0;
      InvokeCommand(shell, command, reinterpret_cast<const Variable*>(lparam), result);
      return true;
    }
    case kWmTrayNotify:
      // Returning false leaves the message to default handling.
      return false; // tray actions arrive as Tray events
    case kMsgNewMsg:
      OutputTrace(u"[MC] Got new message");
      StartBlinking(shell.mainWindow, kCmdIM, nullptr);
      return true;
    case kMsgGsName: {
      const auto* name = reinterpret_cast<const char16_t*>(wparam);
      OutputTrace(u"[MC] Got gs name: %ls", name != nullptr ? name : u"");
      // The IM item shows the received name and is made visible, and the window repaints.
      if (CustomItem* item = shell.mainWindow.FindItem(kCmdIM)) item->text = name != nullptr ? name : u"";
      shell.mainWindow.SetItemVisible(kCmdIM, true);
      shell.ui.Invalidate(shell.mainWindow.window, {});
      return true;
    }
    case kMsgClearBlur:
      OutputTrace(u"[MC] Clear blur state");
      // A blinkItemId of 0 stops the blinking that kMsgNewMsg started.
      shell.mainWindow.blinkItemId = 0;
      return true;
    case kMsgLogOff: {
      const WString target = shell.services.logoffUrl();
      // An empty logoff URL leaves everything as it is.
      if (!target.IsEmpty()) LogOffTo(shell, target);
      return true;
    }
    case kMsgChangeServer:
      ChangeServer(shell, int(wparam), int(lparam));
      return true;
    case kMsgSetBoss:
      SetBossKey(shell, int(wparam), int(lparam));
      return true;
    case kMsgConfirm:
      ConfirmPrompt(shell, int(wparam));
      return true;
    case kMsgCloseFrame:
      // wparam is range-checked before the frame lookup.
      if (wparam < _dword(kFrameCount))
        if (FrameWindow* frame = launcher.Frame(_dword(wparam))) shell.ui.Show(frame->window, Ui::ShowMode::Hide);
      return true;
    case kMsgNotifyClose:
      OutputTrace(u"[MC] Notify to be closed");
      RequestQuit(shell, 1);
      return true;
    default:
      (void)state;
      // Any other message goes to the game, whose answer says whether it was handled.
      return shell.services.passToGame(message, wparam, lparam);
  }
}

bool MainWindowEvent(Shell& shell, const Ui::Event& event) {
  ShellState& state = shell.state;
  Ui::IUiPort& ui = shell.ui;
  switch (event.kind) {
    case Ui::EventKind::Close:
      // If RequestExit refuses, the event is consumed and the window stays open; otherwise the
      // game gets a close message first and then the loop ends.
      if (!RequestExit(shell, shell.mainWindow.window, shell.launcher.exitUrl)) return true;
      shell.services.passToGame(kWmClose, 0, 0);
      ui.PostQuit(0);
      return true;
    case Ui::EventKind::Tray:
      // Only a left-button press on this tray icon toggles; other tray actions fall through.
      if (event.id == int(kTrayIconId) && event.trayAction == Ui::PointerAction::Press &&
          event.trayButton == Ui::kButtonLeft) {
        BossToggle(shell, false);
        return true;
      }
      return false;
    case Ui::EventKind::HotKey:
      // The hot key toggles with trayChange true, so hiding removes the tray icon and showing adds
      // it back.
      BossToggle(shell, true);
      return true;
    case Ui::EventKind::Activate:
      if (VideoExists(shell)) state.videoWindow->OwnerActivated(event.active);
      return false;
    case Ui::EventKind::Move:
      if (VideoExists(shell)) state.videoWindow->FollowOwner();
      return false;
    case Ui::EventKind::Size:
      // inResize drops Size events raised while the pages are being resized.
      if (!state.inResize) {
        state.inResize = true;
        const Ui::Rect client = ui.GetClientRect(shell.mainWindow.window);
        ResizeAllPages(ui, shell.launcher, client.Width(), client.Height());
        // The game window fills the client area from the origin.
        if (state.gameWindow != Ui::kNoWindow) ui.Move(state.gameWindow, {0, 0, client.Width(), client.Height()});
        state.inResize = false;
        return true;
      }
      return false;
    case Ui::EventKind::Pointer: {
      const Ui::PointerEvent& p = event.pointer;
      // A left press closes the server-list through prompt frames and focuses the game. A right
      // press only focuses the game, and releasing any button gives focus back to the main window.
      if (p.action == Ui::PointerAction::Press && p.button == Ui::kButtonLeft) {
        HideFrames(shell, kServerListFrame, kPromptFrame);
        FocusGame(shell);
      } else if (p.action == Ui::PointerAction::Press && p.button == Ui::kButtonRight) {
        FocusGame(shell);
      } else if (p.action == Ui::PointerAction::Release && p.button != 0) {
        ui.Focus(shell.mainWindow.window);
      }
      return false;
    }
    default:
      return false;
  }
}

void InvokeCommand(Shell& shell, const WString& command, const Variable* arguments, std::intptr_t& result) {
  LauncherState& launcher = shell.launcher;
  const _dword count = arguments != nullptr ? arguments->GetChildCount() : 0;
  // The kick function is compared only when one is configured, because Equal on two empty texts is
  // true.
  if (!launcher.kickFunction.IsEmpty() && Equal(command, launcher.kickFunction)) {
    // exitUrl takes precedence over the logoff URL.
    const WString target = !launcher.exitUrl.IsEmpty() ? launcher.exitUrl : shell.services.logoffUrl();
    if (!target.IsEmpty()) LogOffTo(shell, target);
  } else if (Equal(command, u"refresh")) {
    // "refresh" with no arguments does nothing.
    if (arguments != nullptr && count > 0) {
      SwitchLocation(shell, WString(arguments->GetChild(0).GetString()), false);
      shell.ui.PostQuit(0);
    }
  } else if (Equal(command, u"logindone")) {
    shell.state.loginDone = true;
  } else if (Equal(command, u"openvideo")) {
    // Argument 0 is not read. Arguments 1 to 4 are x, y, width and height, argument 5 is the
    // caption, and argument 6 the URL. Example: 10, 20, 300, 200 give the rectangle {10, 20, 310,
    // 220}. With exactly six arguments the URL is empty, so the result is 0.
    if (count > 5) {
      const int x = arguments->GetChild(1).AsInt(), y = arguments->GetChild(2).AsInt();
      const int w = arguments->GetChild(3).AsInt(), h = arguments->GetChild(4).AsInt();
      result = OpenVideoWindow(shell, {x, y, x + w, y + h}, WString(arguments->GetChild(5).GetString()),
                               count > 6 ? WString(arguments->GetChild(6).GetString()) : WString())
                   ? 1
                   : 0;
    } else {
      OutputTrace(u"[MC] Open video param count error %d", int(count));
    }
  } else {
    // Unknown commands go to the game in the same wparam/lparam layout that kWmInvoke arrived in.
    shell.services.passToGame(kWmInvoke, std::uintptr_t(command.CStr()), std::intptr_t(arguments));
  }
}

void BossToggle(Shell& shell, bool trayChange) {
  ShellState& state = shell.state;
  Ui::IUiPort& ui = shell.ui;
  const Ui::WindowId main = shell.mainWindow.window;
  // Does nothing while the launcher frame is visible.
  if (state.launcherFrame != nullptr && Visible(shell, state.launcherFrame->window)) return;
  if (main == Ui::kNoWindow) return;
  if (ui.IsVisible(main)) {
    if (trayChange) RemoveTrayIcon(ui, main);
    ui.Show(main, Ui::ShowMode::Hide);
    if (WebWindow* im = state.imWindow) {
      // wasVisible is recorded so that showing reopens only the IM window that was open; the video
      // window is destroyed rather than hidden.
      im->wasVisible = ui.IsVisible(im->Window());
      im->HidePage();
    }
    if (state.videoWindow != nullptr) {
      DestroyPopUp(shell, state.videoWindow);
      state.videoWindow = nullptr;
    }
    // Frames 1 to 6 are hidden with the main window.
    HideFrames(shell, 1, 6);
    return;
  }
  if (trayChange) AddTrayIcon(ui, main, shell.launcher.title);
  ui.Show(main, Ui::ShowMode::Show);
  ui.Update(main);
  // A window that was minimized when hidden is restored after it is shown.
  if (ui.IsMinimized(main)) ui.Show(main, Ui::ShowMode::Restore);
  for (WebWindow* popUp : {state.imWindow, state.videoWindow})
    if (popUp != nullptr && popUp->wasVisible) popUp->ShowPage(true);
}

void ChangeServer(Shell& shell, int frameIndex, int controlId) {
  LauncherState& launcher = shell.launcher;
  FrameWindow* frame = launcher.Frame(_dword(frameIndex));
  if (frame == nullptr) return;
  int selection = -1;
  for (const FrameControl& box : frame->comboBoxes)
    if (box.id == controlId) selection = shell.ui.ComboSelection(box.control);
  WString name, url;
  if (selection < 0 || !shell.services.serverAt(selection, name, url)) return;
  OutputTrace(u"[MC] Change server to %ls", name.CStr());
  // Choosing the current server asks first. With a prompt frame, the refresh waits for
  // ConfirmPrompt; otherwise a yes/no box decides.
  if (Equal(name, shell.services.currentServerName())) {
    if (launcher.Frame(kPromptFrame) != nullptr) {
      ShowPrompt(shell, kPromptRefresh, launcher.sameServerText);
      return;
    }
    if (!AskYesNo(shell.ui, frame->window, launcher.sameServerText, launcher.title)) return;
  }
  // The switch uses a fresh page, label 0 shows the new name, and PostQuit reruns the stage loop.
  SwitchLocation(shell, url, true);
  shell.services.setCurrentServerName(name);
  frame->SetLabelText(0, name.CStr());
  shell.ui.PostQuit(0);
}

void SetBossKey(Shell& shell, int frameIndex, int controlId) {
  LauncherState& launcher = shell.launcher;
  // Out-of-range indexes are ignored before the frame lookup.
  if (frameIndex < 0 || frameIndex >= kFrameCount) return;
  FrameWindow* frame = launcher.Frame(_dword(frameIndex));
  if (frame == nullptr) return;
  const BossKeyDecision decision = DecideBossKey(frame->GetHotkey(controlId), frame->GetCheck(controlId));
  // A key judged too simple only shows the boss-key text; the old key and setting stay.
  if (decision.tooSimple) {
    if (launcher.Frame(kPromptFrame) != nullptr)
      ShowPrompt(shell, kPromptInformation, launcher.bossKeyText);
    else
      ShowOkCancel(shell.ui, frame->window, launcher.bossKeyText, launcher.title);
    return;
  }
  launcher.bossKey = decision.bossKey;
  launcher.bossKeyEnabled = decision.enabled;
  const Ui::WindowId main = shell.mainWindow.window;
  // The hot key is registered or removed to match the decision, saved, and then the frame is
  // hidden.
  if (decision.enabled)
    RegisterBossKey(shell.ui, main, decision.bossKey);
  else
    shell.ui.UnregisterHotKey(main, kBossHotkeyId);
  SaveBossKeySettings(shell);
  shell.ui.Show(frame->window, Ui::ShowMode::Hide);
}

void RefreshCommand(Shell& shell) {
  ShellState& state = shell.state;
  Ui::IUiPort& ui = shell.ui;
  // refreshCount allows one refresh of a running game; it goes back to 0 only when SwitchLocation
  // reaches a frame URL.
  if (Visible(shell, state.gameWindow) && shell.services.loaderLoaded()) {
    if (state.refreshCount != 0) return;
    state.refreshCount++;
    // In mcType 2 the loader host is rebuilt in place, and the loader is loaded again only if the
    // game window is prepared.
    if (shell.launcher.mcType == 2) {
      OutputTrace(u"[MC] Refresh, re-initializing");
      shell.services.resetLoaderHost();
      RunLoaderStage(shell);
      if (shell.services.prepareGameWindow(state.gameWindow)) shell.services.loadLoader();
    } else if (state.loginDone) {
      OutputTrace(u"[MC] Send msg to game, %d, %d, %d", int(kMsgGameRefresh), 1, 0);
      shell.services.passToGame(kMsgGameRefresh, 1, 0);
    } else {
      WebWindow* page = FindMainPage(shell.launcher);
      const WString url = page != nullptr ? page->CurrentUrl() : WString();
      OutputTrace(u"[MC] Refresh %ls", url.CStr());
      SwitchLocation(shell, url, true);
      ui.PostQuit(0);
    }
    return;
  }
  // Without a running game, the first visible page in AllPages order is refreshed.
  for (WebWindow* page : AllPages(shell.launcher))
    if (page != nullptr && ui.IsVisible(page->Window())) {
      page->Refresh();
      return;
    }
}

void ToggleIMWindow(Shell& shell, const WString& url) {
  ShellState& state = shell.state;
  LauncherState& launcher = shell.launcher;
  Ui::IUiPort& ui = shell.ui;
  const Ui::WindowId main = shell.mainWindow.window;
  const IMSettings& im = launcher.im;
  int x = int(im.x), y = int(im.y);
  const int w = int(im.w), h = int(im.h);
  // An x and y of 0 mean no set position. The window then goes under the IM item, kept at least 6
  // px inside the main window's right edge, or, without the item, 30 px from the screen's right at
  // y 60. Example: item.left 900, main right 1000 and a width of 200 give x = min(900, 794) = 794.
  if (x == 0 && y == 0) {
    const Ui::Rect mainRect = ui.GetWindowRect(main);
    Ui::Rect item;
    if (ItemScreenRect(shell.mainWindow, kCmdIM, mainRect.left, mainRect.top, item)) {
      x = std::min(item.left, mainRect.right - 6 - w);
      y = item.bottom;
    } else {
      x = ui.ScreenSize().width - 30 - w;
      y = 60;
    }
  }
  // An existing window toggles. If it is shown and not minimized it is hidden; otherwise blinking
  // stops and it is moved, shown, restored and focused.
  if (WebWindow* window = state.imWindow; window != nullptr && ui.WindowExists(window->Window())) {
    if (ui.IsVisible(window->Window()) && !ui.IsMinimized(window->Window())) {
      window->HidePage();
      return;
    }
    shell.mainWindow.blinkItemId = 0;
    ui.Move(window->Window(), {x, y, x + w, y + h});
    window->ShowPage(false);
    ui.Show(window->Window(), Ui::ShowMode::Restore);
    ui.Focus(window->Window());
    return;
  }
  // With no window and no URL, nothing happens.
  if (url.IsEmpty()) return;
  OutputTrace(u"[MC] Open IM window: %ls, %ls, xy(%d, %d), wh(%d, %d)", url.CStr(), launcher.imMenuText.CStr(), x, y, w,
              h);
  auto page = std::make_unique<WebWindow>(ui, 0);
  if (!page->Create(kPageIM, main, {x, y, x + w, y + h})) return;
  ApplyIMChrome(shell, *page, true);
  page->closeHides = true;
  page->SetCaption(launcher.imMenuText);
  page->Navigate(url.CStr());
  // A new IM window is created hidden, with focus left on the main window, so only the next toggle
  // shows it.
  page->HidePage();
  ui.Focus(main);
  // popUps owns the window; imWindow only points at it.
  state.imWindow = page.get();
  state.popUps.push_back(std::move(page));
}

bool OpenVideoWindow(Shell& shell, const Ui::Rect& place, const WString& caption, const WString& url) {
  ShellState& state = shell.state;
  Ui::IUiPort& ui = shell.ui;
  if (url.IsEmpty()) return false;
  // An existing video window is brought back as it is; the new place, caption and URL are not
  // used.
  if (VideoExists(shell)) {
    state.videoWindow->ShowPage(true);
    ui.Show(state.videoWindow->Window(), Ui::ShowMode::Restore);
    ui.Focus(state.videoWindow->Window());
    return true;
  }
  auto page = std::make_unique<WebWindow>(ui, 0);
  if (!page->Create(kPageVideo, shell.mainWindow.window, place)) return false;
  ApplyIMChrome(shell, *page, false);
  page->SetCaption(caption);
  page->Navigate(url.CStr());
  // Unlike the IM window, the video window is topmost, shown at once, and has no caption suffix.
  page->topmost = true;
  page->ShowPage(true);
  ui.Focus(shell.mainWindow.window);
  state.videoWindow = page.get();
  state.popUps.push_back(std::move(page));
  return true;
}

void MainWindowCommand(Shell& shell, int command, const WString& url) {
  LauncherState& launcher = shell.launcher;
  ShellState& state = shell.state;
  Ui::IUiPort& ui = shell.ui;
  const Ui::WindowId main = shell.mainWindow.window;
  switch (command) {
    case 0:
      // Command 0 opens the URL in the browser.
      if (!url.IsEmpty()) Browse(shell, url.CStr());
      return;
    case kCmdGame: {
      // In mcType 2 the game window is shown again before the main page.
      if (launcher.mcType == 2 && state.gameWindow != Ui::kNoWindow) {
        ui.Show(state.gameWindow, Ui::ShowMode::Show);
        ui.Update(state.gameWindow);
      }
      ShowPageById(
          ui, launcher, main, -1, WString(), [&shell](WebWindow&) { shell.mainWindow.logoVisible = false; },
          launcher.mcType != 2, &shell.mainWindow.logoVisible);
      FocusGame(shell);
      return;
    }
    case kCmdRefresh:
      RefreshCommand(shell);
      return;
    case kCmdShortcut:
      // Shortcuts are created only when they are enabled.
      if (launcher.shortcutEnabled) CreateDesktopShortcut(shell, url.CStr(), u"");
      return;
    case kCmdCleanCache:
      // With a prompt frame the answer comes later through ConfirmPrompt; otherwise AskCleanCache
      // decides at once.
      if (launcher.Frame(kPromptFrame) != nullptr)
        ShowPrompt(shell, kPromptCleanCache, launcher.cleanCacheText);
      else if (AskCleanCache(ui, main, launcher.pendingPrompt, launcher.cleanCacheCaption, launcher.cleanCacheText))
        CleanCache(shell);
      return;
    case kCmdClose:
      OutputTrace(u"[MC] Exit to %ls", launcher.exitUrl.CStr());
      // The loop ends only when RequestExit allows it.
      if (RequestExit(shell, main, launcher.exitUrl)) ui.PostQuit(0);
      return;
    case kCmdMaximize:
      // Maximize and restore act only when the state would actually change.
      if (!ui.IsMaximized(main)) ui.Show(main, Ui::ShowMode::ShowMaximized);
      return;
    case kCmdRestore:
      if (ui.IsMaximized(main)) ui.Show(main, Ui::ShowMode::Restore);
      return;
    case kCmdMinimize:
      // The frames and the IM window are hidden before the main window is minimized.
      HideFrames(shell, kServerListFrame, kPromptFrame);
      if (state.imWindow != nullptr) state.imWindow->HidePage();
      ui.Show(main, Ui::ShowMode::Minimize);
      return;
    case kCmdTray:
      BossToggle(shell, false);
      return;
    case kCmdIM:
      ToggleIMWindow(shell, url);
      return;
    case kCmdDropDown:
    case kCmdUser:
      ToggleServerList(shell);
      return;
    case kCmdBossKey:
      ShowFrame(shell, kBossKeyFrame, 0, 0, false, nullptr, nullptr, 0);
      return;
    default:
      // Any other command is a page id; in mcType 2 the game window is hidden so that the page can
      // be seen.
      if (launcher.mcType == 2 && state.gameWindow != Ui::kNoWindow) {
        ui.Show(state.gameWindow, Ui::ShowMode::Hide);
        ui.Focus(main);
      }
      ShowPageById(
          ui, launcher, main, command, url, [&shell](WebWindow& p) { HideOnLoad(shell, p); }, true,
          &shell.mainWindow.logoVisible);
      return;
  }
}

bool FrameWindowMessage(Shell& shell, FrameWindow& frame, const Ui::Message& message) {
  LauncherState& launcher = shell.launcher;
  ShellState& state = shell.state;
  // Every frame message first checks the hall download. When it has finished, hallUrl is cleared
  // and hall.exe starts with hallArgs only if its signature verifies.
  if (shell.services.hallDownloadFinished()) {
    const WString args = launcher.hallArgs;
    launcher.hallUrl = u"";
    if (VerifyFileSignature(u"hall.exe")) StartProcess((WString(u"hall.exe ") + args).CStr(), u"");
  }
  switch (message.message) {
    case kMsgConfirm:
      ConfirmPrompt(shell, int(message.wparam));
      return true;
    case kMsgSetupPlugin:
      if (FrameWindow* prompt = launcher.Frame(kPluginPromptFrame)) shell.ui.Show(prompt->window, Ui::ShowMode::Hide);
      // When the setup runs and a setup frame exists, that frame is shown; otherwise the loop
      // ends.
      if (shell.services.runPluginSetup() && launcher.Frame(kPluginSetupFrame) != nullptr)
        shell.ui.Show(launcher.Frame(kPluginSetupFrame)->window, Ui::ShowMode::Show);
      else
        shell.ui.PostQuit(0);
      return true;
    case kMsgChangeServer:
    case kMsgLogOff:
    case kMsgSetBoss:
    case kMsgCloseFrame:
      // The script sends to the launcher frame while the main window is hidden.
      return MainWindowMessage(shell, message);
    default:
      break;
  }
  const Ui::WindowId main = shell.mainWindow.window;
  // If the main window becomes visible while the launcher frame is shown, the main window is
  // hidden again and the message is traced.
  if (state.frameShown && state.launcherFrame != nullptr && Visible(shell, main) &&
      Visible(shell, state.launcherFrame->window)) {
    OutputTrace(u"[MC] !!!!!!Mainwindow 0x%x shown when frame 0x%x shown, hide main msg 0x%x(0x%x,0x%x)",
                unsigned(main), unsigned(frame.window), unsigned(message.message), unsigned(message.wparam),
                unsigned(message.lparam));
    shell.ui.Show(main, Ui::ShowMode::Hide);
  }
  // Returning false leaves the message to the frame's default handling.
  return false;
}

bool FrameWindowClose(Shell& shell, FrameWindow& frame) {
  // The launcher frame asks the exit question, frames from the plug-in prompt onward request quit
  // mode 2, and the rest are hidden. The close is always treated as handled.
  if (frame.id == kLauncherFrame) {
    if (RequestExit(shell, frame.window, WString())) shell.ui.PostQuit(0);
  } else if (frame.id >= kPluginPromptFrame) {
    RequestQuit(shell, 2);
  } else {
    shell.ui.Show(frame.window, Ui::ShowMode::Hide);
  }
  return true;
}

void FrameWindowCommand(Shell& shell, FrameWindow& frame, int kind) {
  // The launcher frame's close button asks the exit question; the rest is the default rule.
  if (kind == kButtonClose && frame.id == kLauncherFrame) {
    if (RequestExit(shell, frame.window, WString())) shell.ui.PostQuit(0);
    return;
  }
  // Every other button, and the close button of other frames, follow the default frame rule.
  DefaultFrameCommand(shell, frame, kind);
}

} // namespace Zolva
