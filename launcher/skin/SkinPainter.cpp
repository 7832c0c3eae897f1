/*
 * Reads skin image bytes from a source. PNG sizes come from the header alone, outside painting. A
 * painter loads each name once into the canvas and caches the handle, with failures cached as 0,
 * for its whole life.
 */
#include "launcher/skin/SkinPainter.h"

#include "Common/MemoryBlock.h"
#include "Platform/Resources.h"

namespace Zolva {

SkinBytesSource EmbeddedSkinBytes() {
  return [](const WString& name, MemoryBlock& bytes) { return LoadResourceBlock(nullptr, name.CStr(), bytes); };
}

Ui::Size SkinImageNaturalSize(const SkinImage& image, const SkinBytesSource& source) {
  MemoryBlock bytes;
  // Fewer than 24 bytes cannot hold the signature, IHDR length and type, width and height.
  if (image.name.IsEmpty() || !source || !source(image.name, bytes) || bytes.Size() < 24) return {};
  const auto* data = static_cast<const unsigned char*>(bytes.Data());
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (int i = 0; i < 8; i++)
    if (data[i] != signature[i]) return {};
  // IHDR is always the first chunk: width and height, big-endian, at 16 and 20.
  auto read = [data](int at) {
    return int(_dword(data[at]) << 24 | _dword(data[at + 1]) << 16 | _dword(data[at + 2]) << 8 | data[at + 3]);
  };
  // The first chunk must declare length 13 and type IHDR; otherwise the size is 0 x 0.
  if (read(8) != 13 || data[12] != 'I' || data[13] != 'H' || data[14] != 'D' || data[15] != 'R') return {};
  const int width = read(16), height = read(20);
  if (width <= 0 || height <= 0) return {};
  return {width, height};
}

SkinPainter::SkinPainter(Ui::ICanvas& canvas, SkinBytesSource source) : mCanvas(canvas), mSource(std::move(source)) {}

int SkinPainter::Image(const SkinImage& image) {
  if (image.name.IsEmpty()) return 0;
  // Resource names ignore case, so the cache does too.
  std::u16string key(image.name.CStr(), image.name.Length());
  for (char16_t& c : key)
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  auto found = mImages.find(key);
  if (found != mImages.end()) return found->second;
  int handle = 0;
  MemoryBlock bytes;
  if (mSource && mSource(image.name, bytes) && bytes.Size() > 0) handle = mCanvas.LoadImage(bytes.Data(), bytes.Size());
  // A failure is cached as 0 too, so a missing or undecodable image is not fetched again.
  mImages.emplace(std::move(key), handle);
  return handle;
}

Ui::Size SkinPainter::ImageSize(const SkinImage& image) {
  // Going through Image means a size query also fills the cache.
  const int handle = Image(image);
  return handle != 0 ? mCanvas.ImageSize(handle) : Ui::Size{};
}

} // namespace Zolva
