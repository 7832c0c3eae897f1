// Runs one hand-over the way the launcher does for "/copy <path>" and "/delete <path>", then
// appends "copy <path>" or "delete <path>" to the file named by ZOLVA_HANDOVER_TRACE (when set)
// so that a test sees which generations ran and in which order.
#include "Common/StringEncoding.h"
#include "Platform/FileSystem.h"
#include "Platform/Process.h"
#include "launcher/downloads/SelfUpdate.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace Zolva;

// The text after the switch, as the launcher script takes it from its command line.
bool FindSwitch(const std::string& line, const std::string& name, std::string& path) {
  const std::size_t at = line.find(name);
  if (at == std::string::npos) return false;
  path = line.substr(at + name.size());
  while (!path.empty() && path.back() == ' ') path.pop_back();
  return !path.empty();
}

void Trace(const std::string& line) {
  if (const char* file = std::getenv("ZOLVA_HANDOVER_TRACE"))
    std::ofstream(file, std::ios::app | std::ios::binary) << line << "\n";
}

} // namespace

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; i++) line += std::string(" ") + argv[i];
  line += " ";
  int quitState = 0;
  SelfUpdateHost host;
  host.setProgress = [](double) {};
  host.runLoop = [](const std::function<bool()>&) {};
  host.quitState = [&quitState] { return quitState; };
  host.setQuitState = [&quitState](int state) { quitState = state; };
  host.verifySignature = [](const char16_t*) { return false; };
  host.startProcess = [](const char16_t* commandLine) { return StartProcess(commandLine, u""); };
  host.handleOneMessage = [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); };
  host.clock = [] {
    return _dword(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
  };
  SelfUpdateSettings settings;
  settings.programPath = GetModulePath();
  std::string path;
  if (FindSwitch(line, " /copy ", path)) {
    RunCopyHandOver(host, Utf8ToWideString(path.c_str()), settings);
    Trace("copy " + path + (quitState == 2 ? " handed over" : " kept"));
  } else if (FindSwitch(line, " /delete ", path)) {
    RunDeleteHandOver(host, Utf8ToWideString(path.c_str()));
    Trace("delete " + path + (FileExists(Utf8ToWideString(path.c_str()).CStr()) ? " kept" : " gone"));
  }
  return 0;
}
