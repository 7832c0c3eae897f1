/*
 * Holds one byte buffer with its size and a cursor into it, the buffer either owned (freed through
 * Free) or borrowed from a caller. Methods that replace the buffer either go through Reset first
 * or free the old buffer only after the new one is built, and they leave the block owning. Across
 * a reallocation the cursor is carried as an offset from the start of the data, so it still points
 * at the same position afterwards.
 */
#include "Common/MemoryBlock.h"
#include "Common/Memory.h"

#include <utility>

namespace Zolva {

namespace {
constexpr _dword kMaxBlockSize = 0x7FFFFFFE;
}

MemoryBlock::MemoryBlock(MemoryBlock&& other) noexcept
    : mOwns(other.mOwns),
      mSize(other.mSize),
      mData(other.mData),
      mCursor(other.mCursor),
      mName(std::move(other.mName)) {
  // The source becomes a fresh empty owning block, so its own destructor's Reset frees nothing and
  // the source can be reused.
  other.mOwns = true;
  other.mSize = 0;
  other.mData = nullptr;
  other.mCursor = nullptr;
}

MemoryBlock& MemoryBlock::operator=(MemoryBlock&& other) noexcept {
  if (this != &other) {
    // Releases what this block held before it takes over the other block's buffer.
    Reset();
    mOwns = other.mOwns;
    mSize = other.mSize;
    mData = other.mData;
    mCursor = other.mCursor;
    mName = std::move(other.mName);
    other.mOwns = true;
    other.mSize = 0;
    other.mData = nullptr;
    other.mCursor = nullptr;
  }
  return *this;
}

MemoryBlock::~MemoryBlock() { Reset(); }

void MemoryBlock::Reset() {
  // A buffer borrowed through Assign without copy is never freed here; mOwns goes back to true so
  // that the next buffer is owned.
  if (mOwns) Free(mData);
  mOwns = true;
  mSize = 0;
  mData = nullptr;
  mCursor = nullptr;
}

bool MemoryBlock::Resize(_dword size) {
  Reset();
  // Size 0 leaves an empty block and still counts as success; the old contents are gone in every
  // case.
  if (size == 0) return true;
  _byte* data = static_cast<_byte*>(Allocate(size));
  if (data == nullptr) return false;
  mData = data;
  mSize = size;
  mCursor = data;
  return true;
}

bool MemoryBlock::ResizeKeep(_dword size) {
  if (size == 0) {
    Reset();
    return true;
  }
  _byte* data = static_cast<_byte*>(Allocate(size));
  // Nothing is reset before this allocation, so a failure keeps the old data, size and cursor.
  if (data == nullptr) return false; // the block stays as it was
  _dword keep = mSize < size ? mSize : size;
  CopyBytes(data, mData, keep);
  _dword offset = CursorOffset();
  // Shrinking clamps the cursor: 100 bytes with the cursor at 80, resized to 50, keeps 50 bytes
  // and puts the cursor at 50, one past the end.
  if (offset > size) offset = size;
  if (mOwns) Free(mData);
  mOwns = true;
  mData = data;
  mSize = size;
  mCursor = data + offset;
  return true;
}

bool MemoryBlock::Append(const void* data, _dword size) {
  if (size == 0) return true;
  // The limit is checked as a subtraction so that mSize + size cannot wrap: with mSize 0x7FFFFFF0,
  // a size of 0x20 is refused.
  if (data == nullptr || size > kMaxBlockSize - mSize) return false;
  // Built in a fresh buffer first, so appending a part of this block is safe.
  _byte* grown = static_cast<_byte*>(Allocate(mSize + size));
  if (grown == nullptr) return false;
  CopyBytes(grown, mData, mSize);
  CopyBytes(grown + mSize, data, size);
  _dword offset = CursorOffset();
  if (mOwns) Free(mData);
  mOwns = true;
  mData = grown;
  mCursor = grown + offset;
  mSize += size;
  return true;
}

bool MemoryBlock::Assign(const void* data, _dword size, bool copy) {
  if (!copy) {
    Reset();
    // Size 0 gives true and an empty block; a null pointer with a nonzero size gives false.
    if (data == nullptr || size == 0) return size == 0;
    mOwns = false;
    mData = static_cast<_byte*>(const_cast<void*>(data));
    mSize = size;
    mCursor = mData;
    return true;
  }
  if (size == 0 || data == nullptr) {
    Reset();
    return size == 0;
  }
  // Copied before the old data goes, so assigning a part of this block is safe.
  _byte* copied = static_cast<_byte*>(Allocate(size));
  // Unlike ResizeKeep, a failed copy leaves the block empty.
  if (copied == nullptr) {
    Reset();
    return false;
  }
  CopyBytes(copied, data, size);
  Reset();
  mData = copied;
  mSize = size;
  mCursor = copied;
  return true;
}

void MemoryBlock::Adopt(_byte* data, _dword size) {
  Reset();
  // Reset left mOwns true, so the block will free the adopted memory; a null pointer leaves the
  // block empty and the size is ignored.
  if (data == nullptr) return;
  mData = data;
  mSize = size;
  mCursor = data;
}

} // namespace Zolva
