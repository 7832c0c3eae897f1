#include "OutputFile.h"
#include "ToolSupport.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ZPack {

namespace {

std::string RandomSuffix() {
  static std::mt19937_64 generator(std::random_device{}() ^
                                   std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
  char suffix[40];
  std::snprintf(suffix, sizeof suffix, ".zpack-%016llx.tmp", static_cast<unsigned long long>(generator()));
  return suffix;
}

// Temporary files alive right now, for removal when a signal ends the process. Fixed storage:
// the handler may only touch memory that is already there.
constexpr int kMaxTemporaries = 4;
constexpr std::size_t kMaxTemporaryPath = 4096;
#ifdef _WIN32
using PathUnit = wchar_t;
#else
using PathUnit = char;
#endif
PathUnit gTemporaries[kMaxTemporaries][kMaxTemporaryPath];
volatile int gTemporaryUsed[kMaxTemporaries];

void RemoveTemporaries() {
  for (int i = 0; i < kMaxTemporaries; ++i) {
    if (!gTemporaryUsed[i]) continue;
#ifdef _WIN32
    DeleteFileW(gTemporaries[i]);
#else
    ::unlink(gTemporaries[i]);
#endif
    gTemporaryUsed[i] = 0;
  }
}

#ifdef _WIN32
BOOL WINAPI OnConsoleEvent(DWORD) {
  RemoveTemporaries();
  return FALSE; // the default handling ends the process
}
#else
void OnEndingSignal(int number) {
  RemoveTemporaries();
  std::signal(number, SIG_DFL);
  std::raise(number);
}
#endif

// Installs the clean-up once; a command that catches these signals itself (to stop cleanly and
// return through the destructors) keeps its own handler.
void InstallCleanup() {
  static bool installed = false;
  if (installed) return;
  installed = true;
#ifdef _WIN32
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(number, OnEndingSignal);
  }
#endif
}

int Remember(const std::string& path) {
#ifdef _WIN32
  Zolva::WString wide = Wide(path);
  const std::size_t units = std::size_t(wide.Length());
#else
  const std::size_t units = path.size();
#endif
  if (units >= kMaxTemporaryPath) return -1;
  for (int i = 0; i < kMaxTemporaries; ++i) {
    if (gTemporaryUsed[i]) continue;
#ifdef _WIN32
    std::memcpy(gTemporaries[i], wide.CStr(), (units + 1) * sizeof(wchar_t));
#else
    std::memcpy(gTemporaries[i], path.c_str(), units + 1);
#endif
    gTemporaryUsed[i] = 1;
    return i;
  }
  return -1;
}

void Forget(const std::string& path) {
  for (int i = 0; i < kMaxTemporaries; ++i) {
    if (!gTemporaryUsed[i]) continue;
#ifdef _WIN32
    Zolva::WString wide = Wide(path);
    if (std::wcscmp(gTemporaries[i], reinterpret_cast<const wchar_t*>(wide.CStr())) == 0) gTemporaryUsed[i] = 0;
#else
    if (path == gTemporaries[i]) gTemporaryUsed[i] = 0;
#endif
  }
}

} // namespace

#ifdef _WIN32

namespace {
const wchar_t* WidePath(const Zolva::WString& text) { return reinterpret_cast<const wchar_t*>(text.CStr()); }
} // namespace

bool OutputFile::Create(const std::string& path) {
  Discard();
  if (path.empty()) return false;
  Zolva::WString wide = Wide(path);
  // OUT is opened once and the open handle tells what it is: opening a named pipe to look at it
  // would take the reader's connection, and a second open would find the pipe busy.
  HANDLE existing = CreateFileW(WidePath(wide), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing != INVALID_HANDLE_VALUE) {
    const DWORD type = GetFileType(existing);
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
      mDirect = true;
      mHandle = existing;
      return true;
    }
    ::CloseHandle(existing);
  } else if (GetLastError() == ERROR_PIPE_BUSY) {
    return false; // a pipe whose reader serves someone else: never replaced by a file
  }
  mDirect = false;
  DWORD attributes = GetFileAttributesW(WidePath(wide));
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  mFinal = path;
  InstallCleanup();
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string temporary = path + RandomSuffix();
    Zolva::WString wideTemporary = Wide(temporary);
    // CREATE_NEW fails on anything already there, a link included.
    HANDLE handle =
        CreateFileW(WidePath(wideTemporary), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return false;
    }
    mHandle = handle;
    mTemporary = temporary;
    Remember(temporary);
    return true;
  }
  return false;
}

bool OutputFile::Write(const void* data, Zolva::_dword length) {
  const char* at = static_cast<const char*>(data);
  while (length > 0) {
    DWORD put = 0;
    if (mHandle == nullptr || !WriteFile(static_cast<HANDLE>(mHandle), at, length, &put, nullptr) || put == 0)
      return false;
    at += put;
    length -= put;
  }
  return true;
}

bool OutputFile::Restart() {
  if (mDirect || mHandle == nullptr) return false;
  HANDLE handle = static_cast<HANDLE>(mHandle);
  LARGE_INTEGER zero{};
  return SetFilePointerEx(handle, zero, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
}

bool OutputFile::CloseHandle() {
  if (mHandle == nullptr) return true;
  bool closed = ::CloseHandle(static_cast<HANDLE>(mHandle)) != 0;
  mHandle = nullptr;
  return closed;
}

bool OutputFile::IsOpen() const { return mHandle != nullptr; }

namespace {
bool RenameOver(const std::string& from, const std::string& to) {
  Zolva::WString wideFrom = Wide(from), wideTo = Wide(to);
  return MoveFileExW(WidePath(wideFrom), WidePath(wideTo), MOVEFILE_REPLACE_EXISTING) != 0;
}
void RemovePath(const std::string& path) {
  Zolva::WString wide = Wide(path);
  DeleteFileW(WidePath(wide));
}
} // namespace

#else

bool OutputFile::Create(const std::string& path) {
  Discard();
  if (path.empty()) return false;
  // A link stays a link: its target gets the content. A link to nothing is refused rather
  // than made to create a file somewhere else.
  std::string target = path;
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return false;
    target = resolved;
    std::free(resolved);
  }
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) return false;
  mDirect = exists && !S_ISREG(info.st_mode);
  if (mDirect) {
    // A reader that goes away must fail the write, not end the process before it can report.
    std::signal(SIGPIPE, SIG_IGN);
    do mFd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    while (mFd < 0 && errno == EINTR);
    return mFd >= 0;
  }
  mFinal = target;
  InstallCleanup();
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string temporary = target + RandomSuffix();
    // Exclusive and without following a link: a name planted in the folder is never written through.
    mFd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (mFd < 0) {
      if (errno == EEXIST || errno == EINTR) continue;
      return false;
    }
    mTemporary = temporary;
    Remember(temporary);
    // A file that is replaced keeps its permissions.
    if (exists) (void)::fchmod(mFd, info.st_mode & 07777);
    return true;
  }
  return false;
}

bool OutputFile::Write(const void* data, Zolva::_dword length) {
  const char* at = static_cast<const char*>(data);
  while (length > 0) {
    if (mFd < 0) return false;
    ssize_t put = ::write(mFd, at, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    at += put;
    length -= Zolva::_dword(put);
  }
  return true;
}

bool OutputFile::Restart() {
  if (mDirect || mFd < 0) return false;
  return ::ftruncate(mFd, 0) == 0 && ::lseek(mFd, 0, SEEK_SET) == 0;
}

bool OutputFile::CloseHandle() {
  if (mFd < 0) return true;
  bool closed = ::close(mFd) == 0;
  mFd = -1;
  return closed;
}

bool OutputFile::IsOpen() const { return mFd >= 0; }

namespace {
bool RenameOver(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }
void RemovePath(const std::string& path) { ::unlink(path.c_str()); }
} // namespace

#endif

bool OutputFile::Commit() {
  if (!IsOpen()) return false;
  if (!CloseHandle()) {
    Discard();
    return false;
  }
  if (mDirect) return true;
  if (!RenameOver(mTemporary, mFinal)) {
    Discard();
    return false;
  }
  Forget(mTemporary);
  mTemporary.clear();
  return true;
}

void OutputFile::Discard() {
  CloseHandle();
  if (!mTemporary.empty()) {
    RemovePath(mTemporary);
    Forget(mTemporary);
  }
  mTemporary.clear();
  mDirect = false;
}

OutputFile::~OutputFile() { Discard(); }

} // namespace ZPack
