/*
 * Launches the zpack program in its own process with the arguments passed straight through, and
 * returns its exit status together with its standard output and error. That output is gathered in
 * one temporary file with a random name, and the file is removed once read. On Windows, Run builds
 * a quoted UTF-16 command line and waits on CreateProcessW. Elsewhere, Start forks and execs,
 * Finish waits and reads the file, and Run is simply Start followed by Finish.
 */
#include "ZpackRunner.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace Zolva::Test {

namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path OwnFolder() {
#ifdef _WIN32
  wchar_t buffer[MAX_PATH * 4];
  DWORD length = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
  return std::filesystem::path(std::wstring(buffer, length)).parent_path();
#else
  std::error_code error;
  // Reads the Linux /proc link to the running executable. On failure the error is swallowed and
  // the path is empty, so Program returns a bare "zpack".
  return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
#endif
}

std::filesystem::path OutputFileName() {
  static std::random_device device;
  return std::filesystem::temp_directory_path() / ("zpack-run-" + std::to_string(device()) + ".out");
}

#ifdef _WIN32
// The command line a Windows program splits back into the same arguments.
std::wstring Quote(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}
#endif

} // namespace

std::filesystem::path ZpackRunner::Program() {
#ifdef _WIN32
  const char* name = "zpack.exe";
#else
  const char* name = "zpack";
#endif
  if (const char* tools = std::getenv("ZOLVA_TEST_TOOLS")) return std::filesystem::path(tools) / name;
  return OwnFolder() / name;
}

#ifdef _WIN32

ZpackResult ZpackRunner::Run(const std::vector<std::string>& arguments, const std::filesystem::path& input) {
  ZpackResult result;
  std::filesystem::path outputPath = OutputFileName();
  std::wstring line = Quote(Program().wstring());
  for (const std::string& argument : arguments) {
    // UTF-8 never needs more UTF-16 units than bytes, so size+1 units is enough. A failed
    // conversion leaves the argument empty.
    std::wstring wide(argument.size() + 1, L'\0');
    const int units =
        MultiByteToWideChar(CP_UTF8, 0, argument.data(), int(argument.size()), wide.data(), int(wide.size()));
    wide.resize(std::size_t(units > 0 ? units : 0));
    line += L" " + Quote(wide);
  }
  // The handles must be inheritable, and CreateProcessW is passed TRUE for inheritance, for the
  // child to receive them. Output and error share one handle, so their text interleaves in one
  // file.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE output = CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE in = CreateFileW(input.empty() ? L"NUL" : input.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process{};
  // The line goes as a writable buffer because CreateProcessW may modify it. If the process cannot
  // start, status stays -1.
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    result.status = int(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(output);
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  result.output = ReadAll(outputPath);
  std::error_code ignored;
  std::filesystem::remove(outputPath, ignored);
  return result;
}

#else

int ZpackRunner::Start(const std::vector<std::string>& arguments, const std::filesystem::path& outputFile,
                       const std::filesystem::path& input) {
  // argv is built before fork and points into program and copies, which stay alive until execv
  // runs in the child.
  std::string program = Program().string();
  std::vector<char*> argv;
  argv.push_back(program.data());
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = ::open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    if (in >= 0) dup2(in, 0);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails, so Finish then reports 127.
    _exit(127);
  }
  return int(pid);
}

ZpackResult ZpackRunner::Finish(int pid, const std::filesystem::path& outputFile) {
  ZpackResult result;
  int status = 0;
  // Retries when a signal interrupts the wait. For example, SIGTERM (15) yields 143.
  while (waitpid(pid_t(pid), &status, 0) < 0 && errno == EINTR) {}
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  result.output = ReadAll(outputFile);
  std::error_code ignored;
  std::filesystem::remove(outputFile, ignored);
  return result;
}

ZpackResult ZpackRunner::Run(const std::vector<std::string>& arguments, const std::filesystem::path& input) {
  std::filesystem::path outputPath = OutputFileName();
  return Finish(Start(arguments, outputPath, input), outputPath);
}

#endif

} // namespace Zolva::Test
