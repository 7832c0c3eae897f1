/*
 * Declares the manager behind IResourceManager; every interface method is overridden, and
 * Reserved6 is an inline stub that always returns nullptr. A name-based call travels as one
 * Request through Dispatch, then Try, then TryOnce. The Request carries the write inputs down and
 * returns the opened stream, or the size and info, on the way back. The archive list, search
 * paths, load stack, failure count, password and key are private state that the methods touch
 * under mLock. GetLock and GetPackKey expose the lock and key that archives opened here already
 * share.
 */
#pragma once
// ResourceManager: the process's one IResourceManager. It mounts archives in order, routes
// every resource operation to them (by extension, by root and search path, else to plain files
// on disk), lends its re-entrant lock to every archive and stream, keeps the load stack for
// error reports, holds the pack password and reports leaked streams when it ends.
#include "Storage/IResourceManager.h"
#include "Platform/Lock.h"
#include "Storage/PackKey.h"
#include <vector>

namespace Zolva {

// Only declared here, because Mount takes the concrete archive type.
class DataArchive;

class ResourceManager : public IResourceManager {
public:
  ResourceManager();
  ~ResourceManager() override;

  void Release() override;
  void SetOpenHook(OpenHook hook) override;
  IDataArchive* CreateDiskArchive(const char16_t* root, const char16_t* folder) override;
  IDataArchive* CreateHashArchiveLayered(const char16_t* root, const char16_t* newPath, const char16_t* basePath,
                                         _dword itemCount, _dword baseHeaderOffset, _dword baseLength) override;
  IDataArchive* CreateHashArchive(const char16_t* root, const char16_t* path, _dword itemCount) override;
  IDataArchive* CreateMemArchive(const char16_t* root, const char16_t* name) override;
  IDataArchive* Reserved6() override { return nullptr; }
  IDataArchive* OpenDiskArchive(const char16_t* root, const char16_t* folder, const char16_t* base,
                                const MemoryBlock* nameMap) override;
  IDataArchive* OpenHashArchiveLayered(const char16_t* root, const char16_t* writablePath, const char16_t* basePath,
                                       _dword writableHeaderOffset, _dword writableLength, _dword baseHeaderOffset,
                                       _dword baseLength) override;
  IDataArchive* OpenHashArchive(const char16_t* root, const char16_t* path, bool writable, _dword headerOffset,
                                _dword length) override;
  IDataArchive* OpenChunkArchive(const char16_t* root, const char16_t* path, bool writable, _dword headerOffset,
                                 _dword length) override;
  IDataArchive* OpenMemArchive(const char16_t* root, const char16_t* name, const void* image, _dword length) override;
  IDataArchive* OpenZipArchive(const char16_t* root, const char16_t* name, const char16_t* filePath) override;
  IDataArchive* OpenZipImage(const char16_t* root, const char16_t* name, const void* bytes, _dword length) override;
  _dword GetArchiveCount() override;
  IDataArchive* GetArchive(_dword index) override;
  IDataArchive* FindArchive(const char16_t* name) override;
  void CopyArchive(IDataArchive* source, IDataArchive* destination) override;
  void MoveArchive(IDataArchive* source, IDataArchive* destination) override;
  void CloseArchive(IDataArchive*& archive) override;
  void CloseAllArchives() override;
  IDataStream* CreateMemStream(const char16_t* name, const MemoryBlock& block, const ResourceInfo& info) override;
  IDataStream* CreateMemStreamSized(const char16_t* name, _dword size, const ResourceInfo& info) override;
  IDataStream* OpenStream(const char16_t* name) override;
  IDataStream* AddRef(IDataStream* stream) override;
  bool Release(IDataStream*& stream) override;
  bool Write(const char16_t* name, const MemoryBlock& block, const ResourceInfo& info) override;
  bool Write(const char16_t* name, const void* data, _dword length, const ResourceInfo& info) override;
  bool WritePlain(const char16_t* name, const MemoryBlock& block, const ResourceInfo& info) override;
  bool WritePlain(const char16_t* name, const void* data, _dword length, const ResourceInfo& info) override;
  bool Delete(const char16_t* name) override;
  bool GetInfo(const char16_t* name, _dword& size, ResourceInfo& info) override;
  bool Exists(const char16_t* name) override;
  void PushLoadContext(const char16_t* name) override;
  void PopLoadContext() override;
  void ResetFailureCount() override;
  _dword GetFailureCount() override;
  void SetPassword(const char16_t* password) override;
  WString GetPassword() override;
  // The key of the password, as the packs this manager opens use it.
  const PackKey& GetPackKey() const { return mPackKey; }
  bool Map(const char16_t* name, MemoryBlock& block, MemoryBlock& fallback, bool expand) override;
  bool Load(const char16_t* name, MemoryBlock& block, bool expand) override;
  bool CopyResource(const char16_t* source, const char16_t* destination) override;
  bool MoveResource(const char16_t* source, const char16_t* destination) override;
  bool Compare(const char16_t* a, const char16_t* b) override;
  _dword GetSearchPathCount() override;
  WString GetSearchPath(_dword index) override;
  void AddSearchPath(const char16_t* path) override;
  void RemoveSearchPath(const char16_t* path) override;
  void ClearSearchPaths() override;
  int EnumerateAll(EnumerateResourceCallback callback, void* user1, void* user2) override;

  // This is the same lock that every archive and stream built by this manager is constructed with.
  Lock& GetLock() { return mLock; }

private:
  enum class Operation { Open, Write, WritePlain, Delete, Exists, Info };
  // The inputs are data, length and info for writes. The outputs are stream for Open, and size and
  // info for Info.
  struct Request {
    explicit Request(Operation op, const void* d = nullptr, _dword l = 0, const ResourceInfo& i = ResourceInfo())
        : operation(op), data(d), length(l), info(i) {}
    Operation operation;
    const void* data = nullptr;
    _dword length = 0;
    ResourceInfo info;
    // Set only by Open. Ownership passes to whoever receives it from OpenStream.
    IDataStream* stream = nullptr;
    _dword size = 0;
  };

  bool TryOnce(IDataArchive* archive, Request& request, const char16_t* name);
  bool Try(IDataArchive* archive, Request& request, const WString& name);
  bool Dispatch(Request& request, const WString& name);
  IDataArchive* Mount(DataArchive* archive);
  void LogLoadFailure(const char16_t* name);

  Lock mLock;
  OpenHook mOpenHook = nullptr;
  // Owned entries in mount order; their position decides routing priority in Dispatch.
  std::vector<IDataArchive*> mArchives;
  struct SearchPath {
    WString mPath;
    // The number of AddSearchPath calls not yet matched by RemoveSearchPath. An entry is erased
    // when this reaches 0.
    _dword mCount;
  };
  std::vector<SearchPath> mSearchPaths;
  // The contexts pushed for the loads in progress, oldest first. The depth is added to
  // mFailureCount on each failed load.
  std::vector<WString> mLoadStack;
  // Grows by the load-stack depth on each counted failure. It is cleared only by ResetFailureCount
  // while the stack is empty.
  _dword mFailureCount = 0;
  WString mPassword;
  PackKey mPackKey; // of mPassword; lent to the packs this manager opens
};

// The manager of the context record; CreateResourceManager makes one (logging
// "[KL] ResourceManager Created") when there is none.
IResourceManager* GetResourceManager();
IResourceManager* CreateResourceManager();

} // namespace Zolva
