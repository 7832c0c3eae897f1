// The UI port's conformance suite on every backend this build has: the in-memory one here; a
// platform backend adds its driver factory to cBackends.
#include "tests/unit/Ui/FakeDriver.h"
#include "tests/unit/Ui/PortConformance.h"

#include <gtest/gtest.h>

namespace ZolvaTest {
namespace {

const PortBackend cBackends[] = {
    {"Fake", [] { return std::unique_ptr<IPortDriver>(new FakeDriver<>()); }},
};

class PortConformance : public ::testing::TestWithParam<std::tuple<PortBackend, int>> {};

TEST_P(PortConformance, Holds) {
  const auto& [backend, index] = GetParam();
  std::unique_ptr<IPortDriver> driver = backend.make();
  Conformance::cCases[index].run(*driver);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<PortBackend, int>>& param) {
  return std::get<0>(param.param).name + "_" + Conformance::cCases[std::get<1>(param.param)].name;
}

INSTANTIATE_TEST_SUITE_P(Backends, PortConformance,
                         ::testing::Combine(::testing::ValuesIn(cBackends),
                                            ::testing::Range(0, Conformance::cCaseCount)),
                         CaseName);

} // namespace
} // namespace ZolvaTest
