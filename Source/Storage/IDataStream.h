#pragma once
// IDataStream: the reference-counted handle through which a located resource is read or
// written. Counts are raised and lowered through the resource manager's AddRef and Release.
#include "Storage/StorageTypes.h"

namespace Zolva {

class MemoryBlock;

class ReferencedObject {
public:
  _dword mRefCount = 1;
};

class IDataStream : public ReferencedObject {
public:
  virtual void SetName(const char16_t* name) = 0;
  virtual const WString& GetName() const = 0;
  virtual _byte* GetBuffer() = 0;
  virtual _dword GetSize() const = 0;
  virtual const ResourceInfo& GetInfo() const = 0;
  virtual bool Read(void* buffer, _dword length, _dword offset) = 0;
  virtual bool Write(const void* data, _dword length, _dword offset) = 0;
  virtual bool IsCompressed() = 0;
  virtual bool ReadAll(MemoryBlock& block, bool decompress) = 0;
  virtual bool WriteAll(MemoryBlock& block, bool compress) = 0;
  virtual ~IDataStream() = default;
};

} // namespace Zolva
