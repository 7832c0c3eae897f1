#pragma once
// ChunkArchive (kind 3): read-only resources served out of a local copy of a large pack file
// whose layout the current manifest describes (offset and length of every resource).
#include "Storage/PackArchive.h"
#include "Storage/OrderedTable.h"

namespace Zolva {

class ChunkArchive : public PackArchive {
public:
  ChunkArchive(Lock* lock, const char16_t* root, const PackKey* key = nullptr) : PackArchive(lock, root, key) {}

  // Always read-only: writable fails. Needs a current manifest.
  bool Open(const char16_t* path, bool writable, _dword headerOffset, _dword length);

  _dword GetType() const override { return _ARCHIVE_CHUNK; }
  IDataStream* OpenStream(const char16_t* name) override;
  bool Write(const char16_t*, const void*, _dword, const ResourceInfo&) override { return false; }
  bool Delete(const char16_t*) override { return false; }
  bool GetInfo(const char16_t* name, _dword& size, ResourceInfo& info) override;
  bool Exists(const char16_t* name) override;
  int Enumerate(EnumerateResourceCallback callback, void* user1, void* user2) override;

private:
  static bool AddEntry(const char16_t* name, int length, int offset, const ResourceInfo& info, const char16_t* group,
                       void* self, void*);

  struct Entry {
    WString mName;
    _dword mLength = 0;
    _dword mOffset = 0;
    ResourceInfo mInfo;
  };
  OrderedTable<WString, Entry, WStringHasher> mEntries;
};

} // namespace Zolva
