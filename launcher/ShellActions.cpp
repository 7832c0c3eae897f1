/*
 * Carries out the shell's window actions: creating launcher frames and routing their clicks,
 * showing and placing frames and the server list, requesting quit, opening URLs, sending messages
 * to whichever shell window is showing, and creating the main page. Frame callbacks capture the
 * shell by reference. Their message and event hooks forward to the hooks in ShellState and report
 * not handled while those are unset. Quitting sets state.quitState and posts the quit message that
 * ends RunMessageLoop.
 */
#include "launcher/ShellActions.h"

#include "Platform/Environment.h"
#include "Platform/FileSystem.h"
#include "Platform/Process.h"
#include "Platform/Shell.h"
#include "launcher/LauncherBinding.h"
#include "launcher/Shell.h"
#include "launcher/window/FrameSkin.h"
#include "launcher/window/TitleBar.h"

namespace Zolva {

FrameWindow* CreateFrame(Shell& shell, int id, const char16_t* title, int x, int y, int w, int h, int style) {
  // Out-of-range and already-used ids get null, so each frame id is created at most once; a failed
  // Create leaves the slot empty.
  if (id < 0 || id >= kFrameCount || shell.launcher.frames[id]) return nullptr;
  auto frame = std::make_unique<FrameWindow>(shell.ui, id);
  if (!frame->Create(w, h, title, x, y, style)) return nullptr;
  frame->clickCallback = [&shell](int kind, ZolvaLauncherButton* button, FrameWindow& f) {
    OnFrameClick(shell, kind, button, f);
  };
  frame->messageHook = [&shell](FrameWindow& f, const Ui::Message& message) {
    // An unset hook counts as not handled.
    return shell.state.frameMessageHook && shell.state.frameMessageHook(f, message);
  };
  frame->eventHook = [&shell](FrameWindow& f, const Ui::Event& event) {
    return shell.state.frameEventHook && shell.state.frameEventHook(f, event);
  };
  shell.launcher.frames[id] = std::move(frame);
  return shell.launcher.frames[id].get();
}

void OnFrameClick(Shell& shell, int kind, ZolvaLauncherButton* button, FrameWindow& frame) {
  // User buttons run their script handler; every other kind goes to frameCommandHook, and is
  // dropped while that hook is unset.
  if (kind == kButtonUser) {
    CallButtonHandler(button);
    return;
  }
  if (shell.state.frameCommandHook) shell.state.frameCommandHook(frame, kind);
}

void DefaultFrameCommand(Shell& shell, FrameWindow& frame, int kind) {
  if (kind == kButtonMinimize) {
    shell.ui.Show(frame.window, Ui::ShowMode::Minimize);
    return;
  }
  // Any kind but minimize: frames from kPluginPromptFrame upwards quit with state 2, the launcher
  // frame quits with state 1, and other frames only hide.
  if (frame.id >= kPluginPromptFrame) {
    RequestQuit(shell, 2);
    return;
  }
  if (frame.id == kLauncherFrame) {
    RequestQuit(shell, 1);
    return;
  }
  shell.ui.Show(frame.window, Ui::ShowMode::Hide);
}

void ShowFrame(Shell& shell, int index, int x, int y, bool force, const char16_t* line1, const char16_t* line2,
               int promptKind) {
  FrameWindow* frame = shell.launcher.Frame(_dword(index));
  if (frame == nullptr) return;
  Ui::IUiPort& ui = shell.ui;
  // Asked to show a frame that is already visible, without force, hides it instead.
  if (ui.IsVisible(frame->window) && !force) {
    ui.Show(frame->window, Ui::ShowMode::Hide);
    return;
  }
  const Ui::Rect client = ui.GetClientRect(frame->window);
  const bool hasMain = shell.mainWindow.window != Ui::kNoWindow && ui.WindowExists(shell.mainWindow.window);
  const Ui::Rect main = hasMain ? ui.GetWindowRect(shell.mainWindow.window) : Ui::Rect{};
  // Placed from x, y and the client size, relative to the main window only when that window
  // exists.
  frame->Move(FramePlacement(x, y, {client.Width(), client.Height()}, hasMain ? &main : nullptr));
  if (index == kPromptFrame) {
    // A prompt of another kind replaces the one showing rather than refilling it in place.
    if (promptKind != shell.launcher.pendingPrompt) ui.Show(frame->window, Ui::ShowMode::Hide);
    shell.launcher.pendingPrompt = promptKind;
    // Null lines clear the labels instead of keeping old text.
    frame->SetLabelText(0, line1 != nullptr ? line1 : u"");
    frame->SetLabelText(1, line2 != nullptr ? line2 : u"");
  } else if (index == kBossKeyFrame) {
    frame->SetCheck(shell.launcher.bossKeyEnabled);
    // Ctrl alone: what the box shows before any boss key was set.
    frame->SetHotkey(shell.launcher.bossKey != 0 ? shell.launcher.bossKey : 512);
  }
  ui.Show(frame->window, Ui::ShowMode::Show);
  ui.Update(frame->window);
  ui.Focus(frame->window);
}

void ToggleServerList(Shell& shell) {
  FrameWindow* list = shell.launcher.Frame(kServerListFrame);
  const MainWindow& main = shell.mainWindow;
  Ui::IUiPort& ui = shell.ui;
  if (list == nullptr || main.window == Ui::kNoWindow) return;
  const Ui::Rect mainRect = ui.GetWindowRect(main.window);
  Ui::Rect item;
  // With no drop-down item on screen the list is left as it is, even when visible.
  if (!ItemScreenRect(main, kCmdDropDown, mainRect.left, mainRect.top, item)) return;
  if (ui.IsVisible(list->window)) {
    ui.Show(list->window, Ui::ShowMode::Hide);
    return;
  }
  const Ui::Rect client = ui.GetClientRect(list->window);
  // Placed from the item's screen rect, the width the frame was created with, its client size and
  // the main window rect.
  list->Move(ServerListRect(item, list->createdWidth, {client.Width(), client.Height()}, mainRect));
  ui.Show(list->window, Ui::ShowMode::Show);
  ui.Update(list->window);
  ui.Focus(list->window);
}

void RequestQuit(Shell& shell, int quitState) {
  shell.state.quitState = quitState;
  // The posted code is always 0; the reason for quitting is only in quitState.
  shell.ui.PostQuit(0);
}

void Browse(Shell& shell, const char16_t* url) {
  if (url == nullptr || url[0] == 0) return;
  const WString& exe = shell.launcher.exeName;
  if (exe.Equals(u"360se.exe", false) || exe.Equals(u"iexplore.exe", false)) {
    // Started as a browser's name: open the page with a second copy of ourselves, which must
    // not think it is hosted in the game.
    WString saved;
    // The variable is zeroed only if it was set, and restored once the child has started with its
    // copy of the environment; when absent it stays absent.
    const bool had = GetEnvText(u"[ZOLVA-3D]", saved);
    if (had) SetEnvInt(u"[ZOLVA-3D]", 0);
    // The program path is quoted so a path with spaces stays one argument, followed by the URL.
    WString commandLine(u"\"");
    commandLine += shell.options.modulePath.IsEmpty() ? GetModulePath() : shell.options.modulePath;
    commandLine += u"\" ";
    commandLine += url;
    StartProcess(commandLine.CStr(), u"");
    if (had) SetEnvText(u"[ZOLVA-3D]", saved.CStr());
    return;
  }
  ShellOpen(url, u"");
}

void SendShellMessage(Shell& shell, _dword message, std::uintptr_t wparam, std::intptr_t lparam) {
  Ui::WindowId target = Ui::kNoWindow;
  // The visible main window comes first, then the launcher frame; with neither, the message is
  // dropped.
  if (shell.mainWindow.window != Ui::kNoWindow && shell.ui.IsVisible(shell.mainWindow.window))
    target = shell.mainWindow.window;
  else if (shell.state.launcherFrame != nullptr)
    target = shell.state.launcherFrame->window;
  if (target != Ui::kNoWindow) shell.ui.Send(target, message, wparam, lparam);
}

void AddWebWindow(Shell& shell, const Ui::Rect& rect, const char16_t* url, int kind, bool, _dword frameId) {
  FrameWindow* frame = shell.launcher.Frame(frameId);
  if (frame == nullptr) return;
  // The URL and mcType 1 are recorded even when the page cannot be created.
  shell.launcher.firstPageUrl = url;
  shell.launcher.mcType = 1;
  WebWindow* page = shell.launcher.Page(-1);
  // There is only one main page (-1); later calls reuse it, and pageCreated runs only when it is
  // made.
  if (page == nullptr) {
    auto created = std::make_unique<WebWindow>(shell.ui, -1);
    if (!created->Create(frame->window, rect)) return;
    page = created.get();
    shell.launcher.pageTable.push_back({-1, std::move(created)});
    shell.services.pageCreated(*page);
  }
  const Ui::WindowId window = page->Window();
  shell.ui.Show(window, Ui::ShowMode::Hide); // hidden until loaded
  frame->followCompanion = false;
  if (kind == 2) {
    // The page rides on top of the frame as its companion pop-up.
    page->companionPopup = true;
    // Detached to a top-level window, then placed in screen coordinates: a frame at (100,50) with
    // rect (10,20)-(310,220) gives (110,70)-(410,270).
    shell.ui.SetParent(window, Ui::kNoWindow, true);
    shell.ui.Show(window, Ui::ShowMode::Hide);
    const Ui::Rect frameRect = shell.ui.GetWindowRect(frame->window);
    shell.ui.Move(window, {frameRect.left + rect.left, frameRect.top + rect.top, frameRect.left + rect.right,
                           frameRect.top + rect.bottom});
    frame->companion = window;
    // The offset and size relative to the frame are stored on it with the companion window.
    frame->companionX = rect.left;
    frame->companionY = rect.top;
    frame->companionW = rect.Width();
    frame->companionH = rect.Height();
  } else {
    // Otherwise rect is applied unchanged, with no conversion to screen coordinates.
    shell.ui.Move(window, rect);
  }
}

} // namespace Zolva
