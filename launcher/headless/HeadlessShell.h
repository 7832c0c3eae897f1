#pragma once
// The shell on the in-memory window system, with its log captured and its files kept in
// folders of the caller's choosing (or a scratch folder that goes with it). zolva-script's run
// and render commands and the shell's tests all start the shell this one way.
#include "Common/Output.h"
#include "launcher/Shell.h"
#include "launcher/ui/fake/FakeUi.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Zolva {

struct HeadlessOptions {
  std::filesystem::path home; // the profile; empty: a scratch folder
  std::filesystem::path desktop; // empty: "Desktop" in the profile
  std::filesystem::path startDirectory; // entered while the shell lives; empty: stay
  WString moduleName = u"launcher.exe"; // the program's file, in the start folder
  WString commandLine;
  bool embeddedScripts = true;
};

class HeadlessShell {
public:
  HeadlessShell() = default;
  ~HeadlessShell();
  HeadlessShell(const HeadlessShell&) = delete;
  HeadlessShell& operator=(const HeadlessShell&) = delete;

  // Captures the log, enters the start folder and creates the shell (scripts not run yet).
  // False when the start folder cannot be entered; the shell then stays null.
  bool Start(const HeadlessOptions& options);
  // Destroys the shell, gives the log hooks and the current folder back, removes the scratch
  // folder. The destructor does it when not done before.
  void Stop();

  Ui::FakeUi ui;
  Shell* shell = nullptr;
  std::vector<std::u16string> log; // every trace and error line, in order
  std::filesystem::path home; // the profile in use

private:
  static int Capture(const char16_t* text, void* user, bool lineEnd);
  OutputSettings mSavedOutput;
  bool mSavedStamp = true;
  bool mCapturing = false;
  WString mSavedDirectory;
  bool mEntered = false;
  std::filesystem::path mScratch;
};

} // namespace Zolva
