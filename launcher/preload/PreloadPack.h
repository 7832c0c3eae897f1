#pragma once
// Bringing a preload pack (a folder shipped beside the program with the loader and the game's
// packs) into the data directory, so the first start needs no large download.
#include "Common/WString.h"

namespace Zolva {

// packName: a folder below the current directory holding "zolva3d.lod" and the packs named
// after it ("<name>.zob", "<name>.zoc", "<name>.zod"). Plain files are copied (failures
// ignored); the ".zod" pack is copied when the data directory has none, otherwise merged
// entry by entry. False only when a ".zod" to merge cannot be opened on either side.
bool installPreloadPack(const char16_t* packName, const char16_t* dataDirectory);

} // namespace Zolva
