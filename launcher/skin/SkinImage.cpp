/*
 * Skin image records keep the given name and learn presence by trying to load the embedded
 * resource.
 */
#include "launcher/skin/SkinImage.h"

#include "Common/MemoryBlock.h"
#include "Platform/Resources.h"

namespace Zolva {

bool SkinResourceExists(const char16_t* name) {
  // Null and empty names never reach the resource lookup.
  if (name == nullptr || name[0] == 0) return false;
  MemoryBlock block;
  return LoadResourceBlock(nullptr, name, block);
}

SkinImage LoadSkinImage(const char16_t* name) {
  SkinImage image;
  image.name = name != nullptr ? name : u"";
  image.present = SkinResourceExists(name);
  return image;
}

} // namespace Zolva
