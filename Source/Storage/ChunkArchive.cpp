/*
 * Builds an in-memory table of a pack's resources from the current manifest, then serves lookups
 * and streams from it. Open opens the pack read-only and has the manifest enumerate every entry
 * into AddEntry. AddEntry stores each entry under its normalized name, with the pack header offset
 * added to its offset. OpenStream, GetInfo, Exists and Enumerate all read that table under the
 * archive lock.
 */
#include "Storage/ChunkArchive.h"
#include "Storage/DataStream.h"
#include "Storage/IResourceManifest.h"
#include "Storage/LockScope.h"
#include "Storage/ResourceNames.h"
#include "Storage/StorageContext.h"

namespace Zolva {

bool ChunkArchive::AddEntry(const char16_t* name, int length, int offset, const ResourceInfo& info, const char16_t*,
                            void* self, void*) {
  auto* archive = static_cast<ChunkArchive*>(self);
  Entry entry;
  entry.mName = name;
  entry.mLength = _dword(length);
  // Manifest offsets count from the pack data; adding the header offset gives a file position. For
  // example, offset 100 with a header of 16 is read from position 116.
  entry.mOffset = _dword(offset) + archive->mHeaderOffset;
  entry.mInfo = info;
  archive->mEntries.Set(NormalizeResourceName(name), entry);
  return true;
}

bool ChunkArchive::Open(const char16_t* path, bool writable, _dword headerOffset, _dword length) {
  if (writable) return false;
  if (!OpenPackFile(path, false, headerOffset, length)) return false;
  IResourceManifest* manifest = GetStorageContext().mManifest;
  if (manifest == nullptr) return false;
  manifest->Enumerate(AddEntry, this, nullptr);
  return true;
}

IDataStream* ChunkArchive::OpenStream(const char16_t* name) {
  LockScope scope(mLock);
  const Entry* entry = mEntries.Find(NormalizeResourceName(name));
  if (entry == nullptr) return nullptr;
  WarnMainThreadLoad(name);
  return new PackStream(mLock, StreamName(name), entry->mLength, entry->mInfo, &mReadOnlyFile, entry->mOffset,
                        mPackKey);
}

bool ChunkArchive::GetInfo(const char16_t* name, _dword& size, ResourceInfo& info) {
  LockScope scope(mLock);
  const Entry* entry = mEntries.Find(NormalizeResourceName(name));
  if (entry == nullptr) return false;
  size = entry->mLength;
  info = entry->mInfo;
  return true;
}

bool ChunkArchive::Exists(const char16_t* name) {
  LockScope scope(mLock);
  return mEntries.Contains(NormalizeResourceName(name));
}

int ChunkArchive::Enumerate(EnumerateResourceCallback callback, void* user1, void* user2) {
  LockScope scope(mLock);
  int count = 0;
  for (const auto& pair : mEntries) {
    // A null callback still counts the entries, so the result is the table size either way.
    if (callback) callback(pair.second.mName, user1, user2);
    ++count;
  }
  return count;
}

} // namespace Zolva
