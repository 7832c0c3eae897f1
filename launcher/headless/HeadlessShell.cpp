/*
 * Runs the shell headless, on the in-memory window system, and puts the process back as it found
 * it afterwards. Start saves the current folder, the output settings and the timestamp flag. It
 * then points the trace and error hooks at Capture, which appends each call's text to log, and
 * creates the shell with folders taken from the options. Stop undoes each step that Start got to,
 * guided by mCapturing, mEntered and mScratch, so it works after a failed Start too and is safe to
 * call twice; the destructor calls it.
 */
#include "launcher/headless/HeadlessShell.h"

#include "Platform/FileSystem.h"
#include "launcher/InstallLayout.h"

#include <atomic>
#include <chrono>

namespace Zolva {

namespace {

WString PathText(const std::filesystem::path& path) {
  const std::u16string text = path.u16string();
  return WString(text.c_str());
}

} // namespace

// Each call appends one entry and the lineEnd flag is ignored, so log holds the pieces exactly as
// the output code delivers them.
int HeadlessShell::Capture(const char16_t* text, void* user, bool) {
  static_cast<HeadlessShell*>(user)->log.emplace_back(text);
  return 0;
}

bool HeadlessShell::Start(const HeadlessOptions& options) {
  home = options.home;
  if (home.empty()) {
    // A scratch profile, so a headless run never touches the user's own.
    static std::atomic<int> counter{0};
    // The steady-clock count plus a process-wide counter gives two shells started in the same tick
    // different folders, for example "...-0" and "...-1".
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::error_code error;
    mScratch = std::filesystem::temp_directory_path(error) /
               ("zolva-headless-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(mScratch, error);
    home = mScratch;
  }
  mSavedDirectory = GetCurrentDir();
  if (!options.startDirectory.empty()) {
    // Returning here leaves nothing captured and mEntered unset; Stop still removes the scratch
    // folder.
    if (EnterDirectory(PathText(options.startDirectory).CStr()).IsEmpty()) return false;
    mEntered = true;
  }
  mSavedOutput = GetOutputSettings();
  mSavedStamp = gOutputTimestamp;
  // The flag is set before the hooks change, so Stop restores them even when CreateShell fails
  // below.
  mCapturing = true;
  gOutputTimestamp = false;
  OutputSettings& settings = GetOutputSettings();
  settings.traceHook = Capture;
  settings.traceUser = this;
  settings.errorHook = Capture;
  settings.errorUser = this;

  shell = CreateShell(ui);
  if (shell == nullptr) return false;
  shell->options.commandLine = options.commandLine;
  // The current folder has already been switched to the start folder, so the module path points
  // into that folder.
  shell->options.modulePath = JoinPathText(GetCurrentDir(), options.moduleName.CStr());
  shell->options.useEmbeddedScripts = options.embeddedScripts;
  shell->options.applyLogSink = false;
  shell->options.profileDirectory = PathText(home);
  shell->options.desktopDirectory =
      options.desktop.empty() ? JoinPathText(shell->options.profileDirectory, u"Desktop") : PathText(options.desktop);
  // A pump that waits forever without a quit makes the shell leave its loops.
  ui.onGiveUp = [this] {
    if (shell != nullptr) shell->state.quitState = 1;
  };
  return true;
}

void HeadlessShell::Stop() {
  if (shell != nullptr) {
    // The shell is destroyed while Capture is still installed, so anything it writes during
    // teardown still reaches log.
    DestroyShell();
    shell = nullptr;
  }
  if (mCapturing) {
    GetOutputSettings() = mSavedOutput;
    gOutputTimestamp = mSavedStamp;
    mCapturing = false;
  }
  if (mEntered) {
    EnterDirectory(mSavedDirectory.CStr());
    mEntered = false;
  }
  if (!mScratch.empty()) {
    std::error_code error;
    // Errors are ignored; a folder that cannot be fully removed is simply left behind.
    std::filesystem::remove_all(mScratch, error);
    mScratch.clear();
  }
}

HeadlessShell::~HeadlessShell() { Stop(); }

} // namespace Zolva
