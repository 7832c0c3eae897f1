/*
 * Implements the stream kinds behind IDataStream. The base keeps the lower-cased name, the size
 * and the info, and counts live streams in the storage context. It builds whole-buffer reads and
 * writes on each kind's own Read and Write at offset 0. MemStream keeps its bytes in a shared
 * buffer, DiskStream uses one owned file, and PackStream reads a window of a borrowed pack file
 * and applies the key. Every Read and Write holds the lock shared with the owning archive.
 */
#include "Storage/DataStream.h"
#include "Storage/LockScope.h"
#include "Storage/PackKey.h"
#include "Storage/StorageContext.h"
#include "Common/Compression.h"
#include "Common/Memory.h"
#include "Common/MemoryBlock.h"

namespace Zolva {

DataStream::DataStream(Lock* lock, const char16_t* name, _dword size, const ResourceInfo& info)
    : mLock(lock), mName(name ? name : u""), mSize(size), mInfo(info) {
  mName.ToLower();
  // Paired with the decrement in the destructor, so the count is the number of streams not yet
  // destroyed.
  ++GetStorageContext().mLiveStreams;
}

DataStream::~DataStream() { --GetStorageContext().mLiveStreams; }

bool DataStream::IsCompressed() {
  _byte header[kCompressedHeaderSize];
  // A stream shorter than the header fails this read and counts as not compressed.
  if (!Read(header, kCompressedHeaderSize, 0)) return false;
  return Zolva::IsCompressed(header, kCompressedHeaderSize);
}

bool DataStream::ReadAll(MemoryBlock& block, bool decompress) {
  // A failed Resize is an error only when there is something to read, so a zero-size stream reads
  // as an empty block.
  if (!block.Resize(mSize) && mSize != 0) return false;
  if (!Read(block.Data(), mSize, 0)) return false;
  if (decompress && !ExpandBlock(block)) return false;
  return true;
}

bool DataStream::WriteAll(MemoryBlock& block, bool compress) {
  if (compress && !CompressBlock(block, false)) return false;
  return Write(block.Data(), block.Size(), 0);
}

bool ReleaseStream(IDataStream*& stream) {
  if (stream == nullptr) return false;
  // The count stops at 0, so a stream whose count is already 0 is destroyed on this call, as is
  // one going from 1 to 0.
  if (stream->mRefCount > 0) --stream->mRefCount;
  if (stream->mRefCount > 0) {
    stream = nullptr;
    return false;
  }
  delete stream;
  stream = nullptr;
  return true;
}

// ---- MemStream ------------------------------------------------------------------------------

MemStream::MemStream(Lock* lock, const char16_t* name, _dword size, const ResourceInfo& info, void* sharedBuffer)
    : DataStream(lock, name, size, info), mBuffer(sharedBuffer) {}

MemStream::~MemStream() { ReleaseShared(mBuffer); }

bool MemStream::Read(void* buffer, _dword length, _dword offset) {
  LockScope scope(mLock);
  // With no buffer, only an empty read of an empty stream succeeds.
  if (mBuffer == nullptr) return length == 0 && offset == 0 && mSize == 0 ? true : false;
  if (!RangeFits(offset, length, mSize)) return false;
  if (length > 0) CopyBytes(buffer, static_cast<_byte*>(mBuffer) + offset, length);
  return true;
}

bool MemStream::Write(const void* data, _dword length, _dword offset) {
  LockScope scope(mLock);
  // The first Write into an unbuffered stream sets the size to that write's length, so it only
  // fits at offset 0 and later writes must fit inside that size.
  if (mBuffer == nullptr) {
    mSize = length;
    mBuffer = CreateShared(nullptr, length);
    if (mBuffer == nullptr && length != 0) {
      mSize = 0;
      return false;
    }
  }
  if (!RangeFits(offset, length, mSize)) return false;
  if (length > 0) CopyBytes(static_cast<_byte*>(mBuffer) + offset, data, length);
  return true;
}

bool MemStream::WriteAll(MemoryBlock& block, bool compress) {
  if (compress && !CompressBlock(block, false)) return false;
  void* fresh = CreateShared(block.Data(), block.Size());
  if (fresh == nullptr && block.Size() != 0) return false;
  // The old buffer is released only after the new one exists, so a failed allocation leaves the
  // stream unchanged.
  ReleaseShared(mBuffer);
  mBuffer = fresh;
  mSize = block.Size();
  return true;
}

// ---- DiskStream -----------------------------------------------------------------------------

namespace {
_dword ClampedFileSize(const File& file) {
  _qword size = file.GetSize();
  // Files over 4 GiB report the 32-bit maximum, so reads past that point fail the range check.
  return size > 0xFFFFFFFFull ? 0xFFFFFFFFu : _dword(size);
}
} // namespace

DiskStream::DiskStream(Lock* lock, const char16_t* name, File&& file)
    : DataStream(lock, name, ClampedFileSize(file), ResourceInfo()), mFile(std::move(file)) {}

bool DiskStream::Read(void* buffer, _dword length, _dword offset) {
  LockScope scope(mLock);
  if (!RangeFits(offset, length, mSize)) return false;
  if (!mFile.Seek(offset)) return false;
  return mFile.Read(buffer, length);
}

bool DiskStream::Write(const void* data, _dword length, _dword offset) {
  LockScope scope(mLock);
  if (!mFile.Seek(offset)) return false;
  if (!mFile.Write(data, length)) return false;
  // Writes may grow the stream. For example, size 10 with a 5-byte write at offset 8 gives size
  // 13.
  if (_qword(offset) + length > mSize) mSize = offset + length;
  return true;
}

// ---- PackStream -----------------------------------------------------------------------------

PackStream::PackStream(Lock* lock, const char16_t* name, _dword size, const ResourceInfo& info, File* packFile,
                       _dword baseOffset, const PackKey* key)
    : DataStream(lock, name, size, info), mPackFile(packFile), mBaseOffset(baseOffset), mPackKey(key) {}

bool PackStream::Read(void* buffer, _dword length, _dword offset) {
  LockScope scope(mLock);
  if (!RangeFits(offset, length, mSize)) return false;
  if (length == 0) return true;
  if (mPackFile == nullptr || !mPackFile->Seek(_int64(mBaseOffset) + offset)) return false;
  if (!mPackFile->Read(buffer, length)) return false;
  // The key is given the offset within the resource, not the position in the pack file.
  if (mPackKey != nullptr) mPackKey->Apply(buffer, length, offset);
  return true;
}

bool PackStream::Write(const void* data, _dword length, _dword offset) {
  LockScope scope(mLock);
  if (!RangeFits(offset, length, mSize)) return false;
  if (length == 0) return true;
  // Writes go into the pack at the window position exactly as given; the key is not applied.
  if (mPackFile == nullptr || !mPackFile->Seek(_int64(mBaseOffset) + offset)) return false;
  return mPackFile->Write(data, length);
}

} // namespace Zolva
