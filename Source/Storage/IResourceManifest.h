#pragma once
// IResourceManifest: the list of every resource of a game build (name, check value, length,
// place inside the pack file, group), loadable in a binary and a text form. IResourceCache:
// per-type tables from resource names to integer handles, with hit statistics.
#include "Storage/StorageTypes.h"

namespace Zolva {

class MemoryBlock;

using ManifestCallback = bool (*)(const char16_t* name, int length, int offset, const ResourceInfo& info,
                                  const char16_t* group, void* user1, void* user2);

class IResourceManifest {
public:
  virtual void Release() = 0;
  virtual WString GetVersion() = 0;
  virtual void SetVersion(const char16_t* text) = 0;
  virtual WString GetBase() = 0;
  virtual void SetBase(const char16_t* text) = 0;
  virtual _dword GetTotalSize() = 0;
  virtual bool Load(const MemoryBlock& block) = 0;
  virtual bool LoadBinary(const MemoryBlock& block) = 0;
  virtual bool LoadResource(const char16_t* name) = 0;
  virtual bool SaveText(const char16_t* path) = 0;
  virtual bool Find(const char16_t* name, int& length, int& offset, ResourceInfo& info, WString& group) = 0;
  virtual bool GetLength(const char16_t* name, int& length) = 0;
  virtual bool Contains(const char16_t* name) = 0;
  virtual void Set(const char16_t* name, int length, int offset, const ResourceInfo& info, const char16_t* group) = 0;
  virtual bool Remove(const char16_t* name) = 0;
  virtual void Clear() = 0;
  virtual _dword GetEntryCount() = 0;
  virtual _dword GetGroupCount() = 0;
  virtual WString GetGroup(_dword index) = 0;
  virtual bool HasGroup(const char16_t* text) = 0;
  virtual _dword Enumerate(ManifestCallback callback, void* user1, void* user2) = 0;

protected:
  virtual ~IResourceManifest() = default;
};

inline constexpr _dword _MAX_RESCACHE = 16;

class IResourceCache {
public:
  virtual void Release() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool IsEnabled() = 0;
  virtual int Find(_dword type, const char16_t* name) = 0;
  virtual void Set(_dword type, const char16_t* name, int value) = 0;
  virtual bool Remove(_dword type, const char16_t* name) = 0;
  virtual _dword GetCount() = 0;
  virtual float GetHitRate() = 0;

protected:
  virtual ~IResourceCache() = default;
};

} // namespace Zolva
