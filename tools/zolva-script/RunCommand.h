#pragma once
// zolva-script run: the shell's start-up on the in-memory window system. RunSession is that
// start-up on its own, so other commands (render) run the scripts exactly as run does.
#include "Common/WString.h"
#include "launcher/headless/HeadlessShell.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// zolva-script run [options] [SCRIPT_DIR]: argc/argv are the arguments after "run".
int RunCommand(int argc, char** argv);

struct RunOptions {
  std::string cmd, exe = "launcher.exe", home, scriptDir;
  int screenW = 1920, screenH = 1080;
  bool embedded = true;
  std::vector<std::pair<int, int>> clicks; // frame, button index
  std::vector<std::pair<std::u16string, Zolva::Ui::FakePage>> pages; // --page URL=FILE, read
  bool badPage = false; // a --page file was refused (its error is printed already)
};

// Takes the run option at argv[i] (moving i past its value); false when it is not one.
bool ParseRunOption(int argc, char** argv, int& i, RunOptions& options);
void PrintRunOptions();

// Start-up steps 1 to 10 with the options (and the --page pages), then the --click presses. The log goes to Log();
// the destructor destroys the shell, returns to the first folder and removes the scratch home.
class RunSession {
public:
  explicit RunSession(const RunOptions& options);
  ~RunSession();
  RunSession(const RunSession&) = delete;
  RunSession& operator=(const RunSession&) = delete;

  // False when the script folder cannot be entered (shell stays null) or the scripts failed.
  bool Start();
  // The log lines so far, as UTF-8.
  std::vector<std::string> Log() const;

  Zolva::HeadlessShell headless;
  Zolva::Ui::FakeUi& ui = headless.ui;
  Zolva::Shell* shell = nullptr;

private:
  RunOptions mOptions;
};
