#include "CheckCommand.h"

#include "Common/StringEncoding.h"
#include "RunCommand.h"
#include "Script/LuaScriptManager.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

using namespace Zolva;

namespace {

int gScriptErrors = 0;

void PrintScriptError(const char16_t* text) {
  ++gScriptErrors;
  std::fprintf(stderr, "%s\n", WideToUtf8String(text).c_str());
}

} // namespace

int CheckCommand(const char* file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  if (!in || !(text << in.rdbuf())) {
    std::fprintf(stderr, "zolva-script: cannot read %s\n", file);
    return 1;
  }
  // The script runs as the launcher script of a folder of its own, so no config.lua or other
  // file beside it takes part.
  std::error_code error;
  std::filesystem::path folder;
  std::random_device random;
  do {
    folder = std::filesystem::temp_directory_path() / ("zolva-script-check-" + std::to_string(random()));
  } while (!std::filesystem::create_directory(folder, error) && !error);
  if (error) {
    std::fprintf(stderr, "zolva-script: cannot make a scratch folder: %s\n", error.message().c_str());
    return 1;
  }
  std::ofstream(folder / "launcher.lua", std::ios::binary) << text.str();

  int exitCode = 1;
  {
    // The shell takes the process's script manager when there is one: this one reports errors.
    LuaScriptManager manager;
    manager.SetErrorListener(PrintScriptError);
    RunOptions options;
    options.scriptDir = folder.string();
    options.embedded = false;
    RunSession session(options);
    const bool ran = session.Start();
    if (session.shell == nullptr) std::fprintf(stderr, "zolva-script: the script could not be started\n");
    exitCode = ran && gScriptErrors == 0 ? 0 : 1;
  }
  std::filesystem::remove_all(folder, error);
  if (exitCode == 0) std::printf("%s: ok\n", file);
  return exitCode;
}
