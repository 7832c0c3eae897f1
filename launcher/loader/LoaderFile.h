#pragma once
// The loader file on disk: whether it can be used without a download, its digest check and
// the name it is written under while an older copy is still in use.
#include "Common/Digest.h"
#include "Common/MemoryBlock.h"
#include "Common/WString.h"

namespace Zolva {

// True when the digest's 32-digit text form equals expected in any letter case.
bool LoaderDigestMatches(const Digest& digest, const char16_t* expected);

// The file that can be loaded now, or empty when it must be downloaded first:
//   - a local source ("local:\\" or "local://") names an existing file: that file, unchecked;
//   - otherwise loaderFile, expanded in place when compressed, when its digest is expectedMd5.
// An empty loaderFile is never ready.
WString ReadyLoaderFile(const char16_t* source, const char16_t* expectedMd5, const char16_t* loaderFile);

// Expands a downloaded buffer that carries the compressed-buffer header, then checks its
// digest. False when it cannot be expanded or does not match.
bool PrepareDownloadedLoader(MemoryBlock& buffer, const char16_t* expectedMd5);

// The name used when loaderFile cannot be replaced because it is in use:
// "<path without extension>-<thread id as %.8x>.<extension>".
WString InUseLoaderName(const char16_t* loaderFile, _dword threadId);

} // namespace Zolva
