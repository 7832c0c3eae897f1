/*
 * Serves resources from a writable folder layered over an optional read-only base folder. Names
 * pass through the name map, which turns key names into file names, and JoinContained then keeps
 * them inside the folder. Lookups try the folder first and fall back to the base unless the name
 * is on the deleted list. Deleting a file that exists only in the base adds it to that list. The
 * list is saved in the folder as UTF-16LE lines and read back by Open. Each public operation holds
 * the archive lock.
 */
#include "Storage/DiskArchive.h"
#include "Storage/DataStream.h"
#include "Storage/LockScope.h"
#include "Storage/ResourceNames.h"
#include "Storage/StorageContext.h"
#include "Common/Compression.h"
#include "Common/MemoryBlock.h"
#include "Common/StringFormatter.h"
#include "Platform/FileSystem.h"
#include <string>
#include <vector>

namespace Zolva {

namespace {
constexpr const char16_t* kDeletedListName = u"zolva3d.deleted";

bool IsFullPath(const char16_t* path) {
#ifdef ZOLVA_WINDOWS
  return StringFormatter::IsAbsolutePath(path);
#else
  // Off Windows, a leading slash or backslash also counts as an absolute path.
  return path[0] == u'/' || path[0] == u'\\' || StringFormatter::IsAbsolutePath(path);
#endif
}
} // namespace

WString FullFolderPath(const char16_t* folder) {
  // A null or empty folder gives an empty path: Open then treats it as no folder, and Create
  // fails.
  if (folder == nullptr || folder[0] == 0) return WString();
  WString full;
  if (IsFullPath(folder)) {
    full = folder;
  } else {
    full = GetCurrentDir();
    full.AppendChar(u'\\');
    full.Append(folder);
  }
  // The copy goes into a zero-filled buffer with 8 spare units, so it stays terminated.
  std::vector<char16_t> buffer(full.Length() + 8, 0);
  WideCopy(buffer.data(), full);
  WString result(StringFormatter::CanonicalizePath(buffer.data()));
#ifdef ZOLVA_WINDOWS
  result.ToLower();
#endif
  // Trailing separators are trimmed so that joins adding one backslash never produce two. For
  // example, "c:\data\" becomes "c:\data".
  result.TrimRight(u"\\/");
  return result;
}

DiskArchive::DiskArchive(Lock* lock, const char16_t* root) : DataArchive(lock, root, u"") {}

DiskArchive::~DiskArchive() {
  if (mDeletedChanged) WriteDeletedList();
}

bool DiskArchive::Create(const char16_t* folder) {
  WString full = FullFolderPath(folder);
  if (full.IsEmpty() || !CreateDirectoryTree(full)) return false;
  mFolder = full;
  mBase = WString();
  return true;
}

bool DiskArchive::Open(const char16_t* folder, const char16_t* base, const MemoryBlock* nameMap) {
  if (folder && folder[0] && !DirectoryExists(folder)) return false;
  if (base && base[0] && !DirectoryExists(base)) return false;
  mFolder = FullFolderPath(folder);
  mBase = FullFolderPath(base);
  // The deleted list only matters when there is a base, so it is read only then, from the folder.
  if (!mBase.IsEmpty()) ReadDeletedList();
  mReadOnly = false;
  if (nameMap != nullptr) {
    MemoryBlock copy;
    // Expansion runs on a copy, leaving the caller's manifest block as it was given.
    if (nameMap->Size() > 0) copy.Assign(nameMap->Data(), nameMap->Size(), true);
    if (ExpandBlock(copy)) mNameMap.Load(copy);
    // The version is taken from the name map whether or not this block loaded.
    mVersion = mNameMap.mVersion;
  }
  return true;
}

WString DiskArchive::MapName(const char16_t* name) const {
  // Only key names are looked up. Other names, and key names the map lacks, are used as given.
  if (IsKeyName(name)) {
    if (const ManifestEntry* entry = mNameMap.Find(name)) return entry->mName;
  }
  return WString(name);
}

WString DiskArchive::JoinContained(const WString& folder, const WString& mapped) const {
  if (mapped.IsEmpty()) return WString();
  if (folder.IsEmpty()) return mapped; // the manager's plain-disk fallback uses names as paths
  // Names come from manifests and downloads: one that would leave the folder is refused.
  WString normalized = NormalizeResourceName(mapped);
  if (normalized.IsEmpty() || NameClimbsOut(normalized)) return WString();
  WString path(folder);
  path.AppendChar(u'\\');
  path.Append(normalized);
  return path;
}

WString DiskArchive::FolderPath(const char16_t* name) const { return JoinContained(mFolder, MapName(name)); }

WString DiskArchive::BasePath(const char16_t* name) const {
  if (mBase.IsEmpty()) return WString();
  return JoinContained(mBase, MapName(name));
}

bool DiskArchive::IsDeleted(const WString& mapped) const { return mDeleted.Contains(NormalizeResourceName(mapped)); }

bool DiskArchive::OpenFile(const WString& mapped, File& file, WString& path) const {
  path = JoinContained(mFolder, mapped);
  if (!path.IsEmpty() && FileExists(path) && file.OpenRead(path)) return true;
  // A name on the deleted list hides the base copy but never a copy in the folder.
  if (mBase.IsEmpty() || IsDeleted(mapped)) return false;
  path = JoinContained(mBase, mapped);
  return !path.IsEmpty() && FileExists(path) && file.OpenRead(path);
}

IDataStream* DiskArchive::OpenStream(const char16_t* name) {
  LockScope scope(mLock);
  WString mapped = MapName(name);
  File file;
  WString path;
  if (!OpenFile(mapped, file, path)) return nullptr;
  // Files over 4 GiB are refused because stream sizes are 32-bit.
  if (file.GetSize() > 0xFFFFFFFFull) return nullptr;
  WarnMainThreadLoad(name);
  return new DiskStream(mLock, StreamName(mapped), std::move(file));
}

bool DiskArchive::Write(const char16_t* name, const void* data, _dword length, const ResourceInfo&) {
  LockScope scope(mLock);
  WString path = FolderPath(name);
  if (path.IsEmpty()) return false;
  // Writes always go to the folder, never the base, and the info is not stored.
  return WriteBlockToFile(data, length, path);
}

bool DiskArchive::Delete(const char16_t* name) {
  LockScope scope(mLock);
  WString mapped = MapName(name);
  WString path = JoinContained(mFolder, mapped);
  if (path.IsEmpty()) return false;
  // Without a base, or when the folder holds the file, the file itself is removed. A base copy
  // under a removed folder copy becomes visible again.
  if (mBase.IsEmpty() || FileExists(path)) return DeleteFile(path);
  WString normalized = NormalizeResourceName(mapped);
  // Deleting an already-hidden name fails, as does deleting a name missing from the base.
  if (mDeleted.Contains(normalized)) return false;
  WString basePath = JoinContained(mBase, mapped);
  if (basePath.IsEmpty() || !FileExists(basePath)) return false;
  mDeleted.Set(normalized, true);
  mDeletedChanged = true;
  // WriteDeletedList clears mDeletedChanged whether or not the file gets written.
  WriteDeletedList();
  return true;
}

bool DiskArchive::Exists(const char16_t* name) {
  LockScope scope(mLock);
  WString mapped = MapName(name);
  WString path = JoinContained(mFolder, mapped);
  if (!path.IsEmpty() && FileExists(path)) return true;
  if (mBase.IsEmpty() || IsDeleted(mapped)) return false;
  WString basePath = JoinContained(mBase, mapped);
  return !basePath.IsEmpty() && FileExists(basePath);
}

bool DiskArchive::GetInfo(const char16_t* name, _dword& size, ResourceInfo& info) {
  LockScope scope(mLock);
  info = ResourceInfo();
  // Info from the name map takes priority; with none, a digest of the found file is computed after
  // it is closed.
  if (const ManifestEntry* entry = mNameMap.Find(name)) info = entry->mInfo;
  WString mapped = MapName(name);
  File file;
  WString path;
  if (!OpenFile(mapped, file, path)) return false;
  _qword fileSize = file.GetSize();
  if (fileSize > 0xFFFFFFFFull) return false;
  size = _dword(fileSize);
  file.Close();
  if (info.IsZero()) info = GetFileDigest(path);
  return true;
}

namespace {

struct EnumerateContext {
  EnumerateResourceCallback callback;
  void* user1;
  void* user2;
};

void ReportFile(const char16_t* name, void* context, void*) {
  auto* c = static_cast<EnumerateContext*>(context);
  if (c->callback) c->callback(name, c->user1, c->user2);
}

} // namespace

int DiskArchive::Enumerate(EnumerateResourceCallback callback, void* user1, void* user2) {
  LockScope scope(mLock);
  EnumerateContext context{callback, user1, user2};
  int count = 0;
  if (!mFolder.IsEmpty()) count += EnumerateFiles(mFolder, ReportFile, &context, true);
  // A file present in both folders is reported twice, and base files on the deleted list are still
  // reported.
  if (!mBase.IsEmpty()) count += EnumerateFiles(mBase, ReportFile, &context, true);
  return count;
}

WString DiskArchive::DeletedListPath() const {
  WString path(mFolder);
  path.AppendChar(u'\\');
  path.Append(kDeletedListName);
  return path;
}

void DiskArchive::ReadDeletedList() {
  mDeleted.Clear();
  MemoryBlock block;
  if (mFolder.IsEmpty() || !ReadFileToBlock(block, DeletedListPath())) return;
  // UTF-16LE without a byte-order mark, one name per line; a trailing odd byte is ignored.
  const _byte* data = block.Data();
  _dword units = block.Size() / 2;
  std::u16string line;
  for (_dword i = 0; i <= units; ++i) {
    // Each unit is two bytes, low byte first. The extra pass past the end acts as a final newline,
    // so the last line is kept.
    char16_t unit = i < units ? char16_t(data[2 * i] | (data[2 * i + 1] << 8)) : u'\n';
    if (unit == u'\n' || unit == u'\r' || unit == 0) {
      // CR, LF and 0 all end a line and empty lines are skipped, so CRLF endings add no names.
      if (!line.empty()) mDeleted.Set(NormalizeResourceName(WString(line.c_str())), true);
      line.clear();
    } else {
      line.push_back(unit);
    }
  }
}

bool DiskArchive::WriteDeletedList() {
  if (mFolder.IsEmpty()) return false;
  mDeletedChanged = false;
  WString path = DeletedListPath();
  // An empty list removes the file rather than writing an empty one, and also succeeds when there
  // was no file.
  if (mDeleted.Count() == 0) return !FileExists(path) || DeleteFile(path);
  std::vector<_byte> bytes;
  for (const auto& entry : mDeleted) {
    for (const char16_t* p = entry.first.CStr(); *p; ++p) {
      bytes.push_back(_byte(*p));
      bytes.push_back(_byte(_word(*p) >> 8));
    }
    // The bytes '\n' and 0 form one little-endian newline unit.
    bytes.push_back(u'\n');
    bytes.push_back(0);
  }
  File file;
  if (!file.Create(path)) return false;
  return file.Write(bytes.data(), _dword(bytes.size()));
}

} // namespace Zolva
