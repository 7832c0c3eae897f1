/*
 * ResourceManifest keeps its own version text and hands every other manifest operation to one
 * ManifestTable: lookups, edits, groups, text output and binary output. ResourceCache holds
 * _MAX_RESCACHE maps from name to an int value, plus an on/off switch and the lookup and hit
 * counters that feed its hit rate. Both are released through Release, which deletes the object.
 */
#pragma once
// ResourceManifest and ResourceCache, the implementations of IResourceManifest and
// IResourceCache. Each registers itself as the current one in the context record when made
// and clears that entry when destroyed.
#include "Storage/IResourceManifest.h"
#include "Storage/ManifestTable.h"
#include <memory>
#include <unordered_map>

namespace Zolva {

class ResourceManifest : public IResourceManifest {
public:
  ResourceManifest();
  ~ResourceManifest() override;

  // The object must have been made with new, and the caller must not touch the pointer after this
  // call.
  void Release() override { delete this; }
  WString GetVersion() override { return mVersionText; }
  void SetVersion(const char16_t* text) override;
  WString GetBase() override { return mTable.mBase; }
  // A null text clears the base to empty instead of handing a null pointer to the string.
  void SetBase(const char16_t* text) override { mTable.mBase = text ? text : u""; }
  _dword GetTotalSize() override { return mTable.mTotalSize; }
  bool Load(const MemoryBlock& block) override;
  bool LoadBinary(const MemoryBlock& block) override;
  bool LoadResource(const char16_t* name) override;
  bool SaveText(const char16_t* path) override { return mTable.SaveText(path); }
  bool Find(const char16_t* name, int& length, int& offset, ResourceInfo& info, WString& group) override;
  bool GetLength(const char16_t* name, int& length) override;
  bool Contains(const char16_t* name) override { return mTable.Find(name) != nullptr; }
  void Set(const char16_t* name, int length, int offset, const ResourceInfo& info, const char16_t* group) override {
    mTable.Set(name, length, offset, info, group);
  }
  bool Remove(const char16_t* name) override { return mTable.Remove(name); }
  void Clear() override;
  _dword GetEntryCount() override { return mTable.Count(); }
  _dword GetGroupCount() override { return mTable.GroupCount(); }
  WString GetGroup(_dword index) override { return mTable.GetGroup(index); }
  bool HasGroup(const char16_t* text) override { return mTable.HasGroup(text); }
  _dword Enumerate(ManifestCallback callback, void* user1, void* user2) override;

  // These members are not part of the interface, so only code that holds the concrete type can
  // read the table or serialize it in binary or text form.
  const ManifestTable& GetTable() const { return mTable; }
  bool SaveBinary(MemoryBlock& block) const { return mTable.SaveBinary(block); }
  std::string FormatText() const { return mTable.FormatText(); }

private:
  WString mVersionText;
  ManifestTable mTable;
};

class ResourceCache : public IResourceCache {
public:
  ResourceCache();
  ~ResourceCache() override;

  void Release() override { delete this; }
  void SetEnabled(bool enabled) override { mEnabled = enabled; }
  bool IsEnabled() override { return mEnabled; }
  int Find(_dword type, const char16_t* name) override;
  void Set(_dword type, const char16_t* name, int value) override;
  bool Remove(_dword type, const char16_t* name) override;
  _dword GetCount() override;
  // The rate is hits divided by lookups: 3 hits out of 4 lookups gives 0.75. With no lookups it
  // returns 0 instead of dividing by zero.
  float GetHitRate() override { return mLookups == 0 ? 0.0f : float(mHits) / float(mLookups); }

private:
  using Table = std::unordered_map<WString, int, WStringHasher>;
  // Caching starts enabled.
  bool mEnabled = true;
  _dword mLookups = 0;
  _dword mHits = 0;
  // Each map is owned through a unique_ptr and is freed together with the cache.
  std::unique_ptr<Table> mTables[_MAX_RESCACHE];
};

} // namespace Zolva
