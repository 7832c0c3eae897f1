// The parts of File that do not touch the operating system.
#include "Platform/File.h"
#include "Common/MemoryBlock.h"

namespace Zolva {

File::File(File&& other) noexcept : mHandle(other.mHandle) { other.mHandle = kClosed; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    mHandle = other.mHandle;
    other.mHandle = kClosed;
  }
  return *this;
}

File::~File() { Close(); }

bool File::ReadAll(MemoryBlock& block) {
  if (!IsOpen()) return false;
  _qword size = GetSize();
  // Blocks carry 32-bit sizes and the allocator stops below 2 GiB.
  if (size >= 0x80000000ull) return false;
  if (!Seek(0)) return false;
  if (size == 0) {
    block.Reset();
    return true;
  }
  if (!block.Resize(_dword(size))) return false;
  if (!Read(block.Data(), _dword(size))) {
    block.Reset();
    return false;
  }
  return true;
}

} // namespace Zolva
