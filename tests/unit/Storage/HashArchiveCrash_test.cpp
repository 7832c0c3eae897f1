// Kills a process that is writing to a hashed pack at random moments and checks after each
// kill that the pack opens and every resource holds either its content before the operation in
// progress or after it, with a matching stored digest. The writer reports each operation's
// result: a write refused by a full slot table must leave the old content, and the model only
// takes the effects of operations that succeeded. ZOLVA_CRASH_KILLS raises the number of kills
// for a longer soak run.
#ifndef ZOLVA_WINDOWS
#include "Storage/HashArchive.h"
#include "Storage/DataStream.h"
#include "Storage/ResourceNames.h"
#include "Common/Digest.h"
#include "Common/Output.h"
#include "StorageTestSupport.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Zolva;
using namespace Zolva::Test;

namespace {

enum class OpKind { Write, Delete, Copy };
struct Op {
  OpKind kind;
  int target; // name index (write, delete) or source entry (copy)
  _dword size;
};

// With the copied entries and the free chunks these names fill the 64 slots of the target
// pack now and then, so some writes meet a full table.
constexpr int kNames = 52;
constexpr int kSourceEntries = 8;

std::string Content(int name, int version, _dword size) {
  std::mt19937 generator(_dword(name * 100003 + version));
  std::string data(size, '\0');
  for (char& c : data) c = char(generator());
  return data;
}

WString NameOf(int index) { return WString::FromUtf8(("res/item" + std::to_string(index)).c_str()); }

struct Plan {
  std::vector<Op> ops;
  std::vector<std::string> sourceData;
  std::vector<WString> sourceKeyNames;
};

Plan MakePlan() {
  Plan plan;
  std::mt19937 generator(20240611);
  for (int i = 0; i < 200000; ++i) {
    int roll = int(generator() % 10);
    Op op;
    op.kind = roll < 6 ? OpKind::Write : roll < 8 ? OpKind::Delete : OpKind::Copy;
    op.target = op.kind == OpKind::Copy ? int(generator() % kSourceEntries) : int(generator() % kNames);
    op.size = generator() % 4 == 0 ? generator() % 64 : generator() % 30000;
    plan.ops.push_back(op);
  }
  for (int j = 0; j < kSourceEntries; ++j) plan.sourceData.push_back(Content(1000 + j, 0, 5000 + j * 777));
  return plan;
}

using Model = std::map<std::string, std::optional<std::string>>;

// The model name an operation touches and the content it leaves there.
std::pair<std::string, std::optional<std::string>> Effect(const Plan& plan, size_t index) {
  const Op& op = plan.ops[index];
  switch (op.kind) {
    case OpKind::Write:
      return {NormalizeResourceName(NameOf(op.target)).ToUtf8(), Content(op.target, int(index), op.size)};
    case OpKind::Delete:
      return {NormalizeResourceName(NameOf(op.target)).ToUtf8(), std::nullopt};
    case OpKind::Copy:
      return {plan.sourceKeyNames[size_t(op.target)].ToUtf8(), plan.sourceData[size_t(op.target)]};
  }
  return {};
}

// Shared between the test and its writer processes.
struct Progress {
  std::atomic<long> done; // operations finished, their results stored
  std::atomic<_byte>* results; // per operation: 1 applied, 2 refused; follows in the mapping
};
constexpr _byte kApplied = 1, kRefused = 2;

[[noreturn]] void RunWriter(const Plan& plan, const WString& packPath, const WString& sourcePath, size_t start,
                            Progress* progress) {
  HashArchive pack(nullptr, u"");
  HashArchive source(nullptr, u"");
  if (!pack.Open(packPath, true, 0, 0) || !source.Open(sourcePath, false, 0, 0)) _exit(3);
  for (size_t i = start; i < plan.ops.size(); ++i) {
    const Op& op = plan.ops[i];
    bool applied = false;
    if (op.kind == OpKind::Write) {
      std::string data = Content(op.target, int(i), op.size);
      applied = pack.Write(NameOf(op.target), data.data(), _dword(data.size()),
                           DigestBuffer(data.data(), _dword(data.size())));
    } else if (op.kind == OpKind::Delete) {
      applied = pack.Delete(NameOf(op.target));
    } else {
      // The merge step: read the source entry whole and write it with its info.
      IDataStream* stream = source.OpenStream(plan.sourceKeyNames[size_t(op.target)]);
      MemoryBlock block;
      if (stream && stream->ReadAll(block, true))
        applied = pack.Write(plan.sourceKeyNames[size_t(op.target)], block.Data(), block.Size(), stream->GetInfo());
      ReleaseStream(stream);
    }
    progress->results[i].store(applied ? kApplied : kRefused);
    progress->done.store(long(i + 1));
  }
  _exit(0);
}

std::optional<std::string> ReadEntry(HashArchive& pack, const WString& name, bool& digestOk) {
  IDataStream* stream = pack.OpenStream(name);
  if (stream == nullptr) return std::nullopt;
  MemoryBlock block;
  bool read = stream->ReadAll(block, false);
  digestOk = read && DigestBuffer(block.Data(), block.Size()) == stream->GetInfo();
  ReleaseStream(stream);
  return read ? std::optional<std::string>(ToString(block)) : std::optional<std::string>("<unreadable>");
}

} // namespace

TEST(HashArchiveCrash, EveryResourceIsOldOrNewAfterAKill) {
  TempFolder folder;
  Plan plan = MakePlan();
  const WString packPath = folder.Text("target.zod");
  const WString sourcePath = folder.Text("source.zod");
  {
    HashArchive source(nullptr, u"");
    ASSERT_TRUE(source.Create(sourcePath, 64));
    for (int j = 0; j < kSourceEntries; ++j) {
      const std::string& data = plan.sourceData[size_t(j)];
      WString name = WString::FromUtf8(("merge/src" + std::to_string(j)).c_str());
      ASSERT_TRUE(source.Write(name, data.data(), _dword(data.size()), DigestBuffer(data.data(), _dword(data.size()))));
      plan.sourceKeyNames.push_back(WString(u"<") + NameKeyToText(ComputeNameKey(NormalizeResourceName(name))));
    }
    HashArchive target(nullptr, u"");
    ASSERT_TRUE(target.Create(packPath, 64));
  }
  Model model;
  for (int i = 0; i < kNames; ++i) model[NormalizeResourceName(NameOf(i)).ToUtf8()] = std::nullopt;
  for (const WString& name : plan.sourceKeyNames) model[name.ToUtf8()] = std::nullopt;

  const size_t progressBytes = sizeof(Progress) + plan.ops.size() * sizeof(std::atomic<_byte>);
  void* mapping = mmap(nullptr, progressBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapping, MAP_FAILED);
  auto* progress = new (mapping) Progress{};
  progress->results = new (static_cast<char*>(mapping) + sizeof(Progress)) std::atomic<_byte>[plan.ops.size()]();
  const char* soak = std::getenv("ZOLVA_CRASH_KILLS");
  const int wantedKills = soak ? std::max(220, std::atoi(soak)) : 220;

  // The ignored-slot lines of reopened packs are expected here; keep them out of the output.
  bool savedOutput = gOutputEnabled;
  gOutputEnabled = false;
  std::mt19937 timing(7);
  size_t start = 0;
  int kills = 0, newSeen = 0, iterations = 0, refused = 0;
  // The kill right after the switching write is rare (a few per run), and the refused writes come
  // only once the slot table is full; on a loaded or instrumented machine 220 kills can end before
  // either, so keep going a while longer until both are seen.
  while ((kills < wantedKills || newSeen == 0 || refused == 0) && start < plan.ops.size() &&
         iterations < wantedKills * 20) {
    ++iterations;
    progress->done.store(long(start));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) RunWriter(plan, packPath, sourcePath, start, progress);
    std::this_thread::sleep_for(std::chrono::microseconds(200 + timing() % 4000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
      ++kills;
    else
      ASSERT_EQ(WEXITSTATUS(status), 0) << "writer could not open the packs";

    size_t finished = size_t(progress->done.load());
    for (size_t i = start; i < finished; ++i) {
      if (progress->results[i].load() != kApplied) {
        if (plan.ops[i].kind != OpKind::Delete) ++refused; // changes nothing, as the check below confirms
        continue;
      }
      auto effect = Effect(plan, i);
      model[effect.first] = effect.second;
    }
    HashArchive pack(nullptr, u"");
    ASSERT_TRUE(pack.Open(packPath, false, 0, 0)) << "after kill " << kills;
    std::optional<std::pair<std::string, std::optional<std::string>>> pending;
    if (finished < plan.ops.size()) pending = Effect(plan, finished);
    bool pendingApplied = false;
    int present = 0;
    for (auto& [name, expected] : model) {
      bool digestOk = true;
      std::optional<std::string> actual = ReadEntry(pack, WString::FromUtf8(name.c_str()), digestOk);
      if (actual) {
        ++present;
        EXPECT_TRUE(digestOk) << name << " after kill " << kills;
      }
      if (actual == expected) continue;
      ASSERT_TRUE(pending && pending->first == name && actual == pending->second)
          << name << " holds neither its old nor its new content after kill " << kills << " (op " << finished
          << ", kind " << int(plan.ops[finished < plan.ops.size() ? finished : 0].kind) << ", "
          << (actual ? std::to_string(actual->size()) + " bytes" : std::string("absent")) << ")";
      pendingApplied = true;
    }
    if (pendingApplied) {
      model[pending->first] = pending->second;
      ++newSeen;
      ++finished;
    }
    EXPECT_EQ(pack.Enumerate(nullptr, nullptr, nullptr), present) << "stray entries after kill " << kills;
    start = finished;
  }
  gOutputEnabled = savedOutput;
  munmap(mapping, progressBytes);
  EXPECT_GE(kills, 200);
  // Both rare paths must have been taken, or the run proved less than it claims: a kill caught
  // right after the switching write (new content on disk, not yet reported), and writes refused
  // by the full slot table (old content kept).
  EXPECT_GT(newSeen, 0);
  EXPECT_GT(refused, 0);
  RecordProperty("kills", kills);
  RecordProperty("operations", int(start));
  RecordProperty("caughtAfterTheSwitch", newSeen);
  RecordProperty("refused", refused);
  std::printf("[ crash ] %d kills over %zu operations (%d refused); %d kills landed after the switching write\n", kills,
              start, refused, newSeen);
}
#endif
