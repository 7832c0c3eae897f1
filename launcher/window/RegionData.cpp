/*
 * Reads a stored region buffer with little-endian helpers and checks the header's size, type and
 * count against the bytes given. It then collects each non-empty rectangle into a local list,
 * which replaces the output only on success.
 */
#include "launcher/window/RegionData.h"

#include "Common/Types.h"

namespace Zolva {

namespace {

_dword ReadDword(const unsigned char* at) {
  return _dword(at[0]) | _dword(at[1]) << 8 | _dword(at[2]) << 16 | _dword(at[3]) << 24;
}

int ReadInt(const unsigned char* at) { return int(std::int32_t(ReadDword(at))); }

Ui::Rect ReadRect(const unsigned char* at) { return {ReadInt(at), ReadInt(at + 4), ReadInt(at + 8), ReadInt(at + 12)}; }

constexpr _dword kRegionRectangles = 1;

} // namespace

bool ParseRegionData(const void* data, size_t size, std::vector<Ui::Rect>& rects) {
  rects.clear();
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (bytes == nullptr || size < kRegionHeaderSize) return false;
  const _dword headerSize = ReadDword(bytes);
  const _dword type = ReadDword(bytes + 4);
  const _dword count = ReadDword(bytes + 8);
  if (headerSize < kRegionHeaderSize || headerSize > size || type != kRegionRectangles) return false;
  // Dividing the bytes after the header by 16 bounds the count without multiplying. With size 64
  // and header 32, at most two rectangles fit, so a count of 3 is refused.
  if (count == 0 || count > (size - headerSize) / 16) return false;
  std::vector<Ui::Rect> parsed;
  parsed.reserve(count);
  for (_dword i = 0; i < count; i++) {
    const Ui::Rect rect = ReadRect(bytes + headerSize + size_t(i) * 16);
    if (rect.right < rect.left || rect.bottom < rect.top) return false;
    if (rect.right > rect.left && rect.bottom > rect.top) parsed.push_back(rect);
  }
  if (parsed.empty()) return false;
  rects = std::move(parsed);
  return true;
}

} // namespace Zolva
