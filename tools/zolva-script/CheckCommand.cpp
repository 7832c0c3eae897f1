#include "CheckCommand.h"

#include "Common/StringEncoding.h"
#include "RunCommand.h"
#include "Script/LuaScriptManager.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <iterator>
#include <string>
#include <system_error>

using namespace Zolva;

namespace {

int gScriptErrors = 0;
std::string gFile; // the checked file, named in its errors instead of the copy's name

void PrintScriptError(const char16_t* text) {
  ++gScriptErrors;
  std::string line = WideToUtf8String(text);
  const std::string copy = "launcher.lua:";
  if (line.compare(0, copy.size(), copy) == 0) line = gFile + ":" + line.substr(copy.size());
  std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace

int CheckCommand(const char* file) {
  std::error_code error;
  std::ifstream in(file, std::ios::binary);
  if (!in || std::filesystem::is_directory(file, error)) {
    std::fprintf(stderr, "zolva-script: cannot read %s\n", file);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::fprintf(stderr, "zolva-script: cannot read %s\n", file);
    return 1;
  }
  gFile = file;
  gScriptErrors = 0;
  // The script runs as the launcher script of a folder of its own, so no config.lua or other
  // file beside it takes part.
  std::filesystem::path folder;
  std::random_device random;
  do {
    folder = std::filesystem::temp_directory_path() / ("zolva-script-check-" + std::to_string(random()));
  } while (!std::filesystem::create_directory(folder, error) && !error);
  if (error) {
    std::fprintf(stderr, "zolva-script: cannot make a scratch folder: %s\n", error.message().c_str());
    return 1;
  }
  std::ofstream(folder / "launcher.lua", std::ios::binary) << text;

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
