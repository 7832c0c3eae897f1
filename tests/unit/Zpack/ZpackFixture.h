#pragma once
// A fresh folder per test and the zpack program to run in it.
#include "ZpackRunner.h"
#include "../Storage/StorageTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#endif

namespace Zolva::Test {

class ZpackFixture : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::filesystem::exists(ZpackRunner::Program()))
      GTEST_SKIP() << "zpack is not built: " << ZpackRunner::Program();
  }

public: // also for the tables of cases inside tests
  ZpackResult Zpack(std::initializer_list<std::string> arguments) { return ZpackRunner::Run(arguments); }
  ZpackResult Zpack(const std::vector<std::string>& arguments) { return ZpackRunner::Run(arguments); }
  std::string At(const std::string& name) const { return (mFolder.Path() / name).string(); }
  // Writes a file in the folder and returns its path.
  std::string Put(const std::string& name, const std::string& bytes) {
    WriteFileBytes(mFolder.Path() / name, bytes);
    return At(name);
  }
  // Names in the folder that look like a temporary output ("<name>.zpack-<digits>.tmp").
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path()))
      if (entry.path().filename().string().find(".zpack-") != std::string::npos) found.push_back(entry.path().string());
    return found;
  }

  TempFolder mFolder;
};

#ifndef _WIN32
// A FIFO with a reader that collects everything written into it. The reader is open before
// any writer comes, and a spare write end keeps it from seeing an end before the writer is done,
// so a writer that never opens the FIFO (or replaces it) cannot leave the reader waiting.
class FifoReader {
public:
  explicit FifoReader(const std::string& path) {
    std::filesystem::remove(path);
    if (::mkfifo(path.c_str(), 0600) != 0) return;
    mRead = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    mSpare = ::open(path.c_str(), O_WRONLY);
    ::fcntl(mRead, F_SETFL, ::fcntl(mRead, F_GETFL) & ~O_NONBLOCK);
    mThread = std::thread([this] {
      char buffer[65536];
      ssize_t got;
      while ((got = ::read(mRead, buffer, sizeof buffer)) > 0) mBytes.append(buffer, std::size_t(got));
    });
  }
  ~FifoReader() { Finish(); }
  // Once the writer is done: everything it wrote.
  const std::string& Finish() {
    if (mSpare >= 0) ::close(mSpare);
    mSpare = -1;
    if (mThread.joinable()) mThread.join();
    if (mRead >= 0) ::close(mRead);
    mRead = -1;
    return mBytes;
  }

private:
  int mRead = -1, mSpare = -1;
  std::string mBytes;
  std::thread mThread;
};

// A private null device (as root), so that a command that wrongly replaced its output could
// never replace the system's own. Empty when device nodes cannot be made here.
inline std::string MakeNullDevice(const std::filesystem::path& folder) {
  std::string path = (folder / "null-device").string();
  if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return std::string();
  return path;
}
#endif

} // namespace Zolva::Test
