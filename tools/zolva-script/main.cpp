// zolva-script check FILE.lua: runs a script in a fresh script state and prints its errors.
// (run and render: RunCommand.cpp, RenderCommand.cpp.)
// Exit code 0 when the script ran without error, 1 when it failed, 2 on bad usage.
#include "Common/MemoryBlock.h"
#include "Common/Output.h"
#include "Common/StringEncoding.h"
#include "Platform/FileSystem.h"
#include "Script/LuaScriptManager.h"
#include "RenderCommand.h"
#include "RunCommand.h"

#include <cstdio>
#include <cstring>

using namespace Zolva;

namespace {

int PrintError(const char16_t* text, void*, bool lineEnd) {
  std::fputs(WideToUtf8String(text).c_str(), stderr);
  if (lineEnd) std::fputs("\n", stderr);
  return 0;
}

int Discard(const char16_t*, void*, bool) { return 0; }

} // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "run") == 0) return RunCommand(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "render") == 0) return RenderCommand(argc - 2, argv + 2);
  if (argc != 3 || std::strcmp(argv[1], "check") != 0) {
    std::fprintf(stderr,
                 "usage: zolva-script check FILE.lua | run [options] [SCRIPT_DIR] | render [options] --out FILE.png\n");
    return 2;
  }
  // Errors go to standard error once; the trace channel stays quiet.
  gOutputTimestamp = false;
  OutputSettings& settings = GetOutputSettings();
  settings.traceHook = Discard;
  settings.errorHook = PrintError;
  LuaScriptManager manager;
  const WString path = Utf8ToWideString(argv[2]);
  MemoryBlock block;
  if (!ReadFileToBlock(block, path.CStr())) {
    std::fprintf(stderr, "zolva-script: cannot read %s\n", argv[2]);
    return 1;
  }
  manager.RunBuffer(block, kScriptDiscardResult);
  const bool failed = manager.GetLastErrorText()[0] != 0;
  if (!failed) std::printf("%s: ok\n", argv[2]);
  return failed ? 1 : 0;
}
