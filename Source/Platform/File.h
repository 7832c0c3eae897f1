#pragma once
// File: one operating-system file handle with the engine's open modes, plus (through
// FileSystem.h) the whole-file and directory functions. Paths are UTF-16 on every platform;
// "\" and "/" are both accepted as separators.
#include "Common/Types.h"
#include <cstdint>

namespace Zolva {

class MemoryBlock;

class File {
public:
  File() noexcept = default;
  // A File owns its handle: it is moved, never copied, and closes what it still holds when it
  // goes away, so an early return in a caller cannot leak a handle.
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  ~File();

  // Every open first closes the handle the object already holds.
  bool OpenRead(const char16_t* path); // existing file; others may read and write
  bool OpenUpdate(const char16_t* path); // existing file, read-write; read-only cleared first
  bool Create(const char16_t* path); // parents made, read-only cleared, created or truncated
  void Close();
  bool IsOpen() const noexcept { return mHandle != kClosed; }

  _qword GetSize() const; // 0 when closed
  bool Seek(_int64 offset); // absolute, from the start
  _int64 Tell() const;
  bool SetLength(_int64 length); // the position is kept

  // A count of 0 succeeds at once. With a bytes-read output the call succeeds when the system
  // call does (short reads included); without it only when all count bytes were transferred.
  bool Read(void* buffer, _dword count, _dword* bytesRead = nullptr);
  bool Write(const void* buffer, _dword count, _dword* bytesWritten = nullptr);

  // Sizes the block to the file and reads it whole from the start; false from 2 GiB up.
  bool ReadAll(MemoryBlock& block);

private:
  // -1 is "no handle" for both a Windows HANDLE (INVALID_HANDLE_VALUE) and a POSIX descriptor.
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t mHandle = kClosed;
};

} // namespace Zolva

#include "Platform/FileSystem.h"
