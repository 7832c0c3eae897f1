#pragma once
#include <filesystem>

namespace ZolvaTest {

// Makes `link` a folder link to `target`; false where the system refuses one (Windows without
// the link privilege or developer mode).
bool MakeDirectoryLink(const std::filesystem::path& target, const std::filesystem::path& link);

} // namespace ZolvaTest
