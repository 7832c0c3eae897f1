/*
 * Manages every mounted archive and routes each name-based resource operation through them. Each
 * factory builds an archive around mLock, runs its create, open or load step, and mounts it only
 * if that step succeeds. OpenStream, Write, WritePlain, Delete, GetInfo and Exists normalize the
 * name, wrap it in a Request and pass it to Dispatch. Dispatch picks archives by extension, then
 * by root, then falls back to plain files; Try retries reads under each search path. Load, Map,
 * CopyResource, MoveResource and Compare are built on OpenStream and Write. They call other
 * locking methods while already holding mLock, so the lock must be re-entrant.
 */
#include "Storage/ResourceManager.h"
#include "Storage/DataStream.h"
#include "Storage/DiskArchive.h"
#include "Storage/HashArchive.h"
#include "Storage/LockScope.h"
#include "Storage/MemArchive.h"
#include "Storage/PackKey.h"
#include "Storage/ResourceNames.h"
#include "Storage/StorageContext.h"
#include "Storage/ZipArchive.h"
#include "Storage/ChunkArchive.h"
#include "Common/Compression.h"
#include "Common/Memory.h"
#include "Common/MemoryBlock.h"
#include "Common/Output.h"
#include "Common/StringFormatter.h"
#include "Platform/FileSystem.h"
#include <vector>

namespace Zolva {

namespace {

// Two leading backslashes or a drive letter and a colon; on systems with one root, a leading
// separator too (a normalized "/x" is "\x").
bool IsAbsoluteName(const WString& name) {
  if (StringFormatter::IsAbsolutePath(name)) return true;
#ifndef ZOLVA_WINDOWS
  // Dispatch only receives names that normalized to non-empty text, so reading the first character
  // is in range.
  if (name[0] == u'\\') return true;
#endif
  return false;
}

// The text after the last "." of a name, pointing into it ("" without a dot): every routed
// operation needs it, so it is not copied.
const char16_t* ExtensionIn(const WString& name) {
  int dot = name.FindLastChar(u'.');
  // The dot is searched for in the whole name, folders included. For example, "ui\\menu.xml"
  // yields "xml", and a name ending in "." yields "".
  return dot < 0 ? u"" : name.CStr() + dot + 1;
}

// The separator printed above and below the stream-leak warning in the destructor.
const char16_t* kRule = u"----------------------------------------------------------------------------";

} // namespace

// The pointer is set by the ResourceManager constructor and cleared by its destructor. It is null
// before the first manager exists and after it is destroyed.
IResourceManager* GetResourceManager() { return GetStorageContext().mResourceManager; }

IResourceManager* CreateResourceManager() {
  if (IResourceManager* existing = GetResourceManager()) return existing;
  // The constructor stores the new manager in the context, so any later call returns this same
  // instance.
  auto* manager = new ResourceManager();
  OutputTrace(u"[KL] ResourceManager Created");
  return manager;
}

// The lock is initialised before the manager is published, because every archive and stream built
// later is handed this lock.
ResourceManager::ResourceManager() {
  mLock.Init();
  GetStorageContext().mResourceManager = this;
}

ResourceManager::~ResourceManager() {
  // A count above zero means streams created through this manager are still alive. It is only
  // reported here, and those streams are not freed.
  int live = GetStorageContext().mLiveStreams;
  if (live > 0) {
    OutputFailure(u"%ls", kRule);
    OutputFailure(u"[RD] Caution! DataStream leaks : %d", live);
    OutputFailure(u"%ls", kRule);
  } else {
    OutputTrace(u"[RD] Congratulations! No data stream leaks!");
  }
  // Deleting the archives takes mLock, so this must run before mLock.Destroy().
  CloseAllArchives();
  StorageContext& context = GetStorageContext();
  // Another manager may have been constructed since and taken the slot. The pointer is cleared
  // only if it still names this one.
  if (context.mResourceManager == this) context.mResourceManager = nullptr;
  mLock.Destroy();
}

// The object is gone after this call, so the caller's pointer must not be used again.
void ResourceManager::Release() { delete this; }

void ResourceManager::SetOpenHook(OpenHook hook) {
  LockScope scope(&mLock);
  // The hook is called by OpenStream after each successful open, with the normalized name and the
  // new stream.
  mOpenHook = hook;
}

// ---- archives -------------------------------------------------------------------------------

IDataArchive* ResourceManager::Mount(DataArchive* archive) {
  // No lock is taken here, so callers must already hold mLock. From now on the archive is deleted
  // by CloseArchive or CloseAllArchives. Dispatch tries extension matches in mount order and
  // rooted archives newest first, so mount order changes which archive answers a name.
  mArchives.push_back(archive);
  return archive;
}

IDataArchive* ResourceManager::CreateDiskArchive(const char16_t* root, const char16_t* folder) {
  LockScope scope(&mLock);
  // Every factory follows this pattern: on a failed step the archive is deleted and nullptr
  // returned, so nothing half-built is mounted.
  auto* archive = new DiskArchive(&mLock, root);
  if (!archive->Create(folder)) {
    OutputFailure(u"[RM] Create disk archive failed : %ls => %ls", folder, root);
    delete archive;
    return nullptr;
  }
  OutputTrace(u"[RM] Create disk archive successful : %ls => %ls", folder, root);
  return Mount(archive);
}

IDataArchive* ResourceManager::CreateHashArchiveLayered(const char16_t* root, const char16_t* newPath,
                                                        const char16_t* basePath, _dword itemCount,
                                                        _dword baseHeaderOffset, _dword baseLength) {
  LockScope scope(&mLock);
  // The hash archive receives a pointer to mPackKey rather than a key of its own.
  auto* archive = new HashArchive(&mLock, root, &mPackKey);
  if (!archive->CreateLayered(newPath, basePath, itemCount, baseHeaderOffset, baseLength)) {
    OutputFailure(u"[RM] Create hash archive failed : %ls, %ls, %ls", newPath, basePath, root);
    delete archive;
    return nullptr;
  }
  OutputTrace(u"[RM] Create hash archive successful : %ls, %ls, %ls", newPath, basePath, root);
  return Mount(archive);
}

IDataArchive* ResourceManager::CreateHashArchive(const char16_t* root, const char16_t* path, _dword itemCount) {
  LockScope scope(&mLock);
  auto* archive = new HashArchive(&mLock, root, &mPackKey);
  if (!archive->Create(path, itemCount)) {
    OutputFailure(u"[RM] Create hash archive failed : %ls => %ls", path, root);
    delete archive;
    return nullptr;
  }
  OutputTrace(u"[RM] Create hash archive successful : %ls => %ls", path, root);
  return Mount(archive);
}

IDataArchive* ResourceManager::CreateMemArchive(const char16_t* root, const char16_t* name) {
  LockScope scope(&mLock);
  // A memory archive has no step that can fail, so it is always mounted.
  auto* archive = new MemArchive(&mLock, root, name);
  OutputTrace(u"[RM] Create memory archive successful : %ls", root);
  return Mount(archive);
}

IDataArchive* ResourceManager::OpenDiskArchive(const char16_t* root, const char16_t* folder, const char16_t* base,
                                               const MemoryBlock* nameMap) {
  LockScope scope(&mLock);
  auto* archive = new DiskArchive(&mLock, root);
  if (!archive->Open(folder, base, nameMap)) {
    OutputFailure(u"[RM] Open disk archive failed : %ls, %ls, %ls", root, folder, base);
    delete archive;
    return nullptr;
  }
  OutputTrace(u"[RM] Open disk archive successful : %ls, %ls, %ls", root, folder, base);
  return Mount(archive);
}

IDataArchive* ResourceManager::OpenHashArchiveLayered(const char16_t* root, const char16_t* writablePath,
                                                      const char16_t* basePath, _dword writableHeaderOffset,
                                                      _dword writableLength, _dword baseHeaderOffset,
                                                      _dword baseLength) {
  LockScope scope(&mLock);
  auto* archive = new HashArchive(&mLock, root, &mPackKey);
  if (!archive->OpenLayered(writablePath, basePath, writableHeaderOffset, writableLength, baseHeaderOffset,
                            baseLength)) {
    OutputFailure(u"[RM] Open hash archive failed : %ls, %ls, %ls", writablePath, basePath, root);
    delete archive;
    return nullptr;
  }
  OutputTrace(u"[RM] Open hash archive successful : %ls, %ls, %ls", writablePath, basePath, root);
  return Mount(archive);
}

IDataArchive* ResourceManager::OpenHashArchive(const char16_t* root, const char16_t* path, bool writable,
                                               _dword headerOffset, _dword length) {
  LockScope scope(&mLock);
  auto* archive = new HashArchive(&mLock, root, &mPackKey);
  if (!archive->Open(path, writable, headerOffset, length)) {
    OutputFailure(u"[RM] Open hash archive failed : %ls => %ls", path, root);
    delete archive;
    return nullptr;
  }
  OutputTrace(u"[RM] Open hash archive successful : %ls => %ls", path, root);
  return Mount(archive);
}

IDataArchive* ResourceManager::OpenChunkArchive(const char16_t* root, const char16_t* path, bool writable,
                                                _dword headerOffset, _dword length) {
  LockScope scope(&mLock);
  auto* archive = new ChunkArchive(&mLock, root, &mPackKey);
  if (!archive->Open(path, writable, headerOffset, length)) {
    OutputFailure(u"[RM] Open chunk archive failed : %ls => %ls", path, root);
    delete archive;
    return nullptr;
  }
  OutputTrace(u"[RM] Open chunk archive successful : %ls => %ls", path, root);
  return Mount(archive);
}

IDataArchive* ResourceManager::OpenMemArchive(const char16_t* root, const char16_t* name, const void* image,
                                              _dword length) {
  LockScope scope(&mLock);
  auto* archive = new MemArchive(&mLock, root, name);
  if (!archive->LoadImage(image, length)) {
    OutputFailure(u"[RM] Open memory archive failed : %ls, %ls", root, name);
    delete archive;
    return nullptr;
  }
  OutputTrace(u"[RM] Open memory archive successful : %ls, %ls", root, name);
  return Mount(archive);
}

// Unlike the other factories, both zip variants write no trace or failure line.
IDataArchive* ResourceManager::OpenZipArchive(const char16_t* root, const char16_t* name, const char16_t* filePath) {
  LockScope scope(&mLock);
  auto* archive = new ZipArchive(&mLock, root, name);
  if (!archive->LoadFile(filePath)) {
    delete archive;
    return nullptr;
  }
  return Mount(archive);
}

IDataArchive* ResourceManager::OpenZipImage(const char16_t* root, const char16_t* name, const void* bytes,
                                            _dword length) {
  LockScope scope(&mLock);
  auto* archive = new ZipArchive(&mLock, root, name);
  if (!archive->LoadImage(bytes, length)) {
    delete archive;
    return nullptr;
  }
  return Mount(archive);
}

_dword ResourceManager::GetArchiveCount() {
  LockScope scope(&mLock);
  return _dword(mArchives.size());
}

IDataArchive* ResourceManager::GetArchive(_dword index) {
  LockScope scope(&mLock);
  // Indices follow mount order, and an index past the end yields nullptr.
  return index < mArchives.size() ? mArchives[index] : nullptr;
}

IDataArchive* ResourceManager::FindArchive(const char16_t* name) {
  LockScope scope(&mLock);
  // A null or empty name never matches, so unnamed archives can only be reached through
  // GetArchive. With duplicate names, the first mounted archive wins.
  if (name == nullptr || name[0] == 0) return nullptr;
  for (IDataArchive* archive : mArchives)
    if (archive->GetName().Equals(name, false)) return archive;
  return nullptr;
}

void ResourceManager::CloseArchive(IDataArchive*& archive) {
  LockScope scope(&mLock);
  if (archive == nullptr) return;
  // Only the first matching entry is removed from the list.
  for (size_t i = 0; i < mArchives.size(); ++i) {
    if (mArchives[i] == archive) {
      mArchives.erase(mArchives.begin() + long(i));
      break;
    }
  }
  delete archive;
  // The caller's pointer is cleared, so it cannot be closed or used a second time through that
  // variable.
  archive = nullptr;
}

void ResourceManager::CloseAllArchives() {
  LockScope scope(&mLock);
  // Archives are deleted newest first, and each one is taken off the list before it is deleted.
  while (!mArchives.empty()) {
    IDataArchive* archive = mArchives.back();
    mArchives.pop_back();
    delete archive;
  }
}

namespace {

struct ArchiveWalk {
  // All names are gathered before any transfer. Because of this, a move's source->Delete never
  // runs inside the source's own Enumerate.
  std::vector<WString> names;
};

bool CollectNames(const char16_t* name, void* user1, void*) {
  // user1 is the ArchiveWalk passed by TransferArchive, and each enumerated name is appended to
  // it.
  static_cast<ArchiveWalk*>(user1)->names.emplace_back(name);
  return true;
}

void TransferArchive(ResourceManager& manager, IDataArchive* source, IDataArchive* destination, bool move) {
  if (source == nullptr || destination == nullptr) return;
  ArchiveWalk walk;
  source->Enumerate(CollectNames, &walk, nullptr);
  // When both sides are folder archives, whole files are copied or moved on disk instead of going
  // through streams.
  const bool bothFolders = source->GetType() == _ARCHIVE_DISK && destination->GetType() == _ARCHIVE_DISK;
  for (const WString& name : walk.names) {
    if (bothFolders) {
      auto* from = static_cast<DiskArchive*>(source);
      auto* to = static_cast<DiskArchive*>(destination);
      WString fromPath = from->FolderPath(name);
      // If the folder copy is missing, the file is taken from the archive's base path instead.
      if (fromPath.IsEmpty() || !FileExists(fromPath)) fromPath = from->BasePath(name);
      WString toPath = to->FolderPath(name);
      if (fromPath.IsEmpty() || toPath.IsEmpty()) continue;
      if (move)
        MoveFile(fromPath, toPath);
      else
        CopyFile(fromPath, toPath);
      continue;
    }
    // Reserved destinations are skipped. Chunk destinations accept moved data but not copies.
    if (destination->GetType() == _ARCHIVE_RESERVED) continue;
    if (!move && destination->GetType() == _ARCHIVE_CHUNK) continue;
    IDataStream* stream = source->OpenStream(name);
    if (stream == nullptr) continue;
    MemoryBlock block;
    bool ready;
    // A non-null buffer means the stream already holds its bytes in memory, so they are borrowed
    // rather than read again.
    if (_byte* buffer = stream->GetBuffer()) {
      block.Assign(buffer, stream->GetSize(), false); // a view of the memory stream's bytes
      ready = true;
    } else {
      ready = stream->ReadAll(block, false);
    }
    // Data from a chunk archive is expanded before writing; a failed expansion skips the name.
    if (ready && source->GetType() == _ARCHIVE_CHUNK) ready = ExpandBlock(block);
    if (ready) {
      destination->Write(name, block.Data(), block.Size(), stream->GetInfo());
      if (move) source->Delete(name);
    }
    // The stream goes back through the manager for each name so that the reference count is
    // dropped under mLock.
    manager.Release(stream);
  }
}

} // namespace

void ResourceManager::CopyArchive(IDataArchive* source, IDataArchive* destination) {
  LockScope scope(&mLock);
  // Both sides stay unchanged in the list; only their contents change.
  TransferArchive(*this, source, destination, false);
}

void ResourceManager::MoveArchive(IDataArchive* source, IDataArchive* destination) {
  LockScope scope(&mLock);
  TransferArchive(*this, source, destination, true);
}

// ---- streams --------------------------------------------------------------------------------

IDataStream* ResourceManager::CreateMemStream(const char16_t* name, const MemoryBlock& block,
                                              const ResourceInfo& info) {
  // An empty block gives a stream with no buffer. A non-empty block whose shared buffer cannot be
  // created gives nullptr instead of a stream.
  void* buffer = block.Size() > 0 ? CreateShared(block.Data(), block.Size()) : nullptr;
  if (buffer == nullptr && block.Size() > 0) return nullptr;
  return new MemStream(&mLock, name, block.Size(), info, buffer);
}

IDataStream* ResourceManager::CreateMemStreamSized(const char16_t* name, _dword size, const ResourceInfo& info) {
  // The same rule applies here: a size of 0 gives a bufferless stream, and a failed allocation
  // gives nullptr.
  void* buffer = size > 0 ? CreateShared(nullptr, size) : nullptr;
  if (buffer == nullptr && size > 0) return nullptr;
  return new MemStream(&mLock, name, size, info, buffer);
}

IDataStream* ResourceManager::AddRef(IDataStream* stream) {
  // A null stream passes through without taking the lock.
  if (stream == nullptr) return nullptr;
  LockScope scope(&mLock);
  // The count is changed only under mLock, matching Release.
  ++stream->mRefCount;
  return stream;
}

bool ResourceManager::Release(IDataStream*& stream) {
  LockScope scope(&mLock);
  return ReleaseStream(stream);
}

// ---- routing --------------------------------------------------------------------------------

bool ResourceManager::TryOnce(IDataArchive* archive, Request& request, const char16_t* name) {
  // Each operation is tried exactly once, against one archive, under one name. Its result travels
  // back in the Request: the stream for Open, and the size and info for Info.
  switch (request.operation) {
    case Operation::Open:
      request.stream = archive->OpenStream(name);
      return request.stream != nullptr;
    case Operation::Write:
    case Operation::WritePlain:
      // Memory and chunk archives refuse writes here, so Dispatch moves on to other archives.
      if (archive->GetType() == _ARCHIVE_MEMORY || archive->GetType() == _ARCHIVE_CHUNK) return false;
      return archive->Write(name, request.data, request.length, request.info);
    case Operation::Delete:
      return archive->Delete(name);
    case Operation::Exists:
      return archive->Exists(name);
    case Operation::Info:
      return archive->GetInfo(name, request.size, request.info);
  }
  return false;
}

bool ResourceManager::Try(IDataArchive* archive, Request& request, const WString& name) {
  if (TryOnce(archive, request, name)) return true;
  // Only reads are retried under search paths. Write and Delete act on the exact name alone.
  const bool searches = request.operation == Operation::Open || request.operation == Operation::Exists ||
                        request.operation == Operation::Info;
  // A name that already contains a folder is never joined to a search path.
  if (!searches || name.FindChar(u'\\') >= 0) return false;
  const WString& root = archive->GetRoot();
  // Search paths are tried from last added to first added.
  for (size_t i = mSearchPaths.size(); i-- > 0;) {
    // The extra 8 characters leave room for a separator and the terminator.
    std::vector<char16_t> buffer(mSearchPaths[i].mPath.Length() + name.Length() + 8, 0);
    WString joined(StringFormatter::JoinPath(buffer.data(), mSearchPaths[i].mPath, name));
    if (!root.IsEmpty()) {
      if (!StringFormatter::GetDirectory(joined).Equals(root, false)) continue;
      joined = joined.Substring(root.Length() + 1);
    }
    if (TryOnce(archive, request, joined)) return true;
  }
  return false;
}

bool ResourceManager::Dispatch(Request& request, const WString& name) {
  // Absolute names, and any name when nothing is mounted, go straight to plain files.
  if (!mArchives.empty() && !IsAbsoluteName(name)) {
    const char16_t* extension = ExtensionIn(name);
    // Plain writes skip routing by extension entirely.
    if (extension[0] != 0 && request.operation != Operation::WritePlain) {
      for (IDataArchive* archive : mArchives) {
        // For example, "ui\\menu.xml" is offered first to an archive named "xml".
        if (!archive->GetName().Equals(extension, false)) continue;
        // For ".info" names, the first archive with that name gives the final answer, even on
        // failure.
        if (WideCompare(extension, u"info") == 0) return Try(archive, request, name);
        if (Try(archive, request, name)) return true;
      }
    }
    const bool plainWrite = request.operation == Operation::WritePlain;
    // Only unnamed archives take part here. Pass 0 tries those with a root and pass 1 those
    // without, each newest first.
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t i = mArchives.size(); i-- > 0;) {
        IDataArchive* archive = mArchives[i];
        if (!archive->GetName().IsEmpty() || archive->GetRoot().IsEmpty() != (pass == 1)) continue;
        // Plain writes never go into hash or chunk archives.
        if (plainWrite && (archive->GetType() == _ARCHIVE_HASH || archive->GetType() == _ARCHIVE_CHUNK)) continue;
        if (Try(archive, request, name)) return true;
      }
    }
    // While any folder archive is mounted, a relative name that no archive answered fails. It does
    // not fall through to plain files.
    for (IDataArchive* archive : mArchives)
      if (archive->GetType() == _ARCHIVE_DISK) return false;
  }
  // Plain files on disk: a folder archive without a folder uses each name as a path.
  DiskArchive disk(&mLock, u"");
  // With an empty folder and base, the name itself is used as the file path.
  disk.Open(u"", u"", nullptr);
  return Try(&disk, request, name);
}

IDataStream* ResourceManager::OpenStream(const char16_t* name) {
  LockScope scope(&mLock);
  WString normalized = NormalizeResourceName(name);
  // A name that normalizes to nothing is rejected before routing. Every other name-based entry
  // point does the same.
  if (normalized.IsEmpty()) return nullptr;
  Request request(Operation::Open);
  if (!Dispatch(request, normalized)) return nullptr;
  // The hook only sees successful opens.
  if (mOpenHook) mOpenHook(normalized, request.stream);
  return request.stream;
}

bool ResourceManager::Write(const char16_t* name, const MemoryBlock& block, const ResourceInfo& info) {
  return Write(name, block.Data(), block.Size(), info);
}

bool ResourceManager::Write(const char16_t* name, const void* data, _dword length, const ResourceInfo& info) {
  LockScope scope(&mLock);
  WString normalized = NormalizeResourceName(name);
  if (normalized.IsEmpty()) return false;
  // The block overload forwards here, so both overloads take the same route.
  Request request(Operation::Write, data, length, info);
  return Dispatch(request, normalized);
}

bool ResourceManager::WritePlain(const char16_t* name, const MemoryBlock& block, const ResourceInfo& info) {
  return WritePlain(name, block.Data(), block.Size(), info);
}

bool ResourceManager::WritePlain(const char16_t* name, const void* data, _dword length, const ResourceInfo& info) {
  LockScope scope(&mLock);
  WString normalized = NormalizeResourceName(name);
  if (normalized.IsEmpty()) return false;
  // WritePlain differs from Write only in how Dispatch routes it: no extension match, and no hash
  // or chunk archives.
  Request request(Operation::WritePlain, data, length, info);
  return Dispatch(request, normalized);
}

bool ResourceManager::Delete(const char16_t* name) {
  LockScope scope(&mLock);
  WString normalized = NormalizeResourceName(name);
  if (normalized.IsEmpty()) return false;
  Request request(Operation::Delete);
  return Dispatch(request, normalized);
}

bool ResourceManager::GetInfo(const char16_t* name, _dword& size, ResourceInfo& info) {
  LockScope scope(&mLock);
  WString normalized = NormalizeResourceName(name);
  if (normalized.IsEmpty()) return false;
  Request request(Operation::Info);
  // On failure, size and info are left untouched.
  if (!Dispatch(request, normalized)) return false;
  size = request.size;
  info = request.info;
  return true;
}

bool ResourceManager::Exists(const char16_t* name) {
  LockScope scope(&mLock);
  WString normalized = NormalizeResourceName(name);
  if (normalized.IsEmpty()) return false;
  Request request(Operation::Exists);
  return Dispatch(request, normalized);
}

// ---- loading --------------------------------------------------------------------------------

void ResourceManager::PushLoadContext(const char16_t* name) {
  LockScope scope(&mLock);
  // A null name is stored as "". Each push should be matched by PopLoadContext.
  mLoadStack.emplace_back(name ? name : u"");
}

void ResourceManager::PopLoadContext() {
  LockScope scope(&mLock);
  // Popping an empty stack does nothing.
  if (!mLoadStack.empty()) mLoadStack.pop_back();
}

void ResourceManager::ResetFailureCount() {
  LockScope scope(&mLock);
  // While any load context is open, the reset is ignored.
  if (mLoadStack.empty()) mFailureCount = 0;
}

_dword ResourceManager::GetFailureCount() {
  LockScope scope(&mLock);
  return mFailureCount;
}

void ResourceManager::SetPassword(const char16_t* password) {
  LockScope scope(&mLock);
  // Archives opened earlier hold a pointer to mPackKey, so they see the updated key.
  mPassword = password ? password : u"";
  mPackKey.Set(mPassword);
}

WString ResourceManager::GetPassword() {
  LockScope scope(&mLock);
  return mPassword;
}

void ResourceManager::LogLoadFailure(const char16_t* name) {
  OutputFailure(u"[RM] Load resource failed : %ls", name);
  // Entry 0 is the oldest context pushed. Each further level is printed indented beneath it.
  for (size_t i = 0; i < mLoadStack.size(); ++i) {
    if (i == 0)
      OutputFailure(u"[RM] Load Stack : [0] %ls", mLoadStack[i].CStr());
    else
      OutputFailure(u"[RM] +----------- [%d] %ls", int(i), mLoadStack[i].CStr());
  }
}

bool ResourceManager::Load(const char16_t* name, MemoryBlock& block, bool expand) {
  LockScope scope(&mLock);
  IDataStream* stream = OpenStream(name);
  if (stream == nullptr) {
    LogLoadFailure(name);
    // A failure adds the current stack depth; for example, with two contexts pushed, one failed
    // load adds 2. It adds nothing while output is disabled, which is how Map's hidden ".info"
    // probe avoids being counted.
    if (gOutputEnabled) mFailureCount += _dword(mLoadStack.size());
    return false;
  }
  // The block takes the stream's name, which may differ from the name requested.
  block.SetName(stream->GetName());
  bool read = stream->ReadAll(block, expand);
  if (!read) OutputFailure(u"[RM] Mapping resource failed : %ls", name);
  Release(stream);
  return read;
}

bool ResourceManager::Map(const char16_t* name, MemoryBlock& block, MemoryBlock& fallback, bool expand) {
  LockScope scope(&mLock);
  // The stream is released whether or not the read succeeds.
  if (IDataStream* stream = OpenStream(name)) {
    block.SetName(stream->GetName());
    bool read = stream->ReadAll(block, expand);
    if (!read) OutputFailure(u"[RM] Mapping resource failed : %ls", name);
    Release(stream);
    return read;
  }
  // Output is switched off for the probe, so a missing ".info" neither logs nor counts as a
  // failure. The previous setting is restored afterwards.
  const bool wasEnabled = gOutputEnabled;
  gOutputEnabled = false;
  WString infoName(name);
  infoName.Append(u".info");
  // The fallback is always loaded expanded, whatever expand says.
  bool found = Load(infoName, fallback, true);
  gOutputEnabled = wasEnabled;
  if (found) {
    // The extension is stripped from the name the fallback got from its stream.
    fallback.SetName(StringFormatter::RemoveExtension(fallback.GetName()));
    return true;
  }
  LogLoadFailure(name);
  // Here the count grows regardless of gOutputEnabled, unlike in Load.
  mFailureCount += _dword(mLoadStack.size());
  return false;
}

bool ResourceManager::CopyResource(const char16_t* source, const char16_t* destination) {
  LockScope scope(&mLock);
  // With no archives mounted, the copy is a plain file copy. Otherwise it is read and written back
  // through routing, so the destination may land in another archive.
  if (mArchives.empty()) return CopyFile(source, destination);
  IDataStream* stream = OpenStream(source);
  if (stream == nullptr) return false;
  MemoryBlock block;
  // The destination receives the source stream's info along with its bytes.
  bool ok = stream->ReadAll(block, false) && Write(destination, block, stream->GetInfo());
  Release(stream);
  return ok;
}

bool ResourceManager::MoveResource(const char16_t* source, const char16_t* destination) {
  LockScope scope(&mLock);
  if (mArchives.empty()) return MoveFile(source, destination);
  IDataStream* stream = OpenStream(source);
  if (stream == nullptr) return false;
  MemoryBlock block;
  bool ok = stream->ReadAll(block, false);
  ResourceInfo info = stream->GetInfo();
  Release(stream);
  if (!ok) return false;
  // The destination is written before the source goes away, so a failed write loses nothing.
  if (NormalizeResourceName(source).Equals(NormalizeResourceName(destination))) return true;
  if (!Write(destination, block, info)) return false;
  Delete(source);
  return true;
}

bool ResourceManager::Compare(const char16_t* a, const char16_t* b) {
  LockScope scope(&mLock);
  if (mArchives.empty()) return FilesEqual(a, b);
  MemoryBlock first, second;
  // Either failed load returns false, and that load also logs and counts the failure.
  if (!Load(a, first, true) || !Load(b, second, true)) return false;
  // Sizes are compared first. Two empty resources are equal without comparing bytes.
  return first.Size() == second.Size() && (first.Size() == 0 || SameBytes(first.Data(), second.Data(), first.Size()));
}

// ---- search paths ---------------------------------------------------------------------------

_dword ResourceManager::GetSearchPathCount() {
  LockScope scope(&mLock);
  return _dword(mSearchPaths.size());
}

WString ResourceManager::GetSearchPath(_dword index) {
  LockScope scope(&mLock);
  // An out-of-range index yields an empty string.
  return index < mSearchPaths.size() ? mSearchPaths[index].mPath : WString();
}

namespace {
WString NormalizedSearchPath(const char16_t* path) {
  std::vector<char16_t> buffer(WideLength(path) + 8, 0);
  // A null path is normalized as "". The buffer's 8 extra characters cover what normalizing may
  // add and the terminator.
  return WString(StringFormatter::NormalizePath(buffer.data(), path ? path : u""));
}
} // namespace

void ResourceManager::AddSearchPath(const char16_t* path) {
  LockScope scope(&mLock);
  WString normalized = NormalizedSearchPath(path);
  // Paths are reference-counted: adding one that is already present only raises its count.
  for (SearchPath& entry : mSearchPaths) {
    if (entry.mPath.Equals(normalized)) {
      ++entry.mCount;
      return;
    }
  }
  // New paths go to the end, so Try and ResourceCache::Find try them first.
  mSearchPaths.push_back(SearchPath{normalized, 1});
}

void ResourceManager::RemoveSearchPath(const char16_t* path) {
  LockScope scope(&mLock);
  WString normalized = NormalizedSearchPath(path);
  for (size_t i = 0; i < mSearchPaths.size(); ++i) {
    if (mSearchPaths[i].mPath.Equals(normalized)) {
      // The path is erased only when its count reaches 0; for example, after adding it twice and
      // removing it once, it is still searched. Unknown paths are ignored.
      if (--mSearchPaths[i].mCount == 0) mSearchPaths.erase(mSearchPaths.begin() + long(i));
      return;
    }
  }
}

void ResourceManager::ClearSearchPaths() {
  LockScope scope(&mLock);
  // Every path is dropped at once, whatever its count.
  mSearchPaths.clear();
}

int ResourceManager::EnumerateAll(EnumerateResourceCallback callback, void* user1, void* user2) {
  LockScope scope(&mLock);
  int total = 0;
  // Results are summed in mount order. A name held by several archives is counted once per
  // archive.
  for (IDataArchive* archive : mArchives) total += archive->Enumerate(callback, user1, user2);
  return total;
}

} // namespace Zolva
