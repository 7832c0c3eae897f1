/*
 * Checks and names the loader file on disk. The digest check compares 32-digit text forms without
 * regard to letter case. A compressed file or buffer is expanded before it is checked, so the
 * expected digest is that of the expanded bytes.
 */
#include "launcher/loader/LoaderFile.h"

#include "Common/Compression.h"
#include "Common/StringFormatter.h"
#include "launcher/loader/LoaderSource.h"
#include "Platform/FileSystem.h"

namespace Zolva {

bool LoaderDigestMatches(const Digest& digest, const char16_t* expected) {
  // A null expected value is compared as an empty text.
  return DigestToText(digest).Equals(expected ? expected : u"", false);
}

WString ReadyLoaderFile(const char16_t* source, const char16_t* expectedMd5, const char16_t* loaderFile) {
  if (loaderFile == nullptr || *loaderFile == 0) return WString();
  if (IsLocalLoaderSource(source)) {
    WString local = LocalLoaderPath(source);
    // A local file is returned without any digest check. When it is missing, the normal loaderFile
    // check follows.
    if (FileExists(local)) return local;
  }
  if (!FileExists(loaderFile)) return WString();
  // A copy stored compressed (an embedded loader, an older download) is expanded for good.
  if (IsCompressedFile(loaderFile) && !DecompressFileInPlace(loaderFile)) return WString();
  if (!LoaderDigestMatches(GetFileDigest(loaderFile), expectedMd5)) return WString();
  return WString(loaderFile);
}

bool PrepareDownloadedLoader(MemoryBlock& buffer, const char16_t* expectedMd5) {
  if (IsCompressed(buffer.Data(), buffer.Size()) && !ExpandBlock(buffer)) return false;
  return LoaderDigestMatches(DigestBuffer(buffer.Data(), buffer.Size()), expectedMd5);
}

WString InUseLoaderName(const char16_t* loaderFile, _dword threadId) {
  WString base = StringFormatter::RemoveExtension(loaderFile);
  WString extension = StringFormatter::GetExtension(loaderFile);
  // For example, with "C:\\x\\zolva3d.lod" and thread 0x1a2b this gives
  // "C:\\x\\zolva3d-00001a2b.lod".
  return StringFormatter::Format(u"%ls-%.8x.%ls", base.CStr(), threadId, extension.CStr());
}

} // namespace Zolva
