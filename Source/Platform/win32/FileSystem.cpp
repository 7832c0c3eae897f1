// Win32 side of the file functions: the wide (W) calls with our UTF-16 paths as they are.
#include <windows.h>
#include "Platform/File.h"
#include "Platform/FileSystemBackend.h"
#include <vector>

namespace Zolva {

namespace {

LPCWSTR Wide(const char16_t* text) { return reinterpret_cast<LPCWSTR>(text); }

// A null or empty path answers as missing without a system call.
DWORD Attributes(const char16_t* path) {
  if (path == nullptr || *path == 0) return INVALID_FILE_ATTRIBUTES;
  return ::GetFileAttributesW(Wide(path));
}

} // namespace

bool FileExists(const char16_t* path) {
  DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const char16_t* path) {
  DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool DeleteFile(const char16_t* path) {
  if (path == nullptr || *path == 0) return false;
  ::SetFileAttributesW(Wide(path), FILE_ATTRIBUTE_NORMAL);
  return ::DeleteFileW(Wide(path)) != 0;
}

WString GetCurrentDir() {
  // The zero-size call returns the length including the terminator. A result at or above the
  // buffer size means the directory grew between the two calls, and that gives an empty string.
  DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return WString();
  std::vector<char16_t> buffer(needed + 1);
  DWORD length = ::GetCurrentDirectoryW(DWORD(buffer.size()), reinterpret_cast<LPWSTR>(buffer.data()));
  if (length == 0 || length >= buffer.size()) return WString();
  return WString(buffer.data(), int(length));
}

WString GetModulePath() {
  std::vector<char16_t> buffer(1024);
  for (;;) {
    // When the buffer is too small, GetModuleFileNameW truncates and returns its full size. A
    // length equal to the size means retry at double: 1024, 2048, and so on up to 32768 units,
    // past which the result is empty.
    DWORD length = ::GetModuleFileNameW(nullptr, reinterpret_cast<LPWSTR>(buffer.data()), DWORD(buffer.size()));
    if (length == 0) return WString();
    if (length < buffer.size()) return WString(buffer.data(), int(length));
    if (buffer.size() >= 32768) return WString();
    buffer.resize(buffer.size() * 2);
  }
}

namespace FileBackend {

bool ListDirectory(const char16_t* directory, std::vector<DirectoryEntry>& entries) {
  entries.clear();
  if (directory == nullptr || *directory == 0) return false;
  WString pattern(directory);
  // Matches every entry of the folder; "." and ".." are skipped in the loop.
  pattern.Append(u"\\*.*");
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(Wide(pattern), &found);
  // A failed search returns false with entries left empty.
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    const char16_t* name = reinterpret_cast<const char16_t*>(found.cFileName);
    // Only names exactly "." or ".." are skipped; a name like ".cache" is kept.
    if (name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0))) continue;
    DirectoryEntry entry;
    entry.name = name;
    entry.isDirectory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Reparse points, such as symbolic links and junctions, are marked as links whether or not
    // they point at folders.
    entry.isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    entries.push_back(std::move(entry));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return true;
}

bool MakeDirectory(const char16_t* path) { return ::CreateDirectoryW(Wide(path), nullptr) != 0; }

bool RemoveEmptyDirectory(const char16_t* path) {
  ::SetFileAttributesW(Wide(path), FILE_ATTRIBUTE_NORMAL);
  return ::RemoveDirectoryW(Wide(path)) != 0;
}

bool RemoveLink(const char16_t* path, bool toDirectory) {
  ::SetFileAttributesW(Wide(path), FILE_ATTRIBUTE_NORMAL);
  // A junction or folder link is removed as a folder; its target is left alone.
  return toDirectory ? ::RemoveDirectoryW(Wide(path)) != 0 : ::DeleteFileW(Wide(path)) != 0;
}

bool SetNormalAttributes(const char16_t* path) {
  DWORD attributes = Attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // A folder drops all its flags; a file loses only read-only, keeping hidden and system.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return ::SetFileAttributesW(Wide(path), FILE_ATTRIBUTE_NORMAL) != 0;
  if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return true;
  return ::SetFileAttributesW(Wide(path), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY)) != 0;
}

bool CopyOverwriting(const char16_t* from, const char16_t* to) {
  // CopyFileW refuses to overwrite a read-only file and copies the flag along.
  if (FileExists(to)) SetNormalAttributes(to);
  // FALSE lets the copy replace an existing target; the read-only flag copied from the source is
  // then cleared.
  if (!::CopyFileW(Wide(from), Wide(to), FALSE)) return false;
  SetNormalAttributes(to);
  return true;
}

bool MoveReplacing(const char16_t* from, const char16_t* to) {
  if (FileExists(to)) SetNormalAttributes(to);
  // Replaces an existing target, and may copy and delete the source when the target is on another
  // volume.
  return ::MoveFileExW(Wide(from), Wide(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
}

bool QueryFreeSpace(const char16_t* directory, _qword& bytes) {
  ULARGE_INTEGER available, total, free;
  if (!::GetDiskFreeSpaceExW(Wide(directory), &available, &total, &free)) return false;
  // Bytes available to the calling user, which quotas can make smaller than the volume's total
  // free space.
  bytes = available.QuadPart;
  return true;
}

bool SetCurrentDir(const char16_t* path) { return ::SetCurrentDirectoryW(Wide(path)) != 0; }

} // namespace FileBackend

} // namespace Zolva
