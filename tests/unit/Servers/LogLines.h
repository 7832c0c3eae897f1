#pragma once
// The log lines written while a test runs, whole and without time stamps, so that a test can
// say which line was written (and that a secret was not).
#include "Common/Output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Zolva::Test {

class LogLines : public ::testing::Test {
protected:
  void SetUp() override {
    mSaved = GetOutputSettings();
    mSavedStamp = gOutputTimestamp;
    gOutputTimestamp = false;
    GetOutputSettings().traceHook = GetOutputSettings().errorHook = Hook;
    GetOutputSettings().traceUser = GetOutputSettings().errorUser = &lines;
  }
  void TearDown() override {
    GetOutputSettings() = mSaved;
    gOutputTimestamp = mSavedStamp;
  }
  bool Has(const std::u16string& line) const {
    for (const auto& seen : lines)
      if (seen == line) return true;
    return false;
  }

  std::vector<std::u16string> lines;

private:
  static int Hook(const char16_t* text, void* user, bool lineEnd) {
    if (lineEnd) static_cast<std::vector<std::u16string>*>(user)->push_back(text);
    return 0;
  }
  OutputSettings mSaved;
  bool mSavedStamp = true;
};

} // namespace Zolva::Test
