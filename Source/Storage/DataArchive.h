#pragma once
// DataArchive: the shared base of every archive kind (lock, root, type name, version,
// read-only flag) and the memory-image export.
#include "Storage/IDataArchive.h"

namespace Zolva {

class Lock;

class DataArchive : public IDataArchive {
public:
  DataArchive(Lock* lock, const char16_t* root, const char16_t* name);

  const WString& GetRoot() const override { return mRoot; }
  const WString& GetName() const override { return mName; }
  _dword GetVersion() const override { return mVersion; }
  void SetVersion(_dword version) override { mVersion = version; }
  bool IsReadOnly() const override { return mReadOnly; }
  void Export(MemoryBlock& block) override;

  Lock* GetLock() const { return mLock; }

protected:
  // The stream name of a resource: root, a backslash and the name (the name alone for an
  // empty root).
  WString StreamName(const char16_t* name) const;

  Lock* mLock;
  WString mRoot;
  WString mName;
  _dword mVersion = 0;
  bool mReadOnly = false;
};

// Appends one memory-image entry: name length, name and a 0 unit, data length, data.
bool AppendImageEntry(MemoryBlock& image, const char16_t* name, const void* data, _dword length);

} // namespace Zolva
