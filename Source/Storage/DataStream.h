#pragma once
// The stream kinds: DataStream (shared base), MemStream (bytes in memory), DiskStream (one
// open file) and PackStream (a window of a pack file, unscrambled on read).
#include "Storage/IDataStream.h"
#include "Platform/File.h"
#include "Storage/PackKey.h"

namespace Zolva {

class Lock;

class DataStream : public IDataStream {
public:
  DataStream(Lock* lock, const char16_t* name, _dword size, const ResourceInfo& info);
  ~DataStream() override;

  void SetName(const char16_t* name) override { mName = name; }
  const WString& GetName() const override { return mName; }
  _byte* GetBuffer() override { return nullptr; }
  _dword GetSize() const override { return mSize; }
  const ResourceInfo& GetInfo() const override { return mInfo; }
  bool IsCompressed() override;
  bool ReadAll(MemoryBlock& block, bool decompress) override;
  bool WriteAll(MemoryBlock& block, bool compress) override;

protected:
  Lock* mLock;
  WString mName;
  _dword mSize;
  ResourceInfo mInfo;
};

class MemStream : public DataStream {
public:
  // buffer: a shared buffer (CreateShared) whose reference passes to the stream, or null.
  MemStream(Lock* lock, const char16_t* name, _dword size, const ResourceInfo& info, void* sharedBuffer);
  ~MemStream() override;

  _byte* GetBuffer() override { return static_cast<_byte*>(mBuffer); }
  bool Read(void* buffer, _dword length, _dword offset) override;
  bool Write(const void* data, _dword length, _dword offset) override;
  bool WriteAll(MemoryBlock& block, bool compress) override;

private:
  void* mBuffer;
};

class DiskStream : public DataStream {
public:
  // Takes the open file; its size becomes the stream size and the info is zero.
  DiskStream(Lock* lock, const char16_t* name, File&& file);

  bool Read(void* buffer, _dword length, _dword offset) override;
  bool Write(const void* data, _dword length, _dword offset) override;

private:
  File mFile;
};

class PackStream : public DataStream {
public:
  // The pack file and lock are borrowed from the archive, which must outlive the stream.
  // So is the key (may be null: the bytes are read as stored).
  PackStream(Lock* lock, const char16_t* name, _dword size, const ResourceInfo& info, File* packFile, _dword baseOffset,
             const PackKey* key = nullptr);

  bool Read(void* buffer, _dword length, _dword offset) override;
  bool Write(const void* data, _dword length, _dword offset) override;

private:
  File* mPackFile;
  _dword mBaseOffset;
  const PackKey* mPackKey;
};

// Lowers the count and destroys the stream at 0. True when destroyed; the pointer is nulled in
// every case. A null pointer gives false.
bool ReleaseStream(IDataStream*& stream);

// offset + length within size, without overflow.
inline bool RangeFits(_dword offset, _dword length, _dword size) { return _qword(offset) + length <= size; }

} // namespace Zolva
