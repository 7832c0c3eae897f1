// Start-up (steps 1 to 17 of the shell's start) and shutdown.
#include "Common/Compression.h"
#include "Common/MemoryBlock.h"
#include "Common/Output.h"
#include "Common/StringFormatter.h"
#include "Platform/Environment.h"
#include "Platform/FileSystem.h"
#include "Platform/LogSinks.h"
#include "Platform/Resources.h"
#include "Platform/Shell.h"
#include "Script/LuaScriptManager.h"
#include "launcher/InstallLayout.h"
#include "launcher/LauncherBinding.h"
#include "launcher/Shell.h"
#include "launcher/pages/PageCommands.h"
#include "launcher/ShellActions.h"

#include <atomic>
#include <thread>

namespace Zolva {

namespace {

constexpr _dword kMaxPathText = 1024;

WString Limited(const WString& text) {
  return text.Length() > kMaxPathText ? text.Substring(0, int(kMaxPathText)) : text;
}

// An embedded file of that name, else the file in the current directory. False when neither.
bool FindScript(const Shell& shell, const char16_t* name, MemoryBlock& block) {
  if (shell.options.useEmbeddedScripts && LoadResourceBlock(nullptr, name, block)) return true;
  return ReadFileToBlock(block, name);
}

void RunScriptBlock(Shell& shell, MemoryBlock& block, const char16_t* name) {
  // The script text may start with a UTF-8 byte-order mark, which the compiler must not see.
  MemoryBlock text;
  const _byte* data = block.Data();
  _dword size = block.Size();
  if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
    data += 3;
    size -= 3;
  }
  text.Assign(data, size, true);
  text.SetName(WString(name));
  shell.scripts->RunBuffer(text, kScriptDiscardResult);
}

void InstallHooks(Shell& shell) {
  shell.state.frameCommandHook = [&shell](FrameWindow& frame, int kind) { DefaultFrameCommand(shell, frame, kind); };
  shell.mainWindow.idleHook = [&shell](_dword elapsed) { return shell.services.gameIdle(elapsed); };
  InstallPageHooks(shell);
}

// The log sink decision without changing anything (the choice ChooseLogSink makes).
LogSinkChoice DecideLogSink() {
  if (!ConfigFirstLineContains(u"mc.cfg", u"mclog") || LogSinks::IsDebuggerAttached()) return LogSinkChoice::Debugger;
  WString value;
  if (GetEnvText(u"[ZOLVA-DEBUG]", value) && value.Equals(u"YES")) return LogSinkChoice::Console;
  return LogSinkChoice::Files;
}

void RunMigration(Shell& shell, FrameWindow& copyFrame) {
  std::atomic<bool> done{false};
  std::thread worker([&shell, &done] {
    MigrateVirtualizedFiles(shell);
    done = true;
  });
  RunMessageLoop(
      shell, copyFrame.window, [&done](_dword) { return !done.load(); }, true);
  worker.join();
}

} // namespace

bool RunStartupScripts(Shell& shell) {
  LauncherState& launcher = shell.launcher;
  // 1-2: command line, program name, start directory.
  launcher.cmd = Limited(shell.options.commandLine);
  const WString module = shell.options.modulePath.IsEmpty() ? GetModulePath() : shell.options.modulePath;
  launcher.exeName = StringFormatter::GetFileName(module.CStr(), true, false);
  shell.state.startDirectory = Limited(GetCurrentDir());
  // 3: the browser plug-ins.
  shell.services.ensureBrowserPlugins();
  // 4: the script manager.
  shell.scripts = GetScriptManager();
  if (shell.scripts == nullptr) {
    shell.ownedScripts = std::make_unique<LuaScriptManager>();
    shell.scripts = shell.ownedScripts.get();
    OutputTrace(u"[KL] Lua ScriptManager Created");
  }
  // 5: the script classes, _launcher, print and _info.
  registerLauncherClass(*shell.scripts);
  registerLauncherButtonClass(*shell.scripts);
  shell.scripts->CreateGlobalObject("_launcher", "_Launcher");
  registerPrintFunctions(*shell.scripts);
  // 6: inherited by every process the shell starts.
  SetEnvInt(u"[MICRO-CLIENT]", 1);
  SetEnvInt(u"[ZOLVA-3D]", 0);
  // 7: the launcher frame and the hooks.
  InstallHooks(shell);
  shell.state.launcherFrame = CreateFrame(shell, kLauncherFrame, launcher.title.CStr(), 0, 0, 800, 600, 0);
  // 8-9: the configuration script, then the launcher script.
  MemoryBlock block;
  if (FindScript(shell, u"config.lua", block)) RunScriptBlock(shell, block, u"config.lua");
  MemoryBlock script;
  if (FindScript(shell, u"launcher.lua", script)) {
    if (IsCompressed(script.Data(), script.Size())) ExpandBlock(script);
    RunScriptBlock(shell, script, u"launcher.lua");
  }
  // 10: an aborted run ends here, before any window is shown.
  if (launcher.abort) {
    shell.ReleaseScripts();
    shell.exitCode = 1;
    return false;
  }
  return true;
}

int RunShell(Shell& shell) {
  if (!RunStartupScripts(shell)) return shell.exitCode;
  if (shell.options.stopAfterScripts) return shell.exitCode;
  LauncherState& launcher = shell.launcher;
  // 11: integrity of the program's own file.
  if (!shell.services.checkIntegrity()) {
    ShutdownShell(shell);
    shell.exitCode = 1;
    return 1;
  }
  // 12: the copy progress frame shows the hand-over's progress.
  if (FrameWindow* copy = launcher.Frame(kCopyProgressFrame)) {
    shell.ui.Show(copy->window, Ui::ShowMode::Show);
    if (launcher.handOverMode == 1)
      copy->SetProgress(0.95);
    else if (launcher.handOverMode == 2)
      copy->SetProgress(0.99);
  }
  // 13: autostart entry.
  if (launcher.appAutoStart) {
    const WString module = shell.options.modulePath.IsEmpty() ? GetModulePath() : shell.options.modulePath;
    SetAutoStart(module.CStr(), launcher.title.CStr());
  }
  // 14-15: the data directory, then the log sink chosen by its "mc.cfg".
  EnterDataDirectory(shell);
  shell.logSink = shell.options.applyLogSink ? ChooseLogSink() : DecideLogSink();
  // 16: self-update check or hand-over.
  shell.services.handOver(launcher.handOverMode, launcher.handOverPath);
  // 17
  if (shell.state.quitState == 0) {
    if (FrameWindow* copy = launcher.Frame(kCopyProgressFrame)) RunMigration(shell, *copy);
    KeepLocalCopy(shell);
    LoadBossKeySettings(shell);
    if (launcher.mcType == 1 && shell.state.launcherFrame != nullptr) {
      shell.ui.SetIcon(shell.state.launcherFrame->window, Ui::IconName::Program);
      shell.ui.SetTitle(shell.state.launcherFrame->window, launcher.title.CStr());
      if (WebWindow* page = MainPage(shell)) page->Navigate(launcher.firstPageUrl.CStr());
      if (!launcher.hallUrl.IsEmpty()) shell.services.startHallDownload();
    }
    if (FrameWindow* copy = launcher.Frame(kCopyProgressFrame)) {
      copy->SetProgress(1.0);
      shell.ui.WaitForEvents(50);
      launcher.frames[kCopyProgressFrame].reset();
    }
    if (shell.state.quitState == 0) RunStageLoop(shell);
  }
  ShutdownShell(shell);
  return shell.exitCode;
}

void ShutdownShell(Shell& shell) {
  LauncherState& launcher = shell.launcher;
  MainWindow& main = shell.mainWindow;
  if (main.window != Ui::kNoWindow) {
    shell.ui.RemoveTrayIcon(main.window, 0);
    shell.ui.UnregisterHotKey(main.window, 0);
    if (main.closeHook) main.closeHook();
    shell.ui.DestroyWindow(main.window);
    main.window = Ui::kNoWindow;
    shell.state.gameWindow = Ui::kNoWindow;
  }
  if (shell.state.gamePage != nullptr) {
    launcher.TakePage(shell.state.gamePage->id).reset();
    shell.state.gamePage = nullptr;
  }
  launcher.pageTable.clear();
  // Quitting while a browser plug-in is missing offers it once more.
  FrameWindow* offer = launcher.Frame(kPluginPromptFrame);
  if (shell.state.quitState == 1 && offer != nullptr && shell.services.browserPluginMissing()) {
    shell.ui.Show(offer->window, Ui::ShowMode::Show);
    if (shell.state.launcherFrame != nullptr) RunMessageLoop(shell, shell.state.launcherFrame->window, nullptr, false);
  }
  for (auto& frame : launcher.frames) frame.reset();
  shell.state.launcherFrame = nullptr;
  shell.state.imWindow = nullptr;
  shell.state.videoWindow = nullptr;
  shell.ReleaseScripts();
}

} // namespace Zolva
