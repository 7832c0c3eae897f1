#pragma once
// A fresh folder per test and the zpack program to run in it.
#include "ZpackRunner.h"
#include "../Storage/StorageTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace Zolva::Test {

class ZpackFixture : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::filesystem::exists(ZpackRunner::Program()))
      GTEST_SKIP() << "zpack is not built: " << ZpackRunner::Program();
  }

public:   // also for the tables of cases inside tests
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

} // namespace Zolva::Test
