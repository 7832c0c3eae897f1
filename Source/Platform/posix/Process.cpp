#include "Platform/Process.h"

#include "Platform/posix/PosixText.h"
#include "Platform/posix/Spawn.h"

namespace Zolva {

bool StartProcess(const char16_t* commandLine, const char16_t* workingDirectory) {
  std::vector<std::string> arguments = Posix::SplitToUtf8(commandLine);
  if (arguments.empty()) return false;
  // The program is a path in the engine's form; the arguments are handed on as they are.
  arguments[0] = Posix::ToNativePath(Posix::FromUtf8(arguments[0]));
  return Posix::SpawnDetached(arguments, Posix::ToNativePath(workingDirectory));
}

} // namespace Zolva
