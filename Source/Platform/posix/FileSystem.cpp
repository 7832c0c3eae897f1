// POSIX side of the file functions. Paths arrive as UTF-16 with "\" or "/" separators and
// reach the system as UTF-8 with "/".
#include "Platform/File.h"
#include "Platform/FileSystemBackend.h"
#include "Platform/posix/PosixText.h"
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace Zolva {

namespace {

bool StatPath(const char16_t* path, struct stat& info) {
  if (path == nullptr || *path == 0) return false;
  return ::stat(Posix::ToNativePath(path).c_str(), &info) == 0;
}

// Copies the bytes of one open descriptor into another; false on any read or write error.
bool CopyDescriptor(int from, int to) {
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    for (ssize_t done = 0; done < got;) {
      ssize_t put = ::write(to, buffer.data() + done, size_t(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += put;
    }
  }
}

} // namespace

bool FileExists(const char16_t* path) {
  struct stat info;
  return StatPath(path, info) && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const char16_t* path) {
  struct stat info;
  return StatPath(path, info) && S_ISDIR(info.st_mode);
}

bool DeleteFile(const char16_t* path) {
  if (path == nullptr || *path == 0) return false;
  // The file's own mode never blocks unlink(); only a folder can be refused here.
  std::string native = Posix::ToNativePath(path);
  struct stat info;
  if (::lstat(native.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  return ::unlink(native.c_str()) == 0;
}

WString GetCurrentDir() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr)
      return Posix::FromUtf8(buffer.data(), std::char_traits<char>::length(buffer.data()));
    if (errno != ERANGE || buffer.size() >= 1u << 20) return WString();
    buffer.resize(buffer.size() * 2);
  }
}

WString GetModulePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return WString();
    if (size_t(length) < buffer.size()) return Posix::FromUtf8(buffer.data(), size_t(length));
    if (buffer.size() >= 1u << 20) return WString();
    buffer.resize(buffer.size() * 2);
  }
}

namespace FileBackend {

bool ListDirectory(const char16_t* directory, std::vector<DirectoryEntry>& entries) {
  entries.clear();
  if (directory == nullptr || *directory == 0) return false;
  std::string native = Posix::ToNativePath(directory);
  DIR* handle = ::opendir(native.c_str());
  if (handle == nullptr) return false;
  while (struct dirent* item = ::readdir(handle)) {
    const char* name = item->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    std::string full = native + "/" + name;
    struct stat info;
    if (::lstat(full.c_str(), &info) != 0) continue;
    DirectoryEntry entry;
    entry.name = Posix::FromUtf8(name, std::char_traits<char>::length(name));
    if (S_ISLNK(info.st_mode)) {
      entry.isLink = true;
      struct stat target;
      entry.isDirectory = ::stat(full.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    } else {
      entry.isDirectory = S_ISDIR(info.st_mode);
    }
    entries.push_back(std::move(entry));
  }
  ::closedir(handle);
  return true;
}

bool MakeDirectory(const char16_t* path) { return ::mkdir(Posix::ToNativePath(path).c_str(), 0777) == 0; }

bool RemoveEmptyDirectory(const char16_t* path) { return ::rmdir(Posix::ToNativePath(path).c_str()) == 0; }

bool RemoveLink(const char16_t* path, bool) { return ::unlink(Posix::ToNativePath(path).c_str()) == 0; }

bool SetNormalAttributes(const char16_t* path) {
  std::string native = Posix::ToNativePath(path);
  struct stat info;
  // lstat: a link's target may lie outside the tree we were asked to touch.
  if (::lstat(native.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) return false;
  // "Read-only" here is the owner's missing write bit; folders also need search and read.
  mode_t wanted = S_ISDIR(info.st_mode) ? (S_IRWXU) : (S_IRUSR | S_IWUSR);
  if ((info.st_mode & wanted) == wanted) return true;
  return ::chmod(native.c_str(), (info.st_mode & 07777) | wanted) == 0;
}

bool CopyOverwriting(const char16_t* from, const char16_t* to) {
  std::string source = Posix::ToNativePath(from);
  std::string target = Posix::ToNativePath(to);
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat sourceInfo;
  if (::fstat(in, &sourceInfo) != 0 || S_ISDIR(sourceInfo.st_mode)) {
    ::close(in);
    return false;
  }
  // Copying a file onto itself would truncate it before it is read.
  struct stat targetInfo;
  if (::stat(target.c_str(), &targetInfo) == 0) {
    if (targetInfo.st_dev == sourceInfo.st_dev && targetInfo.st_ino == sourceInfo.st_ino) {
      ::close(in);
      return false;
    }
    SetNormalAttributes(to);
  }
  int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool copied = CopyDescriptor(in, out);
  // The copy keeps the source's permission bits (a program stays executable), made writable.
  if (copied) ::fchmod(out, (sourceInfo.st_mode & 0777) | S_IWUSR);
  ::close(in);
  if (::close(out) != 0) copied = false;
  if (!copied) ::unlink(target.c_str());
  return copied;
}

bool MoveReplacing(const char16_t* from, const char16_t* to) {
  std::string source = Posix::ToNativePath(from);
  std::string target = Posix::ToNativePath(to);
  if (::rename(source.c_str(), target.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  // Another volume: copy, then drop the source only when the copy is complete.
  if (!CopyOverwriting(from, to)) return false;
  return ::unlink(source.c_str()) == 0;
}

bool QueryFreeSpace(const char16_t* directory, _qword& bytes) {
  struct statvfs info;
  if (::statvfs(Posix::ToNativePath(directory).c_str(), &info) != 0) return false;
  bytes = _qword(info.f_bavail) * _qword(info.f_frsize);
  return true;
}

bool SetCurrentDir(const char16_t* path) { return ::chdir(Posix::ToNativePath(path).c_str()) == 0; }

} // namespace FileBackend

} // namespace Zolva
