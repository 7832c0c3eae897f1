/*
 * Provides the state shared by archive kinds and exports a whole archive as one compressed memory
 * image. Export lists names through the archive's own Enumerate and reads each one through
 * OpenStream with decompression. Each non-empty resource is appended with AppendImageEntry, and
 * the block is compressed only after all entries are in.
 */
#include "Storage/DataArchive.h"
#include "Storage/DataStream.h"
#include "Storage/LockScope.h"
#include "Storage/ResourceNames.h"
#include "Common/Compression.h"
#include "Common/MemoryBlock.h"
#include <vector>

namespace Zolva {

DataArchive::DataArchive(Lock* lock, const char16_t* root, const char16_t* name)
    : mLock(lock), mRoot(NormalizeArchiveRoot(root)), mName(name ? name : u"") {}

WString DataArchive::StreamName(const char16_t* name) const {
  if (mRoot.IsEmpty()) return WString(name);
  WString result(mRoot);
  result.AppendChar(u'\\');
  result.Append(name);
  return result;
}

bool AppendImageEntry(MemoryBlock& image, const char16_t* name, const void* data, _dword length) {
  _dword units = WideLength(name);
  std::vector<_byte> head;
  // Header size is 4 bytes of name length, 2 bytes per UTF-16 unit plus the closing 0, and 4 bytes
  // of data length. For example, the name "ab" gives 4 + 6 + 4 = 14 bytes.
  head.resize(4 + 2 * (units + 1) + 4);
  _byte* p = head.data();
  auto put32 = [&p](_dword v) {
    p[0] = _byte(v);
    p[1] = _byte(v >> 8);
    p[2] = _byte(v >> 16);
    p[3] = _byte(v >> 24);
    p += 4;
  };
  // Counts and units are written low byte first, whatever the host byte order.
  put32(units);
  for (_dword i = 0; i <= units; ++i) {
    _word u = i < units ? _word(name[i]) : 0;
    p[0] = _byte(u);
    p[1] = _byte(u >> 8);
    p += 2;
  }
  put32(length);
  // Empty data skips the second append, so a zero-length entry is its header alone.
  return image.Append(head.data(), _dword(head.size())) && (length == 0 || image.Append(data, length));
}

namespace {

struct ExportContext {
  IDataArchive* archive;
  std::vector<WString> names;
};

bool CollectName(const char16_t* name, void* user1, void*) {
  static_cast<ExportContext*>(user1)->names.emplace_back(name);
  return true;
}

} // namespace

void DataArchive::Export(MemoryBlock& block) {
  LockScope scope(mLock);
  block.Reset();
  ExportContext context{this, {}};
  Enumerate(CollectName, &context, nullptr);
  // Each resource is read from this archive itself, so a resource of the same name in another
  // mounted archive can never slip into the image.
  for (const WString& name : context.names) {
    IDataStream* stream = OpenStream(name);
    if (stream == nullptr) continue;
    MemoryBlock data;
    bool read = stream->ReadAll(data, true);
    ReleaseStream(stream);
    // Resources that fail to open or read, or that are empty, are left out of the image.
    if (read && data.Size() > 0) AppendImageEntry(block, name, data.Data(), data.Size());
  }
  CompressBlock(block, true);
}

} // namespace Zolva
