#pragma once
// Shared fixtures of the storage tests: a fresh temporary folder per test and small helpers
// to turn std::string bytes into memory blocks and back.
#include "Common/MemoryBlock.h"
#include "Common/WString.h"
#include <filesystem>
#include <random>
#include <string>

namespace Zolva::Test {

class TempFolder {
public:
  TempFolder() {
    std::random_device device;
    std::filesystem::path base = std::filesystem::temp_directory_path();
    for (;;) {
      mPath = base / ("zolva-storage-" + std::to_string(device()));
      if (std::filesystem::create_directories(mPath)) break;
    }
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
  }
  const std::filesystem::path& Path() const { return mPath; }
  // The folder (or a file inside it) as engine text.
  WString Text(const std::string& child = std::string()) const {
    std::filesystem::path p = child.empty() ? mPath : mPath / child;
    return WString(p.u16string().c_str());
  }

private:
  std::filesystem::path mPath;
};

inline std::string ToString(const MemoryBlock& block) {
  return std::string(reinterpret_cast<const char*>(block.Data()), block.Size());
}

inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::string bytes;
  if (FILE* f = fopen(path.string().c_str(), "rb")) {
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.append(buffer, n);
    fclose(f);
  }
  return bytes;
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  if (FILE* f = fopen(path.string().c_str(), "wb")) {
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
}

inline std::string Utf8(const WString& text) { return text.ToUtf8(); }

} // namespace Zolva::Test
