#pragma once
// MemArchive (kind 1): resources held in memory, keyed by normalized name with the archive's
// extension appended; loadable from a memory image. ZipArchive shares its table.
#include "Storage/DataArchive.h"
#include "Storage/OrderedTable.h"

namespace Zolva {

class MemArchive : public DataArchive {
public:
  MemArchive(Lock* lock, const char16_t* root, const char16_t* name);
  ~MemArchive() override;

  _dword GetType() const override { return _ARCHIVE_MEMORY; }
  IDataStream* OpenStream(const char16_t* name) override;
  bool Write(const char16_t* name, const void* data, _dword length, const ResourceInfo& info) override;
  bool Delete(const char16_t* name) override;
  bool GetInfo(const char16_t* name, _dword& size, ResourceInfo& info) override;
  bool Exists(const char16_t* name) override;
  int Enumerate(EnumerateResourceCallback callback, void* user1, void* user2) override;

  // Reads a memory image (expanded first when compressed). An entry that runs past the end
  // stops the load with failure; entries stored before it remain.
  bool LoadImage(const void* image, _dword length);

  // The key of a name: normalized, with "." and the archive name appended when the extension
  // differs.
  WString MakeKey(const char16_t* name) const;

protected:
  struct Entry {
    void* mData = nullptr; // shared buffer, or null for an empty resource
    _dword mSize = 0;
    ResourceInfo mInfo;
  };
  // How streams are named: root + "\" + name here; the zip archive uses the key alone.
  virtual WString StreamNameFor(const char16_t* name, const WString& key) const;
  void DropAll();

  OrderedTable<WString, Entry, WStringHasher> mEntries;
};

} // namespace Zolva
