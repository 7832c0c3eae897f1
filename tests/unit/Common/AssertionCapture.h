#pragma once
// A fixture that collects the assertion reports (whole lines of the error and trace channels)
// for the length of one test, so a test can say that a misuse was reported exactly once.
#include "Common/Output.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Zolva::Test {

class AssertionCapture : public ::testing::Test {
protected:
  void SetUp() override {
    mSaved = GetOutputSettings();
    GetOutputSettings().traceHook = GetOutputSettings().errorHook = Hook;
    GetOutputSettings().traceUser = GetOutputSettings().errorUser = &mReports;
  }
  void TearDown() override { GetOutputSettings() = mSaved; }

  // Whether exactly one report was made since the last call, for this expression.
  bool ReportedOnce(const std::u16string& expression) {
    std::vector<std::u16string> reports = std::move(mReports);
    mReports.clear();
    return reports.size() == 1 &&
           reports[0].find(u"Assertion Failed : " + expression + u"\r\n") != std::u16string::npos;
  }
  bool NothingReported() const { return mReports.empty(); }

private:
  static int Hook(const char16_t* text, void* user, bool lineEnd) {
    if (lineEnd) static_cast<std::vector<std::u16string>*>(user)->push_back(text);
    return 0;
  }
  OutputSettings mSaved;
  std::vector<std::u16string> mReports;
};

} // namespace Zolva::Test
