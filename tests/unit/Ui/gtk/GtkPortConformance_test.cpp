// The UI port's conformance suite on the GTK backend, under the test's own Xvfb.
#include "tests/unit/Ui/PortConformance.h"
#include "tests/unit/Ui/gtk/GtkDriver.h"
#include "tests/unit/Ui/gtk/XServer.h"

#include <gtest/gtest.h>

namespace ZolvaTest {
namespace {

class GtkPortConformance : public ::testing::TestWithParam<int> {};

TEST_P(GtkPortConformance, Holds) {
  if (!GtkDisplayProblem().empty()) GTEST_SKIP() << GtkDisplayProblem();
  GtkDriver driver;
  Conformance::kCases[GetParam()].run(driver);
}

INSTANTIATE_TEST_SUITE_P(Gtk, GtkPortConformance, ::testing::Range(0, Conformance::kCaseCount),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return std::string(Conformance::kCases[param.param].name);
                         });

} // namespace
} // namespace ZolvaTest
