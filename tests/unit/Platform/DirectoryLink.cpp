#include "unit/Platform/DirectoryLink.h"

#ifdef ZOLVA_WINDOWS
#include <windows.h>
#endif

namespace ZolvaTest {

bool MakeDirectoryLink(const std::filesystem::path& target, const std::filesystem::path& link) {
#ifdef ZOLVA_WINDOWS
  // libstdc++ on mingw makes no links; ask the system, first for a link that needs no
  // elevation (developer mode), then for an ordinary one.
  const DWORD unprivileged = 0x2; // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  return ::CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | unprivileged) != 0 ||
         ::CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) != 0;
#else
  std::error_code error;
  std::filesystem::create_directory_symlink(target, link, error);
  return !error;
#endif
}

} // namespace ZolvaTest
