#pragma once
// A skin image as the shell's records hold it: the resource name the script gave and whether
// the program carries a resource of that name. Decoding and drawing belong to the backends'
// canvas; the records only need to know which image is meant and whether it exists.
#include "Common/WString.h"

namespace Zolva {

struct SkinImage {
  WString name;
  bool present = false;
  bool IsSet() const { return present; }
};

// True when the program (or a test binary) embeds a resource of that name (case ignored).
bool SkinResourceExists(const char16_t* name);
// An image record: empty name or no such resource gives an image that is not set.
SkinImage LoadSkinImage(const char16_t* name);

} // namespace Zolva
