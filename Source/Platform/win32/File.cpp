// File on Win32 handles.
#include <windows.h>
#include "Platform/File.h"
#include "Common/Assert.h"
#include "Platform/FileSystemBackend.h"

namespace Zolva {

namespace {

LPCWSTR Wide(const char16_t* text) { return reinterpret_cast<LPCWSTR>(text); }

// Returns the raw HANDLE as an integer; an empty or null path yields -1, the same value a failed
// CreateFileW gives (INVALID_HANDLE_VALUE).
std::intptr_t OpenHandle(const char16_t* path, DWORD access, DWORD share, DWORD disposition, DWORD attributes) {
  if (path == nullptr || *path == 0) return -1;
  HANDLE handle = ::CreateFileW(Wide(path), access, share, nullptr, disposition, attributes, nullptr);
  return reinterpret_cast<std::intptr_t>(handle); // INVALID_HANDLE_VALUE is -1
}

HANDLE Native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

} // namespace

bool File::OpenRead(const char16_t* path) {
  Close();
  // Other handles may keep reading and writing the file while it is open here.
  mHandle = OpenHandle(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  return IsOpen();
}

bool File::OpenUpdate(const char16_t* path) {
  Close();
  if (path == nullptr || *path == 0) return false;
  DWORD attributes = ::GetFileAttributesW(Wide(path));
  // The read-only flag is cleared so the file can be opened for writing; it is not put back
  // afterwards.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    ::SetFileAttributesW(Wide(path), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
  // While this handle is open, others may read the file but not write it.
  mHandle = OpenHandle(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  return IsOpen();
}

bool File::Create(const char16_t* path) {
  Close();
  if (path == nullptr || *path == 0) return false;
  FileBackend::PrepareForCreate(path);
  // CREATE_ALWAYS refuses a hidden or system file unless those attributes are asked for again.
  DWORD keep = FILE_ATTRIBUTE_NORMAL;
  DWORD existing = ::GetFileAttributesW(Wide(path));
  if (existing != INVALID_FILE_ATTRIBUTES)
    keep = (existing & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) | FILE_ATTRIBUTE_NORMAL;
  mHandle = OpenHandle(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, keep);
  return IsOpen();
}

void File::Close() {
  if (IsOpen()) ::CloseHandle(Native(mHandle));
  mHandle = kClosed;
}

_qword File::GetSize() const {
  LARGE_INTEGER size;
  // A closed file or a failed query reads as size 0.
  if (!IsOpen() || !::GetFileSizeEx(Native(mHandle), &size)) return 0;
  return _qword(size.QuadPart);
}

bool File::Seek(_int64 offset) {
  // Offsets are absolute from the start of the file; negative ones are refused.
  if (!IsOpen() || offset < 0) return false;
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  return ::SetFilePointerEx(Native(mHandle), distance, nullptr, FILE_BEGIN) != 0;
}

_int64 File::Tell() const {
  if (!IsOpen()) return 0;
  LARGE_INTEGER zero, position;
  zero.QuadPart = 0;
  // Moving zero bytes from the current position reports the position without changing it; failure
  // reads as 0.
  if (!::SetFilePointerEx(Native(mHandle), zero, &position, FILE_CURRENT)) return 0;
  return position.QuadPart;
}

bool File::SetLength(_int64 length) {
  if (!IsOpen() || length < 0) return false;
  // The pointer moves to length so SetEndOfFile cuts or extends the file there, then returns to
  // its old place even if the resize failed. At position 100, SetLength(40) ends the file at 40
  // and leaves the pointer at 100.
  _int64 previous = Tell();
  bool done = Seek(length) && ::SetEndOfFile(Native(mHandle)) != 0;
  Seek(previous);
  return done;
}

bool File::Read(void* buffer, _dword count, _dword* bytesRead) {
  // With bytesRead given, a short read still succeeds and reports its count; without it, only a
  // full count succeeds. Asking for 100 bytes with 60 left gives true and 60, or false.
  if (bytesRead != nullptr) *bytesRead = 0;
  if (count == 0) return true;
  if (!ZOLVA_ASSERT(buffer != _null)) return false;
  if (!IsOpen()) return false;
  DWORD done = 0;
  BOOL ok = ::ReadFile(Native(mHandle), buffer, count, &done, nullptr);
  if (bytesRead != nullptr) {
    *bytesRead = done;
    return ok != 0;
  }
  return ok != 0 && done == count;
}

bool File::Write(const void* buffer, _dword count, _dword* bytesWritten) {
  if (bytesWritten != nullptr) *bytesWritten = 0;
  // A zero count succeeds without touching the handle, even when the file is closed.
  if (count == 0) return true;
  if (!ZOLVA_ASSERT(buffer != _null)) return false;
  if (!IsOpen()) return false;
  DWORD done = 0;
  BOOL ok = ::WriteFile(Native(mHandle), buffer, count, &done, nullptr);
  if (bytesWritten != nullptr) {
    *bytesWritten = done;
    return ok != 0;
  }
  return ok != 0 && done == count;
}

} // namespace Zolva
