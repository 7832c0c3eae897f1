// Crash safety of the hashed pack, two ways. The first test kills a process that is writing to
// a pack at random moments and checks after each kill that the pack opens and every resource
// holds either its content before the operation in progress or after it, with a matching stored
// digest; the writer reports each operation's result, so a write refused by a full slot table
// must leave the old content. The second stops a traced writer before every write of every
// operation in turn, and inside every write that crosses a page boundary, and checks the same.
// ZOLVA_CRASH_KILLS and ZOLVA_CRASH_OPERATIONS make longer soak runs of each.
#ifndef ZOLVA_WINDOWS
#include "Storage/HashArchive.h"
#include "Storage/DataStream.h"
#include "Storage/ResourceNames.h"
#include "Common/Digest.h"
#include "Common/Output.h"
#include "StorageTestSupport.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <csignal>
#include <cstdlib>
#include <map>
#include <set>
#include <optional>
#include <random>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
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
using Change = std::pair<std::string, std::optional<std::string>>;
Change Effect(const Plan& plan, size_t index) {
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

// The source pack of the copies and an empty target of 64 slots; the model starts with every
// name the plan touches absent.
bool MakePacks(Plan& plan, const WString& packPath, const WString& sourcePath, Model& model) {
  HashArchive source(nullptr, u"");
  if (!source.Create(sourcePath, 64)) return false;
  for (int j = 0; j < kSourceEntries; ++j) {
    const std::string& data = plan.sourceData[size_t(j)];
    WString name = WString::FromUtf8(("merge/src" + std::to_string(j)).c_str());
    if (!source.Write(name, data.data(), _dword(data.size()), DigestBuffer(data.data(), _dword(data.size()))))
      return false;
    plan.sourceKeyNames.push_back(WString(u"<") + NameKeyToText(ComputeNameKey(NormalizeResourceName(name))));
  }
  HashArchive target(nullptr, u"");
  if (!target.Create(packPath, 64)) return false;
  for (int i = 0; i < kNames; ++i) model[NormalizeResourceName(NameOf(i)).ToUtf8()] = std::nullopt;
  for (const WString& name : plan.sourceKeyNames) model[name.ToUtf8()] = std::nullopt;
  return true;
}

// Carries out one operation of the plan on open packs; false when the pack refused it.
bool ApplyOp(const Plan& plan, size_t i, HashArchive& pack, HashArchive& source) {
  const Op& op = plan.ops[i];
  if (op.kind == OpKind::Write) {
    std::string data = Content(op.target, int(i), op.size);
    return pack.Write(NameOf(op.target), data.data(), _dword(data.size()),
                      DigestBuffer(data.data(), _dword(data.size())));
  }
  if (op.kind == OpKind::Delete) return pack.Delete(NameOf(op.target));
  // The merge step: read the source entry whole and write it with its info.
  bool applied = false;
  IDataStream* stream = source.OpenStream(plan.sourceKeyNames[size_t(op.target)]);
  MemoryBlock block;
  if (stream && stream->ReadAll(block, true))
    applied = pack.Write(plan.sourceKeyNames[size_t(op.target)], block.Data(), block.Size(), stream->GetInfo());
  ReleaseStream(stream);
  return applied;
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
    const bool applied = ApplyOp(plan, i, pack, source);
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

// Opens the pack and compares every resource with the model: each must hold its content there,
// or, for the name of pending (an operation cut short), the content that operation leaves.
// Returns what is wrong, or nothing; pendingSeen tells whether pending's content is there.
std::string CompareWithModel(const WString& path, const Model& model, const std::optional<Change>& pending,
                             bool& pendingSeen) {
  pendingSeen = false;
  HashArchive pack(nullptr, u"");
  if (!pack.Open(path, false, 0, 0)) return "the pack does not open";
  std::set<std::string> presentKeys; // as the pack lists them: "<" and the key text
  for (const auto& [name, expected] : model) {
    bool digestOk = true;
    std::optional<std::string> actual = ReadEntry(pack, WString::FromUtf8(name.c_str()), digestOk);
    if (actual) {
      const WString text = WString::FromUtf8(name.c_str());
      presentKeys.insert(name[0] == '<' ? name
                                        : "<" + NameKeyToText(ComputeNameKey(NormalizeResourceName(text))).ToUtf8());
      if (!digestOk) return name + " does not match its stored digest";
    }
    if (actual == expected) continue;
    if (!(pending && pending->first == name && actual == pending->second))
      return name + " holds neither its old nor its new content (" +
             (actual ? std::to_string(actual->size()) + " bytes" : std::string("absent")) + ")";
    pendingSeen = true;
  }
  // A name may be listed twice (a kill between the two slot writes of a move), so the names
  // are compared, not counted.
  std::set<std::string> listed;
  pack.Enumerate(
      [](const char16_t* name, void* names, void*) {
        static_cast<std::set<std::string>*>(names)->insert(WString(name).ToUtf8());
        return true;
      },
      &listed, nullptr);
  if (listed != presentKeys)
    return std::to_string(listed.size()) + " names listed for " + std::to_string(presentKeys.size()) +
           " present resources";
  return "";
}

} // namespace

TEST(HashArchiveCrash, EveryResourceIsOldOrNewAfterAKill) {
  TempFolder folder;
  Plan plan = MakePlan();
  const WString packPath = folder.Text("target.zod");
  const WString sourcePath = folder.Text("source.zod");
  Model model;
  ASSERT_TRUE(MakePacks(plan, packPath, sourcePath, model));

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
    std::optional<Change> pending;
    if (finished < plan.ops.size()) pending = Effect(plan, finished);
    bool pendingApplied = false;
    const std::string fault = CompareWithModel(packPath, model, pending, pendingApplied);
    ASSERT_EQ(fault, "") << "after kill " << kills << " (op " << finished << ", kind "
                         << int(plan.ops[finished < plan.ops.size() ? finished : 0].kind) << ")";
    if (pendingApplied) {
      model[pending->first] = pending->second;
      ++newSeen;
      ++finished;
    }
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

// Traced runs read the x86-64 registers. Under AddressSanitizer each of the few thousand forks
// copies the sanitizer's huge mappings and the test takes many minutes; the random kills above
// run there instead.
#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
namespace {

bool ChangesAFile(long number) {
  return number == SYS_write || number == SYS_pwrite64 || number == SYS_writev || number == SYS_pwritev ||
         number == SYS_ftruncate || number == SYS_fallocate;
}

enum class Stop { Finished, Killed, NothingToTear, Broken };

// Where a write call starts in its file: pwrite names it, write uses the file's position.
long long WritePosition(pid_t child, const user_regs_struct& registers) {
  if (long(registers.orig_rax) == SYS_pwrite64) return (long long)registers.r10;
  std::ifstream info("/proc/" + std::to_string(child) + "/fdinfo/" + std::to_string(registers.rdi));
  std::string field;
  long long position = -1;
  while (info >> field)
    if (field == "pos:" && (info >> position)) break;
  return position;
}

// Runs body in a child process traced by this one. The child is killed on entering its
// (budget + 1)-th call that changes a file (descriptors past standard error): the state it
// leaves is that of a crash just before that write. With tear, that write is first let through
// up to the first page boundary it crosses (NothingToTear when it crosses none): a kill can
// stop the system's copy between two pages. Finished gives body's exit code.
Stop RunWithWriteBudget(long budget, const std::function<int()>& body, int& exitCode, bool tear = false) {
  const bool traced = budget != LONG_MAX; // no budget: a plain run, much faster
  pid_t child = fork();
  if (child < 0) return Stop::Broken;
  if (child == 0) {
    if (!traced) _exit(body());
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(90);
    raise(SIGSTOP);
    _exit(body());
  }
  int status = 0;
  if (!traced) {
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return Stop::Broken;
    exitCode = WEXITSTATUS(status);
    return Stop::Finished;
  }
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return Stop::Broken;
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  long writes = 0;
  int pass = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(long(pass))) != 0) return Stop::Broken;
    if (waitpid(child, &status, 0) != child) return Stop::Broken;
    if (WIFEXITED(status)) {
      exitCode = WEXITSTATUS(status);
      return Stop::Finished;
    }
    if (WIFSIGNALED(status)) return Stop::Broken;
    pass = 0;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      pass = WSTOPSIG(status); // the child's own signal goes on to it
      continue;
    }
    user_regs_struct registers{};
    if (ptrace(PTRACE_GETREGS, child, nullptr, &registers) != 0) return Stop::Broken;
    // On entry the kernel has not run the call yet and its result register reads -ENOSYS.
    const bool entering = long(registers.rax) == -ENOSYS;
    if (entering && ChangesAFile(long(registers.orig_rax)) && long(registers.rdi) > 2 && ++writes > budget) {
      Stop result = Stop::Killed;
      if (tear) {
        constexpr long long kPageBytes = 4096;
        const long orig = long(registers.orig_rax);
        const long long start = WritePosition(child, registers);
        const long long boundary = (start / kPageBytes + 1) * kPageBytes;
        if ((orig != SYS_write && orig != SYS_pwrite64) || start < 0 || start + (long long)registers.rdx <= boundary) {
          result = Stop::NothingToTear;
        } else {
          registers.rdx = (unsigned long long)(boundary - start);
          if (ptrace(PTRACE_SETREGS, child, nullptr, &registers) != 0 ||
              ptrace(PTRACE_SYSCALL, child, nullptr, nullptr) != 0 || waitpid(child, &status, 0) != child)
            result = Stop::Broken;
        }
      }
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return result;
    }
  }
}

} // namespace

// Every write an operation makes is a point where a crash may stop it. For each operation of
// the plan, the writer is stopped before each of its writes in turn (the pack's open included);
// every stopped state must hold each resource's old content, or the new one for the name being
// written, and a writer run on the stopped state must then carry the operation out.
TEST(HashArchiveCrash, EveryWriteOfAnOperationIsASafePlaceToStop) {
  TempFolder folder;
  Plan plan = MakePlan();
  const WString packPath = folder.Text("target.zod");
  const WString sourcePath = folder.Text("source.zod");
  const WString trialPath = folder.Text("trial.zod");
  Model model;
  ASSERT_TRUE(MakePacks(plan, packPath, sourcePath, model));
  const char* soak = std::getenv("ZOLVA_CRASH_OPERATIONS");
  const size_t operations = std::min(plan.ops.size(), size_t(soak ? std::max(250, std::atoi(soak)) : 250));

  auto writer = [&](size_t i) {
    return [&, i] {
      HashArchive pack(nullptr, u"");
      HashArchive source(nullptr, u"");
      if (!pack.Open(trialPath, true, 0, 0) || !source.Open(sourcePath, false, 0, 0)) return 3;
      return ApplyOp(plan, i, pack, source) ? 0 : 1;
    };
  };
  bool savedOutput = gOutputEnabled;
  gOutputEnabled = false;
  int stops = 0, tears = 0, refused = 0, newAtStop = 0;
  for (size_t i = 0; i < operations; ++i) {
    const std::string before = ReadFileBytes(folder.Path() / "target.zod");
    const Change effect = Effect(plan, i);
    for (long budget = 0;; ++budget) {
      WriteFileBytes(folder.Path() / "trial.zod", before);
      int code = -1;
      const Stop stop = RunWithWriteBudget(budget, writer(i), code);
      ASSERT_NE(stop, Stop::Broken) << "op " << i << ": the traced writer did not run";
      if (stop == Stop::Finished) {
        ASSERT_TRUE(code == 0 || code == 1) << "op " << i << ": writer failed with " << code;
        bool seen = false;
        ASSERT_EQ(CompareWithModel(trialPath, model, code == 0 ? std::optional<Change>(effect) : std::nullopt, seen),
                  "")
            << "op " << i << " finished (" << (code == 0 ? "applied" : "refused") << ")";
        if (code == 0) model[effect.first] = effect.second;
        if (code == 1 && plan.ops[i].kind != OpKind::Delete) ++refused;
        std::filesystem::copy_file(folder.Path() / "trial.zod", folder.Path() / "target.zod",
                                   std::filesystem::copy_options::overwrite_existing);
        break;
      }
      // The stopped state, then the same write cut at its first page boundary.
      for (bool tear : {false, true}) {
        if (tear) {
          WriteFileBytes(folder.Path() / "trial.zod", before);
          const Stop torn = RunWithWriteBudget(budget, writer(i), code, true);
          ASSERT_NE(torn, Stop::Broken) << "op " << i << ": the traced writer did not run";
          if (torn == Stop::NothingToTear) continue;
          ++tears;
        }
        ++stops;
        const std::string where = std::string(tear ? "cut at a page boundary in" : "stopped before") + " write " +
                                  std::to_string(budget + 1) + " of op " + std::to_string(i) + " (kind " +
                                  std::to_string(int(plan.ops[i].kind)) + ")";
        bool seen = false;
        ASSERT_EQ(CompareWithModel(trialPath, model, effect, seen), "") << where;
        newAtStop += seen ? 1 : 0;
        // The next writer starts from the stopped state and finishes the operation.
        ASSERT_EQ(RunWithWriteBudget(LONG_MAX, writer(i), code), Stop::Finished) << "retry after " << where;
        Model afterRetry = model;
        if (code == 0) afterRetry[effect.first] = effect.second;
        ASSERT_EQ(
            CompareWithModel(trialPath, afterRetry, code == 0 ? std::nullopt : std::optional<Change>(effect), seen), "")
            << "retried after " << where;
      }
    }
  }
  gOutputEnabled = savedOutput;
  // The plan must reach the full table (refused writes, replacements beside a free neighbour).
  EXPECT_GT(refused, 0);
  EXPECT_GT(newAtStop, 0);
  EXPECT_GT(tears, 0);
  std::printf(
      "[ crash ] %d stopping points (%d inside a write) over %zu operations (%d refused); %d held the new "
      "content\n",
      stops, tears, operations, refused, newAtStop);
}
#endif
#endif
