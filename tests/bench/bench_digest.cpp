// bench-links: OpenSSL::Crypto
// The chunked digest and our MD5 against OpenSSL's MD5 (its assembly implementation) over the
// same 64 MiB in one run. Repetitions are interleaved so that a busy machine slows every side
// alike; the best rate of each is compared and the ratios are printed at the end.
#include "Common/Digest.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace Zolva;

namespace {

constexpr size_t kDataSize = 64u << 20;

const std::vector<_byte>& Data() {
  static const std::vector<_byte> data = [] {
    std::vector<_byte> bytes(kDataSize);
    std::mt19937_64 random(42);
    for (size_t i = 0; i < bytes.size(); i += 8) {
      const std::uint64_t value = random();
      for (size_t j = 0; j < 8; ++j) bytes[i + j] = _byte(value >> (8 * j));
    }
    return bytes;
  }();
  return data;
}

void DigestChunk64MiB(benchmark::State& state) {
  const std::vector<_byte>& data = Data();
  for (auto _ : state) {
    Digest digest = DigestChunk(nullptr, data.data(), _dword(data.size()));
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kDataSize));
}

void Md5Ours64MiB(benchmark::State& state) {
  const std::vector<_byte>& data = Data();
  for (auto _ : state) {
    Digest digest = Md5(data.data(), _dword(data.size()));
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kDataSize));
}

void Md5OpenSsl64MiB(benchmark::State& state) {
  const std::vector<_byte>& data = Data();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : state) {
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kDataSize));
}

BENCHMARK(DigestChunk64MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(Md5Ours64MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(Md5OpenSsl64MiB)->Unit(benchmark::kMillisecond);

// Prints as usual and keeps the best bytes-per-second of every benchmark.
class BestRateReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const auto counter = run.counters.find("bytes_per_second");
      if (counter == run.counters.end()) continue;
      double& best = mBest[run.run_name.function_name];
      best = std::max(best, double(counter->second));
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Best(const std::string& name) const {
    const auto found = mBest.find(name);
    return found == mBest.end() ? 0.0 : found->second;
  }

private:
  std::map<std::string, double> mBest;
};

} // namespace

int main(int argc, char** argv) {
  // Defaults that make the comparison fair on a shared machine; the command line may override.
  std::vector<char*> arguments(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=7";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  char aggregates[] = "--benchmark_report_aggregates_only=false";
  arguments.insert(arguments.begin() + 1, {repetitions, interleave, aggregates});
  int count = int(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  Data(); // built before timing starts

  BestRateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double openssl = reporter.Best("Md5OpenSsl64MiB");
  const double chunk = reporter.Best("DigestChunk64MiB");
  const double md5 = reporter.Best("Md5Ours64MiB");
  if (openssl <= 0) return 0;
  std::printf("\nbest of each, MiB/s:  OpenSSL MD5 %.1f   DigestChunk %.1f   Md5 %.1f\n", openssl / 1048576.0,
              chunk / 1048576.0, md5 / 1048576.0);
  std::printf("ratio DigestChunk / OpenSSL MD5: %.3f\n", chunk / openssl);
  std::printf("ratio Md5 / OpenSSL MD5:         %.3f\n", md5 / openssl);
  return 0;
}
