// The UI port's conformance suite on the Win32 backend, under Wine on the test display.
#include "tests/unit/Ui/PortConformance.h"
#include "tests/unit/Ui/win32/Win32Driver.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ZolvaTest {
namespace {

using namespace Zolva::Ui;

// Page cases need a browser host in the backend; without one HostPage hosts nothing.
bool HostsPages(Win32Ui& ui) {
  WindowSpec spec;
  spec.rect = {0, 0, 100, 100};
  const WindowId probe = ui.CreateWindow(spec);
  IBrowserView* view = ui.HostPage(probe, {0, 0, 50, 50});
  if (view != nullptr) view->Destroy();
  ui.DestroyWindow(probe);
  return view != nullptr;
}

class Win32PortConformance : public ::testing::TestWithParam<int> {};

TEST_P(Win32PortConformance, Holds) {
  const Conformance::Case& c = Conformance::kCases[GetParam()];
  Win32Driver driver;
  const bool pageCase = std::strcmp(c.name, "PageEventsAndParamsArriveAsThePageLoads") == 0 ||
                        std::strcmp(c.name, "FailedAndRefusedLoads") == 0;
  if (pageCase && !HostsPages(driver.ui)) GTEST_SKIP() << "no browser host in this build";
  c.run(driver);
}

INSTANTIATE_TEST_SUITE_P(Win32, Win32PortConformance, ::testing::Range(0, Conformance::kCaseCount),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return std::string(Conformance::kCases[param.param].name);
                         });

} // namespace
} // namespace ZolvaTest
