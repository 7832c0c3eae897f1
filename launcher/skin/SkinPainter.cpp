#include "launcher/skin/SkinPainter.h"

#include "Common/MemoryBlock.h"
#include "Platform/Resources.h"

namespace Zolva {

SkinBytesSource EmbeddedSkinBytes() {
  return [](const WString& name, MemoryBlock& bytes) {
    return LoadResourceBlock(_null, name.CStr(), bytes);
  };
}

SkinPainter::SkinPainter(Ui::ICanvas& canvas, SkinBytesSource source)
    : mCanvas(canvas), mSource(std::move(source)) {}

int SkinPainter::Image(const SkinImage& image) {
  if (image.name.IsEmpty())
    return 0;
  // Resource names ignore case, so the cache does too.
  std::u16string key(image.name.CStr(), image.name.Length());
  for (char16_t& c : key)
    if (c >= u'a' && c <= u'z')
      c = char16_t(c - u'a' + u'A');
  auto found = mImages.find(key);
  if (found != mImages.end())
    return found->second;
  int handle = 0;
  MemoryBlock bytes;
  if (mSource && mSource(image.name, bytes) && bytes.Size() > 0)
    handle = mCanvas.LoadImage(bytes.Data(), bytes.Size());
  mImages.emplace(std::move(key), handle);
  return handle;
}

Ui::Size SkinPainter::ImageSize(const SkinImage& image) {
  const int handle = Image(image);
  return handle != 0 ? mCanvas.ImageSize(handle) : Ui::Size{};
}

} // namespace Zolva
