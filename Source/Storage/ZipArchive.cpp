#include "Storage/ZipArchive.h"
#include "Storage/LockScope.h"
#include "Storage/ResourceNames.h"
#include "Common/MemoryBlock.h"
#include "Common/StringEncoding.h"
#include "Platform/FileSystem.h"
#include <vector>
#include <zlib.h>

namespace Zolva {

namespace {

constexpr _dword kLocalHeader = 0x04034B50;
constexpr _dword kCentralHeader = 0x02014B50;

_dword U16(const _byte* p) { return _dword(p[0]) | (_dword(p[1]) << 8); }
_dword U32(const _byte* p) { return U16(p) | (U16(p + 2) << 16); }

// Raw deflate (no zlib header) in one finishing call that must end the stream exactly.
bool InflateRaw(const _byte* input, _dword inputLength, std::vector<_byte>& output) {
  z_stream stream{};
  if (inflateInit2(&stream, -15) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(input);
  stream.avail_in = inputLength;
  stream.next_out = output.empty() ? nullptr : output.data();
  stream.avail_out = uInt(output.size());
  _byte spare = 0;
  if (output.empty()) {
    stream.next_out = &spare; // zlib needs somewhere to point, even for no output
    stream.avail_out = 0;
  }
  int result = inflate(&stream, Z_FINISH);
  // The entry's sizes must both match the stream: no bytes may follow its end.
  bool ok = result == Z_STREAM_END && stream.total_out == output.size() && stream.avail_in == 0;
  inflateEnd(&stream);
  return ok;
}

} // namespace

ZipArchive::ZipArchive(Lock* lock, const char16_t* root, const char16_t* name) : MemArchive(lock, root, name) {
  mRoot = NormalizeArchiveRoot(root);
}

WString ZipArchive::StreamNameFor(const char16_t*, const WString& key) const { return key; }

bool ZipArchive::LoadFile(const char16_t* path) {
  MemoryBlock block;
  if (!ReadFileToBlock(block, path)) return false;
  return LoadImage(block.Data(), block.Size());
}

bool ZipArchive::LoadImage(const void* bytes, _dword length) {
  LockScope scope(mLock);
  if (bytes == nullptr || length <= 30) return false;
  const _byte* data = static_cast<const _byte*>(bytes);
  const _qword size = length;
  _qword at = 0;
  for (;;) {
    if (size - at < 30) return true;
    _dword signature = U32(data + at);
    if (signature == kCentralHeader) return true;
    if (signature != kLocalHeader) return false;
    const _byte* header = data + at;
    _dword flags = U16(header + 6);
    _dword method = U16(header + 8);
    _dword crc = U32(header + 14);
    _dword packedSize = U32(header + 18);
    _dword plainSize = U32(header + 22);
    _dword nameLength = U16(header + 26);
    _dword extraLength = U16(header + 28);
    if ((flags & 0x80) != 0 || (method != 0 && method != 8)) return false;
    _qword nameAt = at + 30;
    _qword dataAt = nameAt + nameLength + extraLength;
    _qword dataEnd = dataAt + packedSize;
    // In a complete file the central directory follows the last entry's data.
    if (dataEnd > size || size - dataEnd < 31) return false;
    WString name = Utf8ToWideString(reinterpret_cast<const char*>(data + nameAt), int(nameLength));
    bool keep = mName.IsEmpty() || NameExtension(name).Equals(mName, false);
    if (keep) {
      std::vector<_byte> plain;
      if (method == 0) {
        if (packedSize != plainSize) return false;
        plain.assign(data + dataAt, data + dataEnd);
      } else {
        // The announced size bounds the allocation; a lie fails the exact-end check below.
        // Deflate cannot expand more than about 1032 to 1, so a larger claim is a lie.
        if (plainSize > 0x7FFFFFFE || _qword(plainSize) > _qword(packedSize) * 1032 + 64) return false;
        plain.resize(plainSize);
        if (!InflateRaw(data + dataAt, packedSize, plain)) return false;
      }
      _dword actual = _dword(crc32(0L, plain.empty() ? Z_NULL : plain.data(), uInt(plain.size())));
      if (actual != crc) return false;
      ResourceInfo info;
      info.words[0] = crc;
      Write(name, plain.data(), _dword(plain.size()), info);
    }
    at = dataEnd;
  }
}

} // namespace Zolva
