// bench-links: zolva_loader
// What the host adds per frame: one LoaderDriver pass (focus rule, update, render) over the demo
// plug-in, whose entry points return at once, against calling the same two entry points
// directly. Both run in one program, interleaved by repetitions; the medians are compared.
#include "launcher/loader/LoaderDriver.h"

#include "Common/StringFormatter.h"
#include "Platform/FileSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace Zolva;

namespace {

// One loader shared by LoadDemo, both benchmarks and the final Unload: the function-local static
// is built on the first call, so every caller acts on the same loaded plug-in.
LoaderModule& Loader() {
  static LoaderModule loader;
  return loader;
}

bool LoadDemo() {
  // The demo plug-in is looked for in the folder of this program's own module, not in the working
  // directory.
  WString path = StringFormatter::GetDirectory(GetModulePath()) + u"/zolva3d.lod";
  // Any result other than Loaded is a failure, and main then exits with 1 before registering any
  // benchmark.
  if (Loader().Load(path, nullptr, LoaderParams{}, true) == LoaderLoadResult::Loaded) return true;
  std::fprintf(stderr, "bench_loader_tick: cannot load %s\n", path.ToUtf8().c_str());
  return false;
}

void DriverPass(benchmark::State& state) {
  LoaderDriver driver;
  for (auto _ : state) {
    // The frame time 16 matches what DirectCalls passes to update, so both sides feed the plug-in
    // the same figure.
    LoaderDriver::Tick tick = driver.Step(Loader(), 16, KeyboardFocus::GameWindow, false);
    benchmark::DoNotOptimize(tick);
  }
}

void DirectCalls(benchmark::State& state) {
  const LoaderEntryPoints& entry = Loader().Entry();
  for (auto _ : state) {
    // render is called only when update returns non-zero, and both calls get a null first
    // argument.
    if (entry.update(nullptr, 16) != 0) entry.render(nullptr);
    benchmark::ClobberMemory();
  }
}

class MedianReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Only iteration runs without errors are kept, filed by function name, so the nine
    // registrations of each name pool into one list.
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        mTimes[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
    ConsoleReporter::ReportRuns(runs);
  }
  double Median(const std::string& name) {
    std::vector<double>& times = mTimes[name];
    if (times.empty()) return 0;
    std::sort(times.begin(), times.end());
    // size / 2 picks the middle of an odd count: nine rounds give index 4, the fifth time. An
    // empty list gives 0, which main's ratio guard turns into 0.
    return times[times.size() / 2];
  }

private:
  std::map<std::string, std::vector<double>> mTimes;
};

} // namespace

int main(int argc, char** argv) {
  if (!LoadDemo()) return 1;
  benchmark::Initialize(&argc, argv);
  // Nine alternating registrations interleave the two sides, so a slow spell of the machine hits
  // both alike.
  for (int round = 0; round < 9; ++round) {
    benchmark::RegisterBenchmark("DriverPass", DriverPass)->Iterations(2000000);
    benchmark::RegisterBenchmark("DirectCalls", DirectCalls)->Iterations(2000000);
  }
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double driver = reporter.Median("DriverPass");
  double direct = reporter.Median("DirectCalls");
  std::printf("\nmedian ns per frame:  host pass %.1f   direct calls %.1f   host adds %.1f (x%.2f)\n", driver, direct,
              driver - direct, direct > 0 ? driver / direct : 0.0);
  Loader().Unload();
  return 0;
}
