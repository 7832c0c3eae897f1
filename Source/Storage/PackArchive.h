#pragma once
// PackArchive: the base of the single-file packs (hashed pack, chunk pack). It holds the
// read-write file and the read-only file (a layered pack uses both), the writable flag and
// where the archive begins inside its file.
#include "Storage/DataArchive.h"
#include "Platform/File.h"

namespace Zolva {

class PackArchive : public DataArchive {
public:
  PackArchive(Lock* lock, const char16_t* root) : DataArchive(lock, root, u"") {}

protected:
  // Read-write when writable (read-only cleared), else (or when that fails) read-only into the
  // read-only file (read-only set). With a non-zero header offset the file is positioned there.
  bool OpenPackFile(const char16_t* path, bool writable, _dword headerOffset, _dword length);

  File mFile;           // read-write
  File mReadOnlyFile;   // read-only
  bool mWritable = false;
  _dword mHeaderOffset = 0;
  _dword mLength = 0;
};

} // namespace Zolva
