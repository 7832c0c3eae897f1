#pragma once
// The two records of global shell state: LauncherState (everything the launcher script sets,
// plus the frame table, the page table and the URL lists) and ShellState (the shell's own
// run-time flags). Both live for the whole process inside the Shell (Shell.h).
#include "Common/Array.h"
#include "Common/WString.h"
#include "launcher/window/FrameWindow.h"
#include "launcher/window/MainWindow.h"
#include "launcher/WebWindow.h"
#include "launcher/servers/InfoServerSettings.h"

#include <functional>
#include <memory>
#include <vector>

namespace Zolva {

// Style bits of the main window (mainWindowFlags).
inline constexpr int kFlagCaption = 0x01;
inline constexpr int kFlagChild = 0x02;
inline constexpr int kFlagToolWindow = 0x04;
inline constexpr int kFlagTopmost = 0x08;
inline constexpr int kFlagSystemButton = 0x10;
inline constexpr int kFlagMaxButton = 0x20;
inline constexpr int kFlagMinButton = 0x40;
inline constexpr int kFlagNotResizable = 0x80;
inline constexpr int kFlagMaximAtStart = 0x100;

// Command ids carried by menus and items to the shell's command handler.
enum CommandId : int {
  kCmdOpenOutside = 0,
  kCmdGame = 1000,
  kCmdRefresh = 1001,
  kCmdShortcut = 1002,
  kCmdCleanCache = 1003,
  kCmdClose = 1007,
  kCmdMaximize = 1008,
  kCmdRestore = 1009,
  kCmdMinimize = 1010,
  kCmdTray = 1011,
  kCmdIM = 1012,
  kCmdServerName = 1013,
  kCmdDropDown = 1014,
  kCmdUser = 1015,
  kCmdBossKey = 1017,
};

struct CommandRecord {
  int id = 0;
  WString text;
  WString url;
  int bitmap = -1; // bitmap resource id; -1 for custom items
  bool right = false;
  bool custom = false;
};

struct PageEntry {
  int id = 0;
  std::unique_ptr<WebWindow> page;
};

struct IMSettings {
  _dword x = 0, y = 0, w = 0, h = 0;
  _dword frameColour = 0, captionColour = 0;
  WString font, captionSuffix;
  WString titleImage;
  WString closeNormal, closeHover;
  _dword closeX = 0, closeY = 0;
};

struct LauncherState {
  int pendingPrompt = 0;
  WString title;
  WString appName;
  WString exeName;
  WString cmd;
  WString gamePageUrl;
  WString loaderPath;
  WString cleanCacheCaption = u"提示";
  WString cleanCacheText = u"确定清理游戏缓存数据吗？";
  WString exitText = u"是否确定退出微端？";
  WString imMenuText = u"VIP专线";
  WString bossKeyText = u"设置的老板键太简单，请至少使用Ctrl，Alt或Shift中的一个键";
  WString sameServerText = u"当前服与要切换的服一致，继续将导致游戏界面刷新，请确认是否继续？";
  int mainWindowFlags = 113;
  int width = 1200, height = 900;
  bool useCurrentPath = false;
  bool shortcutEnabled = false;
  int appSize = 900;
  int appTimeout = 3000;
  bool abort = false;
  int mcType = 0;
  WString pluginSetupUrl;
  WString mcUrl, mcMd5Url;
  int handOverMode = 0;
  WString handOverPath;
  WString channelReportUrl;
  WString hallUrl, hallArgs;
  WString firstPageUrl;
  IMSettings im;
  InfoServerSettings infoServer;
  _dword bossKey = 0;
  bool bossKeyEnabled = false;
  bool appAutoStart = false;
  WString passArgs;
  WString exitUrl;
  WString kickFunction;
  void* qqLibrary = nullptr; // the game-platform bridge's module and client object
  void* qqClient = nullptr;
  MainWindow* mainWindow = nullptr;
  std::unique_ptr<FrameWindow> frames[kFrameCount];
  std::vector<CommandRecord> menus;
  std::vector<PageEntry> pageTable;
  Array<WString> loaderParams;
  // Which loader builds may run (signer names; 32-digit digests of unsigned files) and where
  // revoked builds are listed; with both lists empty no loader runs.
  Array<WString> trustedPublishers;
  Array<WString> acceptedLoaderDigests;
  WString revocationListUrl;
  WString supportContact;
  Array<WString> frameUrls;
  Array<WString> quietUrls;

  // The frame with that id, or null when the id is above 6 or the frame does not exist.
  FrameWindow* Frame(_dword frameId) const { return frameId < _dword(kFrameCount) ? frames[frameId].get() : nullptr; }
  WebWindow* Page(int pageId) const;
  // Takes the page out of the table without destroying it; null when absent.
  std::unique_ptr<WebWindow> TakePage(int pageId);
};

struct ShellState {
  FrameWindow* launcherFrame = nullptr;
  WebWindow* gamePage = nullptr;
  WebWindow* imWindow = nullptr;
  WebWindow* videoWindow = nullptr;
  std::vector<std::unique_ptr<WebWindow>> popUps; // owns the IM and video windows
  bool loginDone = false;
  bool inResize = false;
  bool gameFound = false;
  bool frameShown = false;
  int refreshCount = 0;
  int quitState = 0;
  int gameStage = 0;
  _dword paramWaitStart = 0;
  Ui::WindowId gameWindow = Ui::kNoWindow;
  std::function<void(Ui::WindowId)> gameWindowCreated, gameWindowDestroyed;
  std::function<bool(FrameWindow&, const Ui::Message&)> frameMessageHook;
  std::function<bool(FrameWindow&, const Ui::Event&)> frameEventHook;
  std::function<void(FrameWindow&, int kind)> frameCommandHook;
  WString currentUrl;
  WString startDirectory;
};

} // namespace Zolva
