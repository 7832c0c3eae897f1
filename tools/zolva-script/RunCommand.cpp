// zolva-script run: start-up steps 1 to 10 of the shell on the in-memory window system, then
// one JSON object with what the scripts declared. Lets an operator check a launcher script
// (and our tests check the default one) without a display.
#include "RunCommand.h"

#include "Journey.h"
#include "PageDescription.h"

#include "Common/Output.h"
#include "Common/StringEncoding.h"
#include "Platform/FileSystem.h"
#include "launcher/InstallLayout.h"
#include "launcher/LauncherBinding.h"
#include "launcher/Shell.h"
#include "launcher/ui/fake/FakeUi.h"
#include "launcher/window/Win32Input.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace Zolva;
using Json = nlohmann::ordered_json;

namespace {

std::string U8(const WString& text) { return text.ToUtf8(); }

Json Image(const SkinImage& image) {
  // An unnamed image becomes JSON null, so an unset slot shows as null rather than an object with
  // an empty name and present false.
  if (image.name.IsEmpty()) return nullptr;
  return Json{{"name", U8(image.name)}, {"present", image.present}};
}

// Rects are written as the array [left, top, right, bottom], not as width and height.
Json RectJson(const Ui::Rect& r) { return Json::array({r.left, r.top, r.right, r.bottom}); }

Json List(const Array<WString>& list) {
  Json out = Json::array();
  for (const WString& text : list) out.push_back(U8(text));
  return out;
}

// One object per item in vector order; each of the five image slots goes through Image, so unset
// ones are null.
Json Items(const std::vector<CustomItem>& items) {
  Json out = Json::array();
  for (const CustomItem& item : items)
    out.push_back({{"id", item.id},
                   {"order", item.order},
                   {"mask", item.mask},
                   {"url", U8(item.url)},
                   {"text", U8(item.text)},
                   {"textOffset", item.textOffset},
                   {"normal", Image(item.normal)},
                   {"hover", Image(item.hover)},
                   {"third", Image(item.third)},
                   {"highlight", Image(item.highlight)},
                   {"hoverHighlight", Image(item.hoverHighlight)}});
  return out;
}

// Dumps the LauncherState the scripts filled in; menus are built first into their own array, then
// every field is copied as is, with wide text converted to UTF-8.
Json LauncherJson(const LauncherState& l) {
  Json menus = Json::array();
  for (const CommandRecord& m : l.menus)
    menus.push_back({{"id", m.id},
                     {"text", U8(m.text)},
                     {"url", U8(m.url)},
                     {"bitmap", m.bitmap},
                     {"right", m.right},
                     {"custom", m.custom}});
  return {{"pendingPrompt", l.pendingPrompt},
          {"title", U8(l.title)},
          {"appName", U8(l.appName)},
          {"exeName", U8(l.exeName)},
          {"cmd", U8(l.cmd)},
          {"gamePageUrl", U8(l.gamePageUrl)},
          {"loaderPath", U8(l.loaderPath)},
          {"cleanCacheCaption", U8(l.cleanCacheCaption)},
          {"cleanCacheText", U8(l.cleanCacheText)},
          {"exitText", U8(l.exitText)},
          {"imMenuText", U8(l.imMenuText)},
          {"bossKeyText", U8(l.bossKeyText)},
          {"sameServerText", U8(l.sameServerText)},
          {"mainWindowFlags", l.mainWindowFlags},
          {"width", l.width},
          {"height", l.height},
          {"useCurrentPath", l.useCurrentPath},
          {"shortcutEnabled", l.shortcutEnabled},
          {"appSize", l.appSize},
          {"appTimeout", l.appTimeout},
          {"abort", l.abort},
          {"mcType", l.mcType},
          {"pluginSetupUrl", U8(l.pluginSetupUrl)},
          {"mcUrl", U8(l.mcUrl)},
          {"mcMd5Url", U8(l.mcMd5Url)},
          {"handOverMode", l.handOverMode},
          {"handOverPath", U8(l.handOverPath)},
          {"channelReportUrl", U8(l.channelReportUrl)},
          {"hallUrl", U8(l.hallUrl)},
          {"hallArgs", U8(l.hallArgs)},
          {"firstPageUrl", U8(l.firstPageUrl)},
          {"imWindow",
           {{"x", l.im.x},
            {"y", l.im.y},
            {"w", l.im.w},
            {"h", l.im.h},
            {"frameColour", l.im.frameColour},
            {"captionColour", l.im.captionColour},
            {"font", U8(l.im.font)},
            {"captionSuffix", U8(l.im.captionSuffix)},
            {"titleImage", U8(l.im.titleImage)},
            {"closeNormal", U8(l.im.closeNormal)},
            {"closeHover", U8(l.im.closeHover)},
            {"closeX", l.im.closeX},
            {"closeY", l.im.closeY}}},
          {"infoServer",
           {{"url", U8(l.infoServer.url)},
            {"serverParam1", U8(l.infoServer.serverParam1)},
            {"serverParam2", U8(l.infoServer.serverParam2)},
            {"statusKey", U8(l.infoServer.statusKey)},
            {"expectedStatus", U8(l.infoServer.expectedStatus)},
            {"signTemplate", U8(l.infoServer.signTemplate)},
            {"userNameKey", U8(l.infoServer.userNameKey)},
            {"logoffKey", U8(l.infoServer.logoffKey)},
            {"currentServerKey", U8(l.infoServer.currentServerKey)},
            {"listNameKey", U8(l.infoServer.listNameKey)},
            {"listUrlKey", U8(l.infoServer.listUrlKey)},
            {"imUrlKey", U8(l.infoServer.imUrlKey)},
            {"loginFlagKey", U8(l.infoServer.loginFlagKey)}}},
          {"bossKey", l.bossKey},
          {"bossKeyEnabled", l.bossKeyEnabled},
          {"appAutoStart", l.appAutoStart},
          {"passArgs", U8(l.passArgs)},
          {"exitUrl", U8(l.exitUrl)},
          {"kickFunction", U8(l.kickFunction)},
          {"loaderParams", List(l.loaderParams)},
          {"frameUrls", List(l.frameUrls)},
          {"quietUrls", List(l.quietUrls)},
          {"menus", menus}};
}

Json MainWindowJson(const MainWindow& m) {
  return {{"menuFont", U8(m.menuFont)},
          {"menuTextColour", m.menuTextColour},
          {"menuHoverColour", m.menuHoverColour},
          {"menuFontSize", m.menuFontSize},
          {"minWidth", m.minWidth},
          {"minHeight", m.minHeight},
          {"titleFont", U8(m.titleFont)},
          {"titleColour", m.titleColour},
          {"borderWidth", m.borderWidth},
          {"borderColour", m.borderColour},
          {"menuBarTop", m.menuBarTop},
          {"menuBarLeft", m.menuBarLeft},
          {"menuBarRight", m.menuBarRight},
          {"menuSpacing", m.menuSpacing},
          {"logo", Image(m.logo)},
          {"titleLeft", Image(m.titleLeft)},
          {"titleMiddle", Image(m.titleMiddle)},
          {"titleRight", Image(m.titleRight)},
          {"titleIcon", Image(m.titleIcon)},
          {"leftMenus", Items(m.leftMenus)},
          {"rightMenus", Items(m.rightMenus)},
          {"titleButtons", Items(m.titleButtons)}};
}

// The hotkey value is read from the fake UI at dump time and turned into a code by CodeFromHotKey,
// and only hotkey boxes get it; combo boxes pass false.
Json ControlJson(const FrameControl& c, Ui::FakeUi& ui, bool hotkey) {
  Json out = {{"id", c.id},     {"rect", RectJson(c.rect)},  {"font", U8(c.font)}, {"textColour", c.textColour},
              {"size", c.size}, {"backColour", c.backColour}};
  if (hotkey) out["hotkey"] = CodeFromHotKey(ui.GetHotkey(c.control));
  return out;
}

// A frame slot the scripts never made comes out as null. ui.Find can miss the window, and the
// title is then an empty string.
Json FrameJson(FrameWindow* f, Ui::FakeUi& ui) {
  if (f == nullptr) return nullptr;
  Ui::FakeWindow* window = ui.Find(f->window);
  Json buttons = Json::array(), labels = Json::array(), combos = Json::array(), checks = Json::array(),
       hotkeys = Json::array(), bars = Json::array();
  for (const FrameButton& b : f->buttons)
    buttons.push_back({{"kind", b.kind},
                       {"rect", RectJson(b.rect)},
                       {"normal", Image(b.normal)},
                       {"hover", Image(b.hover)},
                       {"pressed", Image(b.pressed)},
                       {"cursor", b.cursor},
                       {"hasClickHandler", b.button != nullptr && b.button->clickHandlerKey != 0}});
  for (const FrameLabel& l : f->labels)
    labels.push_back({{"id", l.id},
                      {"rect", RectJson(l.rect)},
                      {"font", U8(l.font)},
                      {"text", U8(l.text)},
                      {"colour", l.colour},
                      {"size", l.size},
                      {"align", l.align}});
  for (const FrameControl& c : f->comboBoxes) combos.push_back(ControlJson(c, ui, false));
  for (const FrameCheck& c : f->checkBoxes)
    checks.push_back({{"id", c.id}, {"rect", RectJson(c.rect)}, {"checked", ui.GetCheck(c.control)}});
  for (const FrameControl& c : f->hotkeyBoxes) hotkeys.push_back(ControlJson(c, ui, true));
  for (const FrameProgressBar& p : f->progressBars)
    bars.push_back({{"id", p.id},
                    {"rect", RectJson(p.rect)},
                    {"font", U8(p.font)},
                    {"colour", p.colour},
                    {"size", p.size},
                    {"align", p.align},
                    {"fill", Image(p.fill)},
                    {"track", Image(p.track)},
                    {"fraction", p.fraction}});
  // The rect here is the window's current rect from the UI, while controls keep the rect the
  // script declared.
  return {{"id", f->id},
          {"title", window != nullptr ? U8(WString(window->title.c_str())) : std::string()},
          {"windowType", f->windowType},
          {"rect", RectJson(ui.GetWindowRect(f->window))},
          {"background", Image(f->background)},
          {"buttons", buttons},
          {"labels", labels},
          {"comboBoxes", combos},
          {"checkBoxes", checks},
          {"hotkeyBoxes", hotkeys},
          {"progressBars", bars}};
}

} // namespace

// Printed to stderr and shared with render's usage text, since render takes the same options.
void PrintRunOptions() {
  std::fprintf(stderr,
               "run options: [--cmd \"ARGS\"] [--exe NAME.exe] [--screen WxH] [--home DIR]\n"
               "             [--no-embedded] [--click FRAME:INDEX]... [--page URL=FILE]... [SCRIPT_DIR]\n"
               "  --page URL=FILE  the page at URL does what FILE describes (JSON: \"params\" {name: value},\n"
               "                   \"frames\" [{\"url\", \"params\", \"frames\", \"error\"}], \"navigate\" URL,\n"
               "                   \"error\" status, \"newWindow\" URL); URL ending in '*' covers every address\n"
               "                   starting with it; the '=' is the last one in the argument. With --page, run\n"
               "                   goes on through the stage loop until the loader would start and adds\n"
               "                   \"journey\" (stage, gameStage, gamePage, pages and their visibility, loader)\n"
               "                   to the JSON; exit code 1 when the journey stopped before the loader.\n");
}

// Returns false both for an argument that is not a run option and for a bad value, so callers
// treat either case as bad usage; badPage marks the case whose message is already printed.
bool ParseRunOption(int argc, char** argv, int& i, RunOptions& options) {
  const std::string arg = argv[i];
  const bool hasValue = i + 1 < argc;
  if (arg == "--cmd" && hasValue) {
    options.cmd = argv[++i];
  } else if (arg == "--exe" && hasValue) {
    options.exe = argv[++i];
  } else if (arg == "--screen" && hasValue) {
    // The result is true only when both numbers parse, e.g. "1280x720"; a value that fails still
    // consumes the argument.
    return std::sscanf(argv[++i], "%dx%d", &options.screenW, &options.screenH) == 2;
  } else if (arg == "--home" && hasValue) {
    options.home = argv[++i];
  } else if (arg == "--no-embedded") {
    options.embedded = false;
  } else if (arg == "--click" && hasValue) {
    int frame = 0, index = 0;
    if (std::sscanf(argv[++i], "%d:%d", &frame, &index) != 2) return false;
    options.clicks.emplace_back(frame, index);
  } else if (arg == "--page" && hasValue) {
    const std::string value = argv[++i];
    const std::size_t split = value.rfind('=');
    if (split == std::string::npos || split == 0 || split + 1 == value.size()) return false;
    Ui::FakePage page;
    std::string error;
    // The file's error is printed here and badPage set, so RunCommand exits 2 without adding the
    // usage text.
    if (!ReadPageDescription(value.substr(split + 1), page, error)) {
      std::fprintf(stderr, "zolva-script: %s\n", error.c_str());
      options.badPage = true;
      return false;
    }
    // Repeated --page options are kept in command-line order, and Start registers them with the UI
    // in that order.
    options.pages.emplace_back(Utf8ToWideString(value.substr(0, split).c_str()).CStr(), std::move(page));
  } else if (!arg.empty() && arg[0] != '-' && options.scriptDir.empty()) {
    options.scriptDir = arg;
  } else {
    return false;
  }
  return true;
}

RunSession::RunSession(const RunOptions& options) : mOptions(options) {}

bool RunSession::Start() {
  // Without --home the scripts' desktop shortcuts and data folder go to a scratch folder, so
  // checking a script never touches the operator's own profile.
  HeadlessOptions options;
  options.home = mOptions.home;
  options.startDirectory = mOptions.scriptDir;
  options.moduleName = Utf8ToWideString(mOptions.exe.c_str());
  options.commandLine = Utf8ToWideString(mOptions.cmd.c_str());
  options.embeddedScripts = mOptions.embedded;
  // The screen size and the pages are set on the UI before the headless shell starts, so they are
  // in place when the start-up runs.
  ui.screen = {mOptions.screenW, mOptions.screenH};
  for (const auto& [url, page] : mOptions.pages) ui.AddPage(url, page);
  if (!headless.Start(options)) {
    // A failed start with no shell is the case of a folder that could not be entered; the message
    // is only printed when a folder was named.
    if (headless.shell == nullptr && !mOptions.scriptDir.empty())
      std::fprintf(stderr, "zolva-script: cannot enter %s\n", mOptions.scriptDir.c_str());
    return false;
  }
  shell = headless.shell;
  shell->options.stopAfterScripts = true;
  const bool ran = RunStartupScripts(*shell);
  // The script outcome becomes the shell's exit code, 0 or 1, which RunCommand reports and JSON
  // output includes.
  shell->exitCode = ran ? 0 : 1;

  // Clicks run only after successful scripts, in the order given. Each one presses the centre of
  // the button rect: {10, 20, 110, 60} is clicked at (60, 40).
  if (ran)
    for (auto [frameId, index] : mOptions.clicks) {
      FrameWindow* frame = shell->launcher.Frame(_dword(frameId));
      // A missing frame or an index out of range is traced and skipped; it does not fail the run.
      if (frame == nullptr || index < 0 || size_t(index) >= frame->buttons.size()) {
        OutputTrace(u"zolva-script: no button %d on frame %d", index, frameId);
        continue;
      }
      const Ui::Rect& r = frame->buttons[size_t(index)].rect;
      ui.Click(frame->window, r.left + r.Width() / 2, r.top + r.Height() / 2);
    }
  return ran;
}

std::vector<std::string> RunSession::Log() const {
  std::vector<std::string> lines;
  // Each UTF-16 log line is converted separately, in the order the headless shell logged them.
  for (const std::u16string& line : headless.log) lines.push_back(WideToUtf8String(line.c_str()));
  return lines;
}

// Stopping the headless shell is what tears down the shell and the scratch home the header
// describes.
RunSession::~RunSession() { headless.Stop(); }

int RunCommand(int argc, char** argv) {
  RunOptions options;
  for (int i = 0; i < argc; i++)
    if (!ParseRunOption(argc, argv, i, options)) {
      // The page file's error is already printed, so this exits with 2 without the usage text.
      if (options.badPage) return 2;
      std::fprintf(stderr, "usage: zolva-script run [run options]\n");
      PrintRunOptions();
      return 2;
    }
  std::string output;
  int exitCode = 1;
  {
    RunSession session(options);
    const bool ran = session.Start();
    // If the scripts failed but a shell exists, run still prints the JSON (with exit code 1); only
    // a missing shell ends without output.
    if (!ran && session.shell == nullptr) return 1;
    Shell* shell = session.shell;
    Json journey = nullptr;
    bool reached = false;
    // The journey runs only with --page pages and only after the scripts succeeded; otherwise the
    // key stays null and is left out.
    if (ran && !options.pages.empty()) journey = RunJourney(session, reached);
    Json frames = Json::array();
    // One entry per frame slot from 0 to kFrameCount - 1, null where none was made, so a frame's
    // position in the array is its id.
    for (int i = 0; i < kFrameCount; i++) frames.push_back(FrameJson(shell->launcher.Frame(_dword(i)), session.ui));
    Json out = {{"launcher", LauncherJson(shell->launcher)},
                {"mainWindow", MainWindowJson(shell->mainWindow)},
                {"frames", frames},
                {"exitCode", shell->exitCode}};
    if (!journey.is_null()) out["journey"] = journey;
    out["log"] = session.Log();
    exitCode = shell->exitCode;
    // A journey that stopped before the loader turns a successful script run into exit code 1, and
    // the stage is named on stderr.
    if (!journey.is_null() && !reached) {
      std::fprintf(stderr, "zolva-script: the journey stopped at stage %s before the loader\n",
                   journey["stage"].get<std::string>().c_str());
      exitCode = 1;
    }
    // Two-space indent, no ASCII escaping, and invalid UTF-8 replaced with U+FFFD instead of the
    // dump throwing.
    output = out.dump(2, ' ', false, Json::error_handler_t::replace);
  }
  std::puts(output.c_str());
  return exitCode;
}
