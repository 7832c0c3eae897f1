#pragma once
// MemoryBlock: the container of whole files, resources and downloads.
#include "Common/WString.h"

namespace Zolva {

class MemoryBlock {
public:
  MemoryBlock() noexcept = default;
  MemoryBlock(const MemoryBlock&) = delete;
  MemoryBlock& operator=(const MemoryBlock&) = delete;
  MemoryBlock(MemoryBlock&& other) noexcept;
  MemoryBlock& operator=(MemoryBlock&& other) noexcept;
  virtual ~MemoryBlock();

  void Reset();
  bool Resize(_dword size);
  bool ResizeKeep(_dword size);
  bool Append(const void* data, _dword size);
  bool Assign(const void* data, _dword size, bool copy);
  // Takes ownership of memory from Allocate (used by compression to swap in its output).
  void Adopt(_byte* data, _dword size);

  void SetName(const WString& name) { mName = name; }
  const WString& GetName() const { return mName; }

  _byte* Data() const noexcept { return mData; }
  _dword Size() const noexcept { return mSize; }
  bool Owns() const noexcept { return mOwns; }
  _byte* Cursor() const noexcept { return mCursor; }
  void SetCursor(_byte* cursor) noexcept { mCursor = cursor; }
  _dword CursorOffset() const noexcept { return mCursor ? _dword(mCursor - mData) : 0; }

protected:
  bool mOwns = true;
  _dword mSize = 0;
  _byte* mData = nullptr;
  _byte* mCursor = nullptr;
  WString mName;
};

} // namespace Zolva
