#include "Platform/Process.h"

#include "Common/WString.h"

#include <windows.h>

namespace Zolva {

bool StartProcess(const char16_t* commandLine, const char16_t* workingDirectory) {
  WString command(commandLine ? commandLine : u"");
  command.Trim(u" \t");
  // The system's limit for a command line, terminator included.
  if (command.IsEmpty() || command.Length() >= 32767) return false;

  // The call may write into the command line, so it gets a copy of its own.
  std::u16string writable(command.CStr(), command.Length());
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_FORCEOFFFEEDBACK;
  PROCESS_INFORMATION process{};
  const wchar_t* directory = (workingDirectory != nullptr && *workingDirectory != 0)
                                 ? reinterpret_cast<const wchar_t*>(workingDirectory)
                                 : nullptr;
  if (!CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(writable.data()), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT, nullptr, directory, &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

} // namespace Zolva
