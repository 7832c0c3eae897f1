// The built zolva.exe (beside this test program): what it carries, read with the program
// loaded as data, and how it answers on its command line.
#include "ClientCommandLine.h"
#include "Common/MemoryBlock.h"
#include "Platform/FileSystem.h"
#include "Platform/Resources.h"
#include "ZolvaExeResources.h"
#include "unit/Platform/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

using namespace Zolva;
using namespace ZolvaTest;

namespace {

WString ZolvaExePath() {
  WString self = GetModulePath();
  return self.Substring(0, self.FindLastChar(u'\\') + 1) + u"zolva.exe";
}

LPCWSTR Wide(const char16_t* text) { return reinterpret_cast<LPCWSTR>(text); }

// The program mapped as data: its resources are there, none of its code runs.
class ZolvaExeResources : public ::testing::Test {
protected:
  void SetUp() override {
    mModule = LoadLibraryExW(Wide(ZolvaExePath()), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(mModule, nullptr) << "cannot load " << ZolvaExePath().ToUtf8() << " as data: " << GetLastError();
  }
  void TearDown() override {
    if (mModule != nullptr) FreeLibrary(mModule);
  }

  std::string Resource(LPCWSTR name, LPCWSTR type) {
    HRSRC found = FindResourceW(mModule, name, type);
    if (found == nullptr) return std::string();
    HGLOBAL loaded = LoadResource(mModule, found);
    const char* bytes = loaded != nullptr ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    return bytes != nullptr ? std::string(bytes, SizeofResource(mModule, found)) : std::string();
  }

  HMODULE mModule = nullptr;
};

BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR names) {
  if (!IS_INTRESOURCE(name))
    reinterpret_cast<std::set<std::string>*>(names)->insert(WString(reinterpret_cast<const char16_t*>(name)).ToUtf8());
  return TRUE;
}

std::string SourceFile(const char* relative) {
  std::ifstream in(std::string(ZOLVA_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST_F(ZolvaExeResources, CarriesEveryEmbeddedFileUnderItsName) {
  std::set<std::string> expected, found;
  for (const char16_t* name : kZolvaExeResources) expected.insert(WString(name).ToUtf8());
  EnumResourceNamesW(mModule, L"ZOLVARES", CollectName, reinterpret_cast<LONG_PTR>(&found));
  EXPECT_EQ(found, expected);
  EXPECT_TRUE(expected.count("LAUNCHER.LUA") && expected.count("IDR_LOADING"));

  int images = 0;
  for (const std::string& name : expected) {
    MemoryBlock block;
    // The lookup the shell makes, in another letter case.
    WString lower = WString::FromUtf8(name.c_str());
    lower.ToLower();
    ASSERT_TRUE(LoadResourceBlock(mModule, lower, block)) << name;
    const std::string bytes(reinterpret_cast<const char*>(block.Data()), block.Size());
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".PNG") == 0) {
      EXPECT_EQ(bytes.substr(0, 4), "\x89PNG") << name;
      ++images;
    }
  }
  EXPECT_GE(images, 58);

  MemoryBlock script, loading;
  ASSERT_TRUE(LoadResourceBlock(mModule, u"launcher.lua", script));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(script.Data()), script.Size()),
            SourceFile("resources/LAUNCHER.LUA"));
  ASSERT_TRUE(LoadResourceBlock(mModule, u"IDR_LOADING", loading));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(loading.Data()), 4), "GIF8");
}

TEST_F(ZolvaExeResources, ManifestAsksForCommonControlsDpiAwarenessAndTheUsersRights) {
  const std::string manifest = Resource(MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_FALSE(manifest.empty());
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(manifest.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                          "PerMonitorV2, system</dpiAwareness>"),
            std::string::npos);
  EXPECT_NE(manifest.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>"),
            std::string::npos);
  EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"), std::string::npos);
}

TEST_F(ZolvaExeResources, VersionRecordAndProgramIcon) {
  const std::string record = Resource(MAKEINTRESOURCEW(1), RT_VERSION);
  ASSERT_FALSE(record.empty());
  // VerQueryValue wants a writable copy of the record.
  std::string copy = record;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT size = 0;
  ASSERT_TRUE(VerQueryValueW(copy.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));
  struct Field {
    const wchar_t* path;
    const char* value;
  } fields[] = {
      {L"\\StringFileInfo\\040904b0\\ProductName", "zolva"},
      {L"\\StringFileInfo\\040904b0\\OriginalFilename", "zolva.exe"},
      {L"\\StringFileInfo\\040904b0\\FileVersion", ZOLVA_CLIENT_VERSION},
  };
  for (const Field& field : fields) {
    wchar_t* text = nullptr;
    ASSERT_TRUE(VerQueryValueW(copy.data(), field.path, reinterpret_cast<void**>(&text), &size));
    EXPECT_EQ(WString(reinterpret_cast<const char16_t*>(text)).ToUtf8(), field.value);
  }
  const std::string version =
      std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
      std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(version, ZOLVA_CLIENT_VERSION);

  // The windows ask for icon 101; each size the system picks from its group is there.
  std::string group = Resource(MAKEINTRESOURCEW(101), RT_GROUP_ICON);
  ASSERT_FALSE(group.empty());
  for (int pixels : {16, 32, 48}) {
    const int id = LookupIconIdFromDirectoryEx(reinterpret_cast<BYTE*>(group.data()), TRUE, pixels, pixels, 0);
    ASSERT_NE(id, 0) << pixels;
    const std::string image = Resource(MAKEINTRESOURCEW(id), RT_ICON);
    ASSERT_GE(image.size(), 40u) << pixels;
    EXPECT_EQ(*reinterpret_cast<const LONG*>(image.data() + 4), pixels); // the image's width
  }
}

namespace {

struct RunResult {
  DWORD exitCode = 0xFFFFFFFF;
  std::string output; // standard output and error together
};

// Starts zolva.exe with arguments; output (when given) goes to that handle.
bool StartZolva(const WString& arguments, HANDLE output, PROCESS_INFORMATION& process) {
  STARTUPINFOW start{};
  start.cb = sizeof(start);
  if (output != nullptr) {
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = output;
    start.hStdError = output;
  }
  WString commandLine = WString(u"\"") + ZolvaExePath() + u"\" " + arguments;
  std::wstring line(reinterpret_cast<const wchar_t*>(commandLine.CStr()));
  return CreateProcessW(nullptr, line.data(), nullptr, nullptr, output != nullptr, 0, nullptr, nullptr, &start,
                        &process) != FALSE;
}

// Waits for the process to end (a minute at most, then it is ended) and closes it.
DWORD Finish(PROCESS_INFORMATION& process) {
  DWORD code = 0xFFFFFFFF;
  if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
    GetExitCodeProcess(process.hProcess, &code);
  else
    TerminateProcess(process.hProcess, 0xFFFFFFFF);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return code;
}

// Runs zolva.exe with arguments, its output into a pipe, and waits for it to end.
RunResult RunZolva(const WString& arguments) {
  RunResult result;
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return result;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  PROCESS_INFORMATION process{};
  const bool started = StartZolva(arguments, writeEnd, process);
  CloseHandle(writeEnd);
  if (started) {
    // Read what is there until the program has ended, not until the pipe ends: a helper
    // process the system starts on the program's behalf may inherit the pipe and outlive it.
    const auto drain = [&] {
      char buffer[4096];
      DWORD available = 0, count = 0;
      while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
             ReadFile(readEnd, buffer, sizeof(buffer), &count, nullptr) && count > 0)
        result.output.append(buffer, count);
    };
    for (int attempt = 0; attempt < 600 && WaitForSingleObject(process.hProcess, 100) == WAIT_TIMEOUT; ++attempt)
      drain();
    result.exitCode = Finish(process);
    drain();
  }
  CloseHandle(readEnd);
  return result;
}

struct WindowSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK FindMainWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  if (owner != search->processId || std::wstring(className) != L"Zolva Main Window" || !IsWindowVisible(window))
    return TRUE;
  search->found = window;
  return FALSE;
}

std::string WithCrLf(const WString& text) {
  WString lines(text);
  lines.Replace(u"\n", u"\r\n");
  return lines.ToUtf8();
}

} // namespace

TEST(ZolvaExe, HelpAndUsageMistakesAnswerOnTheOutputItWasGiven) {
  const RunResult help = RunZolva(u"/noshortcut --help");
  EXPECT_EQ(help.exitCode, 0u);
  EXPECT_EQ(help.output, WithCrLf(ClientUsage()));

  const RunResult noFolder = RunZolva(u"--script-dir");
  EXPECT_EQ(noFolder.exitCode, DWORD(kClientUsageError));
  EXPECT_EQ(noFolder.output, "zolva: --script-dir needs a folder\r\n");

  TempFolder empty;
  const RunResult noScript = RunZolva(WString(u"--script-dir \"") + empty.Text() + u"\"");
  EXPECT_EQ(noScript.exitCode, DWORD(kClientUsageError));
  EXPECT_EQ(noScript.output, "zolva: no launcher.lua in " + WithCrLf(empty.Text() + u"\n"));
}

// The program on the Win32 backend under the test display: a script that goes straight to the
// loader stage (no page needed) brings up the main window, and a close notification from
// outside ends the run normally.
TEST(ZolvaExe, RunsAScriptAndEndsWhenToldToClose) {
  TempFolder folder;
  WriteBytes(folder / "launcher.lua",
             "_launcher.title = \"Zolva smoke\"\n"
             "_launcher.appName = \"zolvasmoke\"\n"
             "_launcher.useCurrentPath = true\n"
             "_launcher:startLoader(\"zolva3d.lod\")\n");
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(StartZolva(WString(u"--script-dir \"") + folder.Text() + u"\"", nullptr, process));
  WindowSearch search{process.dwProcessId, nullptr};
  // Waiting for the window, not timing anything: a minute is far more than it takes.
  for (int attempt = 0; attempt < 600 && search.found == nullptr; ++attempt) {
    if (WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) break;
    EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&search));
  }
  EXPECT_NE(search.found, nullptr) << "no main window";
  if (search.found != nullptr) PostMessageW(search.found, 1092 /* MSG_NOTIFYCLOSE */, 0, 0);
  EXPECT_EQ(Finish(process), 0u);
  // Start-up went as far as the data folder, which the script put beside itself.
  EXPECT_TRUE(std::filesystem::is_directory(folder / "data"));
}
