#pragma once
// PackArchive: the base of the single-file packs (hashed pack, chunk pack). It holds the
// read-write file and the read-only file (a layered pack uses both), the writable flag and
// where the archive begins inside its file.
#include "Storage/DataArchive.h"
#include "Platform/File.h"
#include "Storage/PackKey.h"

namespace Zolva {

class PackArchive : public DataArchive {
public:
  // The key (borrowed from the manager, may be null) scrambles the data of its resources.
  PackArchive(Lock* lock, const char16_t* root, const PackKey* key = nullptr)
      : DataArchive(lock, root, u""), mPackKey(key) {}

protected:
  // Read-write when writable (read-only cleared), else (or when that fails) read-only into the
  // read-only file (read-only set). With a non-zero header offset the file is positioned there.
  bool OpenPackFile(const char16_t* path, bool writable, _dword headerOffset, _dword length);

  File mFile; // read-write
  File mReadOnlyFile; // read-only
  bool mWritable = false;
  _dword mHeaderOffset = 0;
  _dword mLength = 0;
  const PackKey* mPackKey;
};

} // namespace Zolva
