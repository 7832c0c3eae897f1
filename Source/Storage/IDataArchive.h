#pragma once
// IDataArchive: one source of named resources mounted by the resource manager. Every kind
// (folder, memory, zip, hashed pack, chunk pack) answers the same operations, so the manager
// routes without knowing the kind.
#include "Storage/IDataStream.h"

namespace Zolva {

class MemoryBlock;

class IDataArchive {
public:
  virtual _dword GetType() const = 0;
  virtual const WString& GetRoot() const = 0;
  virtual const WString& GetName() const = 0;
  virtual _dword GetVersion() const = 0;
  virtual void SetVersion(_dword version) = 0;
  virtual bool IsReadOnly() const = 0;
  // The stream has reference count 1 and belongs to the caller.
  virtual IDataStream* OpenStream(const char16_t* name) = 0;
  virtual bool Write(const char16_t* name, const void* data, _dword length, const ResourceInfo& info) = 0;
  virtual bool Delete(const char16_t* name) = 0;
  virtual bool GetInfo(const char16_t* name, _dword& size, ResourceInfo& info) = 0;
  virtual bool Exists(const char16_t* name) = 0;
  // Returns the number of resources reported; the hashed pack returns -1 when told to stop.
  virtual int Enumerate(EnumerateResourceCallback callback, void* user1, void* user2) = 0;
  virtual void Export(MemoryBlock& block) = 0;
  virtual ~IDataArchive() = default;
};

} // namespace Zolva
