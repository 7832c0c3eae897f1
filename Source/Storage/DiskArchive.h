#pragma once
// DiskArchive (kind 0): a writable folder, optionally over a read-only base folder whose
// deletions are remembered in the folder's "zolva3d.deleted" list, plus a name map that turns
// hashed names back into file names.
#include "Storage/DataArchive.h"
#include "Storage/ManifestTable.h"
#include "Storage/OrderedTable.h"
#include "Platform/File.h"

namespace Zolva {

class DiskArchive : public DataArchive {
public:
  DiskArchive(Lock* lock, const char16_t* root);
  ~DiskArchive() override;

  // Makes the folder (and its parents) when needed.
  bool Create(const char16_t* folder);
  // A non-empty folder or base must exist. nameMap: an optional manifest block.
  bool Open(const char16_t* folder, const char16_t* base, const MemoryBlock* nameMap);

  _dword GetType() const override { return _ARCHIVE_DISK; }
  IDataStream* OpenStream(const char16_t* name) override;
  bool Write(const char16_t* name, const void* data, _dword length, const ResourceInfo& info) override;
  bool Delete(const char16_t* name) override;
  bool GetInfo(const char16_t* name, _dword& size, ResourceInfo& info) override;
  bool Exists(const char16_t* name) override;
  int Enumerate(EnumerateResourceCallback callback, void* user1, void* user2) override;

  const WString& GetFolder() const { return mFolder; }
  const WString& GetBase() const { return mBase; }
  // The path a name has in the folder (or base); empty when the name may not be used there
  // because it would leave the folder.
  WString FolderPath(const char16_t* name) const;
  WString BasePath(const char16_t* name) const;

private:
  WString MapName(const char16_t* name) const;
  // Joins folder and mapped name; empty when a non-empty folder would be left.
  WString JoinContained(const WString& folder, const WString& mapped) const;
  // Opens the file in the folder, else (not deleted) in the base.
  bool OpenFile(const WString& mapped, File& file, WString& path) const;
  bool IsDeleted(const WString& mapped) const;
  void ReadDeletedList();
  bool WriteDeletedList();
  WString DeletedListPath() const;

  WString mFolder;
  WString mBase;
  ManifestTable mNameMap;
  OrderedTable<WString, bool, WStringHasher> mDeleted;
  bool mDeletedChanged = false;
};

// The full form of a folder path: absolute, without trailing separators (ASCII lower-cased on
// Windows, where file names ignore case).
WString FullFolderPath(const char16_t* folder);

} // namespace Zolva
