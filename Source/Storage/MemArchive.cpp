/*
 * Keeps resources as shared buffers in an ordered table whose keys come from MakeKey, and takes
 * the archive's lock for each call. Write makes its own buffer and replaces any entry with that
 * key, and LoadImage feeds each record of an image through Write. OpenStream gives each stream a
 * reference taken by AddRefShared. Write, Delete and DropAll release the references the table
 * holds.
 */
#include "Storage/MemArchive.h"
#include "Storage/DataStream.h"
#include "Storage/LockScope.h"
#include "Storage/ResourceNames.h"
#include "Storage/StorageContext.h"
#include "Common/Compression.h"
#include "Common/Memory.h"
#include "Common/MemoryBlock.h"
#include <string>

namespace Zolva {

MemArchive::MemArchive(Lock* lock, const char16_t* root, const char16_t* name) : DataArchive(lock, root, name) {}

MemArchive::~MemArchive() { DropAll(); }

void MemArchive::DropAll() {
  for (auto& entry : mEntries) ReleaseShared(entry.second.mData);
  mEntries.Clear();
}

WString MemArchive::MakeKey(const char16_t* name) const {
  WString key = NormalizeResourceName(name);
  // With archive name "pak", "foo.txt" becomes "foo.txt.pak", while a name already ending in
  // ".pak" stays as it is.
  if (!mName.IsEmpty() && !NameExtension(key).Equals(mName, false)) {
    key.AppendChar(u'.');
    key.Append(mName);
    key.ToLower();
  }
  return key;
}

WString MemArchive::StreamNameFor(const char16_t* name, const WString&) const { return StreamName(name); }

IDataStream* MemArchive::OpenStream(const char16_t* name) {
  LockScope scope(mLock);
  WString key = MakeKey(name);
  Entry* entry = mEntries.Find(key);
  if (entry == nullptr) return nullptr;
  WarnMainThreadLoad(name);
  // An entry with no data opens a stream of size 0 with no buffer.
  return new MemStream(mLock, StreamNameFor(name, key), entry->mSize, entry->mInfo,
                       entry->mData ? AddRefShared(entry->mData) : nullptr);
}

bool MemArchive::Write(const char16_t* name, const void* data, _dword length, const ResourceInfo& info) {
  LockScope scope(mLock);
  WString key = MakeKey(name);
  void* copy = (length > 0 && data != nullptr) ? CreateShared(data, length) : nullptr;
  // When the copy fails, false is returned before the old entry is touched, so its data stays.
  if (copy == nullptr && length > 0 && data != nullptr) return false;
  if (Entry* old = mEntries.Find(key)) {
    ReleaseShared(old->mData);
    mEntries.Remove(key);
  }
  Entry entry;
  entry.mData = copy;
  // A zero length or null data stores an empty entry of size 0.
  entry.mSize = copy ? length : 0;
  entry.mInfo = info;
  mEntries.Set(key, entry);
  return true;
}

bool MemArchive::Delete(const char16_t* name) {
  LockScope scope(mLock);
  WString key = MakeKey(name);
  Entry* entry = mEntries.Find(key);
  if (entry == nullptr) return false;
  ReleaseShared(entry->mData);
  mEntries.Remove(key);
  return true;
}

bool MemArchive::GetInfo(const char16_t* name, _dword& size, ResourceInfo& info) {
  LockScope scope(mLock);
  const Entry* entry = mEntries.Find(MakeKey(name));
  if (entry == nullptr) return false;
  size = entry->mSize;
  info = entry->mInfo;
  return true;
}

bool MemArchive::Exists(const char16_t* name) {
  LockScope scope(mLock);
  return mEntries.Contains(MakeKey(name));
}

int MemArchive::Enumerate(EnumerateResourceCallback callback, void* user1, void* user2) {
  LockScope scope(mLock);
  int count = 0;
  for (auto& entry : mEntries) {
    if (callback) callback(entry.first, user1, user2);
    // Entries are counted even when no callback is given, and the callback's return value is
    // ignored.
    ++count;
  }
  return count;
}

namespace {
_dword ReadU32(const _byte* p) {
  return _dword(p[0]) | (_dword(p[1]) << 8) | (_dword(p[2]) << 16) | (_dword(p[3]) << 24);
}
} // namespace

bool MemArchive::LoadImage(const void* image, _dword length) {
  LockScope scope(mLock);
  MemoryBlock block;
  if (length > 0 && !block.Assign(image, length, true)) return false;
  if (!ExpandBlock(block)) return false;
  const _byte* data = block.Data();
  _qword size = block.Size();
  _qword at = 0;
  while (at < size) {
    if (size - at < 4) return false;
    _qword units = ReadU32(data + at);
    at += 4;
    // A record is a unit count, that many UTF-16LE units plus a terminating unit, a 32-bit data
    // length, then the data. The name "ab" takes 4 + 6 bytes before its length.
    _qword nameBytes = 2 * (units + 1);
    if (size - at < nameBytes + 4) return false;
    std::u16string units16;
    for (_qword i = 0; i < units; ++i) {
      char16_t unit = char16_t(data[at + 2 * i] | (data[at + 2 * i + 1] << 8));
      if (unit == 0) break;
      units16.push_back(unit);
    }
    WString name(units16.c_str());
    // The position skips every stored unit and the terminator, also when a 0 unit cut the name
    // short.
    at += nameBytes;
    _qword dataLength = ReadU32(data + at);
    at += 4;
    if (size - at < dataLength) return false;
    // Records are written with an empty info; a failed Write does not stop the load.
    Write(name, data + at, _dword(dataLength), ResourceInfo());
    at += dataLength;
  }
  return true;
}

} // namespace Zolva
