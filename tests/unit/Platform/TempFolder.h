#pragma once
// A fresh folder under the system's temporary directory for one test, removed afterwards, and
// small helpers to put bytes into it and read them back through the standard library (so the
// checks do not go through the code under test).
#include "Common/WString.h"
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace ZolvaTest {

class TempFolder {
public:
  TempFolder() {
    static std::atomic<int> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::error_code error;
    for (int attempt = 0; attempt < 100; ++attempt) {
      mPath = std::filesystem::temp_directory_path(error) /
              ("zolva-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
      if (std::filesystem::create_directory(mPath, error)) break;
    }
  }
  ~TempFolder() {
    std::error_code error;
    // Tests leave read-only files behind on purpose; make everything writable first.
    for (auto it = std::filesystem::recursive_directory_iterator(mPath, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (!it->is_symlink(error))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     error);
    }
    std::filesystem::remove_all(mPath, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return mPath; }
  std::filesystem::path operator/(const std::string& relative) const { return mPath / relative; }
  // The folder (or a path below it) as the engine's UTF-16 text.
  Zolva::WString Text(const std::string& relative = "") const {
    std::u16string text = (relative.empty() ? mPath : mPath / relative).u16string();
    return Zolva::WString(text.c_str());
  }

private:
  std::filesystem::path mPath;
};

inline Zolva::WString Wide(const std::filesystem::path& path) { return Zolva::WString(path.u16string().c_str()); }

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void MakeReadOnly(const std::filesystem::path& path) {
  std::filesystem::permissions(
      path,
      std::filesystem::perms::owner_write | std::filesystem::perms::group_write | std::filesystem::perms::others_write,
      std::filesystem::perm_options::remove);
}

inline bool IsReadOnly(const std::filesystem::path& path) {
  return (std::filesystem::status(path).permissions() & std::filesystem::perms::owner_write) ==
         std::filesystem::perms::none;
}

// Changes the current directory for the life of the object.
class CurrentDirectory {
public:
  explicit CurrentDirectory(const std::filesystem::path& path) : mPrevious(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~CurrentDirectory() {
    std::error_code error;
    std::filesystem::current_path(mPrevious, error);
  }
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
  std::filesystem::path mPrevious;
};

} // namespace ZolvaTest
