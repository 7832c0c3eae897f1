// File on POSIX descriptors. Sharing modes have no POSIX counterpart and are not emulated.
#include "Platform/File.h"
#include "Common/Assert.h"
#include "Platform/FileSystemBackend.h"
#include "Platform/posix/PosixText.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zolva {

namespace {

// Opens path, refusing directories (which open() would accept for reading).
std::intptr_t OpenFileDescriptor(const char16_t* path, int flags) {
  // A null or empty path fails the same way a failed open does, with -1.
  if (path == nullptr || *path == 0) return -1;
  std::string native = Posix::ToNativePath(path);
  int fd;
  do {
    // open is retried when a signal interrupts it; O_CLOEXEC keeps the descriptor out of programs
    // started later, and 0666 (less the umask) applies only when O_CREAT creates the file.
    fd = ::open(native.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat info;
  // A directory opens read-only without error, so fstat checks the type and the descriptor is
  // closed again.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

} // namespace

bool File::OpenRead(const char16_t* path) {
  // Closing first means a reused File never keeps its old descriptor, even when the new open
  // fails.
  Close();
  mHandle = OpenFileDescriptor(path, O_RDONLY);
  return IsOpen();
}

bool File::OpenUpdate(const char16_t* path) {
  Close();
  if (path == nullptr || *path == 0) return false;
  // This gives a read-only file its owner write bit before the read-write open; its result is
  // ignored and the open decides.
  FileBackend::SetNormalAttributes(path);
  mHandle = OpenFileDescriptor(path, O_RDWR);
  return IsOpen();
}

bool File::Create(const char16_t* path) {
  Close();
  if (path == nullptr || *path == 0) return false;
  FileBackend::PrepareForCreate(path);
  mHandle = OpenFileDescriptor(path, O_RDWR | O_CREAT | O_TRUNC);
  return IsOpen();
}

void File::Close() {
  if (IsOpen()) ::close(int(mHandle));
  mHandle = kClosed;
}

_qword File::GetSize() const {
  struct stat info;
  if (!IsOpen() || ::fstat(int(mHandle), &info) != 0) return 0;
  return _qword(info.st_size);
}

bool File::Seek(_int64 offset) {
  if (!IsOpen() || offset < 0) return false;
  return ::lseek(int(mHandle), off_t(offset), SEEK_SET) == off_t(offset);
}

_int64 File::Tell() const {
  if (!IsOpen()) return 0;
  off_t position = ::lseek(int(mHandle), 0, SEEK_CUR);
  return position < 0 ? 0 : _int64(position);
}

bool File::SetLength(_int64 length) {
  if (!IsOpen() || length < 0) return false;
  // ftruncate leaves the position where it was, which is what callers expect.
  int result;
  do {
    result = ::ftruncate(int(mHandle), off_t(length));
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool File::Read(void* buffer, _dword count, _dword* bytesRead) {
  if (bytesRead != nullptr) *bytesRead = 0;
  // A count of zero succeeds without touching buffer or the descriptor, even on a closed file.
  if (count == 0) return true;
  if (!ZOLVA_ASSERT(buffer != _null)) return false;
  if (!IsOpen()) return false;
  _dword done = 0;
  while (done < count) {
    ssize_t got = ::read(int(mHandle), static_cast<_byte*>(buffer) + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (bytesRead != nullptr) *bytesRead = done;
      return false;
    }
    // read returns 0 at end of file, which ends the loop with a short count.
    if (got == 0) break;
    done += _dword(got);
  }
  // Asking for 100 bytes with 40 left gives *bytesRead 40 and true; without bytesRead the same
  // read returns false, because only a full count succeeds then.
  if (bytesRead != nullptr) {
    *bytesRead = done;
    return true;
  }
  return done == count;
}

bool File::Write(const void* buffer, _dword count, _dword* bytesWritten) {
  if (bytesWritten != nullptr) *bytesWritten = 0;
  if (count == 0) return true;
  if (!ZOLVA_ASSERT(buffer != _null)) return false;
  if (!IsOpen()) return false;
  _dword done = 0;
  bool failed = false;
  while (done < count) {
    ssize_t put = ::write(int(mHandle), static_cast<const _byte*>(buffer) + done, count - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      failed = true;
      break;
    }
    if (put == 0) break;
    done += _dword(put);
  }
  // A write error still reports the bytes written so far, but the call returns false.
  if (bytesWritten != nullptr) {
    *bytesWritten = done;
    return !failed;
  }
  return done == count;
}

} // namespace Zolva
