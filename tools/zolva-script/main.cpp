// zolva-script: check, run and render (CheckCommand.cpp, RunCommand.cpp, RenderCommand.cpp).
// Exit code 2 on bad usage.
#include "CheckCommand.h"
#include "RenderCommand.h"
#include "RunCommand.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "run") == 0) return RunCommand(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "render") == 0) return RenderCommand(argc - 2, argv + 2);
  if (argc != 3 || std::strcmp(argv[1], "check") != 0) {
    std::fprintf(stderr,
                 "usage: zolva-script check FILE.lua | run [options] [SCRIPT_DIR] | render [options] --out FILE.png\n");
    return 2;
  }
  return CheckCommand(argv[2]);
}
