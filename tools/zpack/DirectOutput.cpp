/*
 * Writes to outputs that are not regular files in place, with one Win32 and one POSIX
 * implementation behind the same interface. IsStreamTarget decides whether a path gets this
 * treatment. DirectOutput then opens the existing object and writes every byte through a loop that
 * carries on after short writes. Close may be called more than once, and the destructor closes
 * whatever is still open.
 */
#include "DirectOutput.h"
#include "ToolSupport.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ZPack {

#ifdef _WIN32

namespace {
const wchar_t* WidePath(const Zolva::WString& text) { return reinterpret_cast<const wchar_t*>(text.CStr()); }
} // namespace

// On Windows only a character device or a pipe counts as a stream target. A path that cannot be
// opened counts as none.
bool IsStreamTarget(const std::string& path) {
  Zolva::WString wide = Wide(path);
  // Access 0 only asks about the object; a folder needs backup semantics to be opened at all.
  HANDLE handle = CreateFileW(WidePath(wide), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD type = GetFileType(handle);
  CloseHandle(handle);
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

DirectOutput::~DirectOutput() { Close(); }

bool DirectOutput::Open(const std::string& path) {
  Close();
  Zolva::WString wide = Wide(path);
  HANDLE handle = CreateFileW(WidePath(wide), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  mHandle = handle;
  return true;
}

bool DirectOutput::Write(const void* data, Zolva::_dword length) {
  const char* at = static_cast<const char*>(data);
  while (length > 0) {
    DWORD put = 0;
    // A write that reports zero bytes ends the loop with false instead of spinning forever.
    if (mHandle == nullptr || !WriteFile(static_cast<HANDLE>(mHandle), at, length, &put, nullptr) || put == 0)
      return false;
    at += put;
    length -= put;
  }
  return true;
}

bool DirectOutput::Close() {
  // Once the handle is null, later calls, the destructor's among them, return true without
  // touching it.
  if (mHandle == nullptr) return true;
  bool closed = CloseHandle(static_cast<HANDLE>(mHandle)) != 0;
  mHandle = nullptr;
  return closed;
}

#else

bool IsStreamTarget(const std::string& path) {
  struct stat info;
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return false;
  // Anything that exists and is neither a regular file nor a folder counts here: FIFOs, device
  // nodes and sockets alike. A stat failure counts as no stream target.
  return !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

DirectOutput::~DirectOutput() { Close(); }

bool DirectOutput::Open(const std::string& path) {
  Close();
  // A reader that goes away must fail the write, not end the process before it can report.
  std::signal(SIGPIPE, SIG_IGN);
  // open is retried when a signal interrupts it, which can happen while a FIFO waits for its
  // reader.
  do mFd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  while (mFd < 0 && errno == EINTR);
  return mFd >= 0;
}

bool DirectOutput::Write(const void* data, Zolva::_dword length) {
  const char* at = static_cast<const char*>(data);
  while (length > 0) {
    if (mFd < 0) return false;
    ssize_t put = ::write(mFd, at, length);
    // An interrupted write is retried. A zero return counts as failure, so the loop cannot stall.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    at += put;
    length -= Zolva::_dword(put);
  }
  return true;
}

bool DirectOutput::Close() {
  // mFd of -1 marks nothing open, so a second Close, or the destructor's, returns true.
  if (mFd < 0) return true;
  bool closed = ::close(mFd) == 0;
  mFd = -1;
  return closed;
}

#endif

} // namespace ZPack
