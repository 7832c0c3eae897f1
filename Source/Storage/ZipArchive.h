#pragma once
// ZipArchive (kind 5): the stored and deflated entries of a zip file, expanded into memory.
// Only local file headers are read; the central directory and data descriptors are not.
#include "Storage/MemArchive.h"

namespace Zolva {

class ZipArchive : public MemArchive {
public:
  // name: an optional extension filter; entries of other extensions are skipped.
  ZipArchive(Lock* lock, const char16_t* root, const char16_t* name);

  _dword GetType() const override { return _ARCHIVE_ZIP; }
  void Export(MemoryBlock&) override {}

  bool LoadFile(const char16_t* path);
  bool LoadImage(const void* bytes, _dword length);

protected:
  WString StreamNameFor(const char16_t* name, const WString& key) const override;
};

} // namespace Zolva
