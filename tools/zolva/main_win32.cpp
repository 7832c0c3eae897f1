// zolva.exe: the shell's start-up, stage loop and shutdown on the Win32 backend.
// The backend first: it includes <windows.h> before the port takes back the names it claims.
#include "launcher/ui/win32/Win32Ui.h"
#include "launcher/ui/win32/browser/BrowserPages.h"

#include "ClientCommandLine.h"
#include "ClientFolders.h"
#include "Platform/FileSystem.h"
#include "launcher/Shell.h"

#include <windows.h>
#include <ole2.h>

#include <string>

namespace {

LPCWSTR Wide(const char16_t* text) { return reinterpret_cast<LPCWSTR>(text); }

// A windows-subsystem program has no console of its own. Text goes to the output its starter
// handed over (a pipe, a file or a console), else to the console of the command prompt that
// started it, else into a message box.
void ShowText(const Zolva::WString& text, bool isError) {
  Zolva::WString lines(text);
  lines.Replace(u"\n", u"\r\n");
  HANDLE out = GetStdHandle(isError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  const DWORD type = (out != nullptr && out != INVALID_HANDLE_VALUE) ? GetFileType(out) : FILE_TYPE_UNKNOWN;
  DWORD written = 0;
  if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE) {
    const std::string bytes = lines.ToUtf8();
    WriteFile(out, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    return;
  }
  if (type == FILE_TYPE_CHAR && WriteConsoleW(out, Wide(lines), lines.Length(), &written, nullptr)) return;
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
      // The prompt was printed before this text; a line break first keeps them apart.
      WriteConsoleW(console, L"\r\n", 2, &written, nullptr);
      WriteConsoleW(console, Wide(lines), lines.Length(), &written, nullptr);
      CloseHandle(console);
    }
    FreeConsole();
    return;
  }
  MessageBoxW(nullptr, Wide(text), L"zolva", MB_OK | (isError ? MB_ICONERROR : MB_ICONINFORMATION));
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const Zolva::ClientCommand command =
      Zolva::ParseClientCommandLine(reinterpret_cast<const char16_t*>(GetCommandLineW()));
  if (command.help) {
    ShowText(Zolva::ClientUsage(), false);
    return 0;
  }
  if (!command.error.IsEmpty()) {
    ShowText(command.error, true);
    return Zolva::kClientUsageError;
  }
  const Zolva::WString profile = Zolva::ClientProfileDirectory();
  Zolva::WString error;
  if (!Zolva::PrepareClientProfile(profile, error)) {
    ShowText(error, true);
    return 1;
  }
  if (!command.scriptDirectory.IsEmpty() && !Zolva::EnterScriptDirectory(command.scriptDirectory, error)) {
    ShowText(error, true);
    return Zolva::kClientUsageError;
  }

  // The browser control and the shell's link objects are COM objects of the thread that owns
  // the windows; OLE (drag and drop, in-place activation) needs the single-threaded apartment.
  const HRESULT ole = OleInitialize(nullptr);
  int code = 1;
  {
    Zolva::Ui::Win32Ui ui;
    Zolva::Ui::HostPagesInWebBrowser(ui);
    if (Zolva::Shell* shell = Zolva::CreateShell(ui)) {
      shell->options.commandLine = command.scriptCommandLine;
      shell->options.modulePath = Zolva::GetModulePath();
      shell->options.useEmbeddedScripts = command.scriptDirectory.IsEmpty();
      shell->options.profileDirectory = profile;
      code = Zolva::RunShell(*shell);
      Zolva::DestroyShell();
    }
  }
  if (SUCCEEDED(ole)) OleUninitialize();
  return code;
}
