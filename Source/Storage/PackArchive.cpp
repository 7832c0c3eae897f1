/*
 * Opens the pack's file read-write when asked and possible, otherwise through the read-only
 * handle, records which mode won, and positions the live handle at the archive's header offset.
 */
#include "Storage/PackArchive.h"

namespace Zolva {

bool PackArchive::OpenPackFile(const char16_t* path, bool writable, _dword headerOffset, _dword length) {
  mHeaderOffset = headerOffset;
  mLength = length;
  File* opened = nullptr;
  if (writable && mFile.OpenUpdate(path)) {
    mReadOnly = false;
    mWritable = true;
    opened = &mFile;
  } else if (mReadOnlyFile.OpenRead(path)) {
    mReadOnly = true;
    mWritable = false;
    opened = &mReadOnlyFile;
  } else {
    return false;
  }
  if (headerOffset != 0) opened->Seek(headerOffset);
  return true;
}

} // namespace Zolva
