/*
 * Declares the abstract storage front that callers hold instead of any concrete manager, so this
 * header fixes only the calls and their types, not their behaviour. Archives come back as
 * IDataArchive pointers from the Create and Open calls and are handed back through CloseArchive or
 * CloseAllArchives. Streams come back from OpenStream and the two CreateMemStream calls, and
 * AddRef and Release move their counts. The manager itself ends through Release(), because its
 * destructor is protected.
 */
#pragma once
// IResourceManager: the single entry point to stored resources. It mounts archives, routes
// every resource operation to them (by extension, root and search path, falling back to plain
// files on disk), owns the lock that all archives and streams share and counts streams.
#include "Storage/IDataArchive.h"

namespace Zolva {

class MemoryBlock;

using OpenHook = void (*)(const char16_t* name, IDataStream* stream);

class IResourceManager {
public:
  // The only way to end the manager through this interface. Deleting an IResourceManager pointer
  // does not compile, because the destructor is protected.
  virtual void Release() = 0;
  virtual void SetOpenHook(OpenHook hook) = 0;
  virtual IDataArchive* CreateDiskArchive(const char16_t* root, const char16_t* folder) = 0;
  virtual IDataArchive* CreateHashArchiveLayered(const char16_t* root, const char16_t* newPath,
                                                 const char16_t* basePath, _dword itemCount, _dword baseHeaderOffset,
                                                 _dword baseLength) = 0;
  virtual IDataArchive* CreateHashArchive(const char16_t* root, const char16_t* path, _dword itemCount) = 0;
  virtual IDataArchive* CreateMemArchive(const char16_t* root, const char16_t* name) = 0;
  virtual IDataArchive* Reserved6() = 0;
  // nameMap: an optional manifest (binary or text, possibly compressed) that turns hashed
  // names back into file names.
  virtual IDataArchive* OpenDiskArchive(const char16_t* root, const char16_t* folder, const char16_t* base,
                                        const MemoryBlock* nameMap) = 0;
  virtual IDataArchive* OpenHashArchiveLayered(const char16_t* root, const char16_t* writablePath,
                                               const char16_t* basePath, _dword writableHeaderOffset,
                                               _dword writableLength, _dword baseHeaderOffset, _dword baseLength) = 0;
  virtual IDataArchive* OpenHashArchive(const char16_t* root, const char16_t* path, bool writable, _dword headerOffset,
                                        _dword length) = 0;
  virtual IDataArchive* OpenChunkArchive(const char16_t* root, const char16_t* path, bool writable, _dword headerOffset,
                                         _dword length) = 0;
  virtual IDataArchive* OpenMemArchive(const char16_t* root, const char16_t* name, const void* image,
                                       _dword length) = 0;
  virtual IDataArchive* OpenZipArchive(const char16_t* root, const char16_t* name, const char16_t* filePath) = 0;
  virtual IDataArchive* OpenZipImage(const char16_t* root, const char16_t* name, const void* bytes, _dword length) = 0;
  // GetArchiveCount pairs with GetArchive(index) for walking the mounted archives by position.
  virtual _dword GetArchiveCount() = 0;
  virtual IDataArchive* GetArchive(_dword index) = 0;
  virtual IDataArchive* FindArchive(const char16_t* name) = 0;
  virtual void CopyArchive(IDataArchive* source, IDataArchive* destination) = 0;
  virtual void MoveArchive(IDataArchive* source, IDataArchive* destination) = 0;
  // The pointer is taken by reference, so the implementation can clear the caller's variable, as
  // the Release(IDataStream*&) overload below promises for streams.
  virtual void CloseArchive(IDataArchive*& archive) = 0;
  virtual void CloseAllArchives() = 0;
  virtual IDataStream* CreateMemStream(const char16_t* name, const MemoryBlock& block, const ResourceInfo& info) = 0;
  virtual IDataStream* CreateMemStreamSized(const char16_t* name, _dword size, const ResourceInfo& info) = 0;
  virtual IDataStream* OpenStream(const char16_t* name) = 0;
  // Returns a stream pointer, so a caller can take a counted copy in one expression. Each AddRef
  // needs a matching Release(IDataStream*&) before the stream can be destroyed.
  virtual IDataStream* AddRef(IDataStream* stream) = 0;
  // True when the stream was destroyed; the pointer is nulled in every case.
  virtual bool Release(IDataStream*& stream) = 0;
  virtual bool Write(const char16_t* name, const MemoryBlock& block, const ResourceInfo& info) = 0;
  virtual bool Write(const char16_t* name, const void* data, _dword length, const ResourceInfo& info) = 0;
  virtual bool WritePlain(const char16_t* name, const MemoryBlock& block, const ResourceInfo& info) = 0;
  virtual bool WritePlain(const char16_t* name, const void* data, _dword length, const ResourceInfo& info) = 0;
  virtual bool Delete(const char16_t* name) = 0;
  virtual bool GetInfo(const char16_t* name, _dword& size, ResourceInfo& info) = 0;
  virtual bool Exists(const char16_t* name) = 0;
  virtual void PushLoadContext(const char16_t* name) = 0;
  virtual void PopLoadContext() = 0;
  virtual void ResetFailureCount() = 0;
  virtual _dword GetFailureCount() = 0;
  virtual void SetPassword(const char16_t* password) = 0;
  virtual WString GetPassword() = 0;
  virtual bool Map(const char16_t* name, MemoryBlock& block, MemoryBlock& fallback, bool expand) = 0;
  virtual bool Load(const char16_t* name, MemoryBlock& block, bool expand) = 0;
  virtual bool CopyResource(const char16_t* source, const char16_t* destination) = 0;
  virtual bool MoveResource(const char16_t* source, const char16_t* destination) = 0;
  virtual bool Compare(const char16_t* a, const char16_t* b) = 0;
  virtual _dword GetSearchPathCount() = 0;
  virtual WString GetSearchPath(_dword index) = 0;
  virtual void AddSearchPath(const char16_t* path) = 0;
  virtual void RemoveSearchPath(const char16_t* path) = 0;
  virtual void ClearSearchPaths() = 0;
  virtual int EnumerateAll(EnumerateResourceCallback callback, void* user1, void* user2) = 0;

protected:
  // Protected and virtual: a derived manager can still be destroyed through its own type, while
  // holders of the interface must go through Release().
  virtual ~IResourceManager() = default;
};

} // namespace Zolva
