// The call profiler and the allocation tracker.
#include "ScriptTestSupport.h"

#include <chrono>
#include <string>
#include <thread>

namespace ZolvaTest {
namespace {

// Only the address of this variable matters: it is the member key slowCall is registered under.
char gSlowKey;

// A global native function that takes a while.
int SlowThunk(lua_State*) {
  // Calls run in order: enter the native call, open the profile entry, do the slow work, push the
  // results, then close the entry, so the entry covers the whole 15 ms sleep.
  IScriptManager& m = *GetScriptManager();
  void* member = m.EnterNativeCall();
  m.ProfileEnter(member);
  // 15 ms is well above the 1 ms threshold that SlowCallWarningsFollowTheThreshold sets, so this
  // call always trips the warning.
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
  const int results = m.ReturnNothing();
  m.ProfileLeave();
  return results;
}

class ProfilerTest : public ScriptTest {
protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // Registered before profiling is switched on: its record is made on first use.
    manager->RegisterMethod("slowCall", &gSlowKey, SlowThunk);
  }
  // Lines between the two section headers of the last dump.
  std::vector<std::u16string> Section(const std::u16string& header, const std::u16string& end) {
    std::vector<std::u16string> lines;
    bool inside = false;
    for (const auto& line : log->trace) {
      if (line == header) {
        inside = true;
        lines.clear();
        continue;
      }
      if (inside && (line == end || line.empty())) {
        inside = false;
        continue;
      }
      if (inside) lines.push_back(line);
    }
    return lines;
  }
};

// The loop runs three times, so both busy and the native _Widget.add are counted three times.
// Looking up w:add through __index must not show up as a call of its own.
TEST_F(ProfilerTest, DumpListsLuaAndNativeCallsAndResets) {
  manager->EnableProfiling(true);
  EXPECT_TRUE(manager->IsProfiling());
  Run("function busy(n) local s = 0 for i = 1, n do s = s + i end return s end\n"
      "w = _Widget.new()\n"
      "for i = 1, 3 do busy(100) w:add(1, 2) end");
  log->Clear();
  manager->DumpProfile();
  EXPECT_TRUE(log->TraceHas(u"[LS] Dump lua profile Begin"));
  EXPECT_TRUE(log->TraceHas(u"[LS] Dump lua profile finished"));
  // Passing u"" as the end marker stops the section at the first blank line, the same test Section
  // applies anyway.
  auto totals = Section(u"[LS] Order by total call cost (ms)", u"");
  bool sawLua = false, sawNative = false;
  for (const auto& line : totals) {
    // find(...) == 0 is a prefix match, because the cost figures after the prefix vary from run to
    // run.
    if (line.find(u"  [Lua], busy, (test:1), called 3 time(s), total call cost ") == 0) sawLua = true;
    if (line.find(u"  [C], _Widget.add, (), called 3 time(s), total call cost ") == 0) sawNative = true;
  }
  EXPECT_TRUE(sawLua);
  EXPECT_TRUE(sawNative);
  for (const auto& line : totals)
    EXPECT_EQ(line.find(u"__index"), std::u16string::npos) << "member lookups are no script calls";
  auto averages = Section(u"[LS] Order by avg call cost (ms)", u"");
  // Both orderings list the same records, so their line counts match.
  EXPECT_EQ(averages.size(), totals.size());

  log->Clear();
  manager->DumpProfile();
  // The first dump cleared the statistics, so a second dump has no entries under either header.
  EXPECT_TRUE(Section(u"[LS] Order by total call cost (ms)", u"").empty()) << "reset by the dump";
  EXPECT_TRUE(Section(u"[LS] Order by avg call cost (ms)", u"").empty());
}

TEST_F(ProfilerTest, ManyFunctionsAreCutAtOneHundredLines) {
  manager->EnableProfiling(true);
  // 150 closures, each its own record (all named "fn" by the call site); nothing is collected
  // in between, so no record is met again by a function at a reused address.
  Run("for i = 1, 150 do local f = function() return i end _G['fn' .. i] = f fn = f fn() end");
  log->Clear();
  manager->DumpProfile();
  auto totals = Section(u"[LS] Order by total call cost (ms)", u"");
  auto averages = Section(u"[LS] Order by avg call cost (ms)", u"");
  // 150 records are cut to 100 lines plus one summary line, so 101 lines; the summary counts the
  // 150 − 100 = 50 left out.
  ASSERT_EQ(totals.size(), 101u);
  EXPECT_EQ(totals.back(), u"  50 more ...");
  ASSERT_EQ(averages.size(), 101u);
  EXPECT_EQ(averages.back(), u"  50 more ...");
}

TEST_F(ProfilerTest, SlowCallWarningsFollowTheThreshold) {
  manager->EnableProfiling(true);
  // Neither a negative threshold nor zero gives a warning, even though slowCall sleeps for 15 ms.
  for (int threshold : {-1, 0}) {
    manager->SetProfileThreshold(threshold);
    log->Clear();
    Run("slowCall()");
    EXPECT_FALSE(log->TraceHas(u"Cost too much time")) << threshold;
  }
  manager->SetProfileThreshold(1);
  EXPECT_EQ(manager->GetProfileThreshold(), 1);
  log->Clear();
  Run("function slowly() slowCall() end slowly()");
  // The native call, the Lua function and the main chunk around them.
  EXPECT_EQ(log->TraceCount(u"[LS] Cost too much time, threshold is 1 ms"), 3);
  bool native = false, lua = false;
  for (const auto& line : log->trace) {
    if (line.find(u"  [C], slowCall, (), cost ") == 0) native = true;
    if (line.find(u"  [Lua], slowly, (test:1), cost ") == 0) lua = true;
  }
  EXPECT_TRUE(native) << "a native function registered before profiling was on";

  EXPECT_TRUE(lua);
}

// w:fail raises an error two calls deep. Each of the two outer() runs must still close its profile
// entries, so outer is counted twice and later runs work normally.
TEST_F(ProfilerTest, ErrorsInsideProfiledCallsCloseTheirEntries) {
  manager->EnableProfiling(true);
  Run("function deep() local w = _Widget.new() w:fail('stop') end\n"
      "function outer() deep() end\n"
      "outer()");
  EXPECT_NE(std::u16string(manager->GetLastErrorText()).find(u"stop"), std::u16string::npos);
  Run("outer()");
  // A plain run after the failures shows that the state still works.
  Variable v = Run("return 1");
  EXPECT_DOUBLE_EQ(v.AsDouble(), 1.0);
  log->Clear();
  manager->DumpProfile();
  bool outer = false;
  for (const auto& line : log->trace)
    if (line.find(u"  [Lua], outer, (test:2), called 2 time(s)") == 0) outer = true;
  EXPECT_TRUE(outer);
  // TearDown checks that no "finish" or stack assertion was reported.
}

TEST_F(ProfilerTest, ProfilingOffRecordsNothing) {
  Run("function f() end f()");
  // While profiling is off, direct enter and leave calls are ignored and the dump prints nothing
  // at all, not even its header lines.
  manager->ProfileEnter(&gAddMember);
  manager->ProfileLeave();
  log->Clear();
  manager->DumpProfile();
  EXPECT_TRUE(log->trace.empty());
  manager->EnableProfiling(true);
  manager->EnableProfiling(false);
  EXPECT_FALSE(manager->IsProfiling());
}

TEST_F(ProfilerTest, DestructionDumpsWhenProfiling) {
  manager->EnableProfiling(true);
  Run("function g() end g()");
  log->Clear();
  // Deleting the manager while profiling is on must write a final dump. The pointer is then
  // cleared so nothing later uses the deleted manager.
  delete manager;
  manager = nullptr;
  EXPECT_TRUE(log->TraceHas(u"[LS] Dump lua profile finished"));
}

TEST_F(ProfilerTest, AllocationDumpSumsGrowthPerSourcePosition) {
  // Every entry in the dump below is checked to total at least 1000, matching the argument passed
  // here.
  manager->TrackAllocations(1000);
  Run("function fill()\n"
      "  local t = {}\n"
      "  for i = 1, 2000 do t[i] = {i} end\n"
      "  return t\n"
      "end\n"
      "kept = fill()");
  log->Clear();
  // Passing 0 makes the statistics dump to the trace.
  manager->TrackAllocations(0);
  ASSERT_TRUE(log->TraceHas(u"[LS] Dump Lua Alloc Begin"));
  EXPECT_TRUE(log->TraceHas(u"[LS] Order by total alloc size (byte)"));
  EXPECT_TRUE(log->TraceHas(u"[LS] Dump Lua Alloc End"));
  bool fillLine = false;
  long long previous = -1;
  for (const auto& line : log->trace) {
    // Skips the header lines; every other line must be an entry.
    if (line.rfind(u"[LS]", 0) == 0) continue;
    // key \t\t total \t count \t average
    const size_t tabs = line.find(u"\t\t");
    ASSERT_NE(tabs, std::u16string::npos) << std::string(line.begin(), line.end());
    const std::string rest(line.begin() + tabs + 2, line.end());
    const long long total = std::stoll(rest);
    EXPECT_GE(total, 1000);
    if (previous >= 0) {
      // Entries are sorted by total, largest first.
      EXPECT_LE(total, previous) << "largest first";
    }
    previous = total;
    if (line.rfind(u"test:3:fill\t\t", 0) == 0) fillLine = true;
  }
  EXPECT_TRUE(fillLine);

  log->Clear();
  manager->TrackAllocations(-1);
  // After the clear, only the Begin, order and End header lines are left; the tracked allocations
  // stay alive in kept.
  EXPECT_EQ(log->trace.size(), 3u) << "statistics were cleared";
  EXPECT_DOUBLE_EQ(Number("return #kept"), 2000.0);
}

} // namespace
} // namespace ZolvaTest
