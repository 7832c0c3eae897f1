// The UI port's conformance suite on every backend this build has: the in-memory one here; a
// platform backend adds its driver factory to kBackends.
#include "tests/unit/Ui/FakeDriver.h"
#include "tests/unit/Ui/PortConformance.h"

#include <gtest/gtest.h>

namespace ZolvaTest {
namespace {

const PortBackend kBackends[] = {
    {"Fake", [] { return std::unique_ptr<IPortDriver>(new FakeDriver<>()); }},
};

class PortConformance : public ::testing::TestWithParam<std::tuple<PortBackend, int>> {};

TEST_P(PortConformance, Holds) {
  const auto& [backend, index] = GetParam();
  std::unique_ptr<IPortDriver> driver = backend.make();
  Conformance::kCases[index].run(*driver);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<PortBackend, int>>& param) {
  return std::get<0>(param.param).name + "_" + Conformance::kCases[std::get<1>(param.param)].name;
}

INSTANTIATE_TEST_SUITE_P(Backends, PortConformance,
                         ::testing::Combine(::testing::ValuesIn(kBackends),
                                            ::testing::Range(0, Conformance::kCaseCount)),
                         CaseName);

} // namespace
} // namespace ZolvaTest
