// The call profiler (Lua functions through the debug hook, native functions through
// ProfileEnter / ProfileLeave) and the allocation tracker.
#include "Script/LuaInternal.h"
#include "Common/Assert.h"
#include "Common/Output.h"
#include "Common/StringEncoding.h"
#include "Common/StringFormatter.h"
#include "Platform/Time.h"

#include <algorithm>

namespace Zolva {

namespace {

// Returned by PushProfileMarker while profiling is off; PopProfileMarker then does nothing.
constexpr size_t kNoMarker = size_t(-1);
// Each list in DumpProfile prints at most this many lines and summarises the rest as a count.
constexpr size_t kDumpLines = 100;
// Only its address matters, as a unique light-userdata registry key.
const char kManagerKey = 0; // registry key (by address) of the manager, for the debug hook

// Returns null until EnableProfiling(true) has stored the manager, because lua_touserdata gives
// null for nil.
LuaScriptManager* ManagerOf(lua_State* vm) {
  lua_pushlightuserdata(vm, const_cast<char*>(&kManagerKey));
  lua_rawget(vm, LUA_REGISTRYINDEX);
  auto* manager = static_cast<LuaScriptManager*>(lua_touserdata(vm, -1));
  lua_pop(vm, 1);
  return manager;
}

// Installed for call and return events only; forwards the event kind to the manager.
void ProfileHook(lua_State* vm, lua_Debug* ar) {
  if (LuaScriptManager* manager = ManagerOf(vm)) manager->ProfileHookEvent(vm, ar->event);
}

void* AllocationHook(void* data, void* pointer, size_t oldSize, size_t newSize);

const char16_t* KindText(const ProfileRecord* p) { return p->mCFunc ? u"C" : u"Lua"; }

} // namespace

// mProfileOrder owns the records and keeps creation order for the dumps; mProfileRecords maps the
// key to the record. Callers add only when the key is not found.
ProfileRecord* LuaScriptManager::AddProfileRecord(void* key, const WString& name, bool native) {
  auto record = std::make_unique<ProfileRecord>();
  record->name = name;
  record->key = key;
  record->mCFunc = native;
  ProfileRecord* p = record.get();
  mProfileOrder.push_back(std::move(record));
  mProfileRecords[key] = p;
  return p;
}

// Native names are remembered at every registration, so a function registered before
// profiling was switched on still gets a named record on its first profiled call.
void LuaScriptManager::RememberNative(void* key, const WString& name) {
  if (key == nullptr) return;
  // Kept even while profiling is off, so ProfileEnter can name a record created later.
  mNativeNames[key] = name;
  if (mProfiling && mProfileRecords.find(key) == mProfileRecords.end()) AddProfileRecord(key, name, true);
}

// The hook goes on the current VM only. Switching off unhooks the VM that was hooked, even if the
// current state changed in between.
void LuaScriptManager::EnableProfiling(bool on) {
  mProfiling = on;
  lua_State* vm = mLuaState;
  if (vm == nullptr) return;
  if (on) {
    lua_pushlightuserdata(vm, const_cast<char*>(&kManagerKey));
    lua_pushlightuserdata(vm, this);
    lua_rawset(vm, LUA_REGISTRYINDEX);
    lua_sethook(vm, ProfileHook, LUA_MASKCALL | LUA_MASKRET, 0);
    mHookedVM = vm;
  } else if (mHookedVM != nullptr) {
    lua_sethook(mHookedVM, nullptr, 0, 0);
    mHookedVM = nullptr;
  }
}

// Pushes a null entry that separates this protected run's open calls from outer ones; its index is
// returned.
size_t LuaScriptManager::PushProfileMarker() {
  if (!mProfiling) return kNoMarker;
  mProfStack.push_back(nullptr);
  return mProfStack.size() - 1;
}

void LuaScriptManager::PopProfileMarker(size_t marker) {
  if (marker == kNoMarker) return;
  // Calls cut short by an error are closed here.
  while (mProfStack.size() > marker + 1 && mProfStack.back() != nullptr) CloseProfileEntry(mProfStack.back()->mCFunc);
  const bool finish = mProfStack.size() == marker + 1 && mProfStack.back() == nullptr;
  if (!ZOLVA_ASSERT(finish)) return;
  mProfStack.pop_back();
}

// Pops the top record, adds one call and the elapsed performance-counter ticks to its total.
// Asserts that its kind matches cfunc. If a threshold of at least 1 ms is set and this call took
// longer, the call is traced.
void LuaScriptManager::CloseProfileEntry(bool cfunc) {
  // clang-format off
  if (!ZOLVA_ASSERT(mProfStack.Length( ) > 0)) return;
  // clang-format on
  ProfileRecord* p = mProfStack.back();
  if (p == nullptr) return; // entered before profiling was on: nothing of ours to close
  mProfStack.pop_back();
  // clang-format off
  ZOLVA_ASSERT(p !=_null && p->mCFunc == cfunc);
  // clang-format on
  const _int64 now = GetPerfCounter();
  p->calls++;
  const _int64 elapsed = now - p->start;
  p->total += elapsed;
  if (mProfileThreshold >= 1) {
    const double ms = PerfElapsedMs(p->start, now);
    if (ms > double(mProfileThreshold)) {
      OutputTrace(u"[LS] Cost too much time, threshold is %ld ms", mProfileThreshold);
      OutputTrace(u"");
      if (!p->source.IsEmpty())
        OutputTrace(u"  [%ls], %ls, (%ls:%d), cost %3.2f ms", KindText(p), p->name.CStr(), p->source.CStr(), p->line,
                    ms);
      else
        OutputTrace(u"  [%ls], %ls, (%ls), cost %3.2f ms", KindText(p), p->name.CStr(), p->mCFunc ? u"" : u"Unknown",
                    ms);
      OutputTrace(u"");
    }
  }
}

// Starts timing the native function keyed by key. ProfileLeave closes it.
void LuaScriptManager::ProfileEnter(void* key) {
  if (!mProfiling) return;
  auto found = mProfileRecords.find(key);
  ProfileRecord* p;
  if (found == mProfileRecords.end()) {
    // Registered before profiling was on (or never): the record is made now.
    auto name = mNativeNames.find(key);
    p = AddProfileRecord(key, name != mNativeNames.end() ? name->second : WString(), true);
  } else {
    p = found->second;
  }
  if (!ZOLVA_ASSERT(p != _null && p->mCFunc)) return;
  p->start = GetPerfCounter();
  mProfStack.push_back(p);
}

void LuaScriptManager::ProfileLeave() {
  if (!mProfiling || mProfStack.empty()) return;
  CloseProfileEntry(true);
}

void LuaScriptManager::ProfileHookEvent(lua_State* vm, int event) {
  // Tail-return events are ignored; only LUA_HOOKRET closes an entry.
  if (!mProfiling || event == LUA_HOOKTAILRET) return;
  lua_Debug ar;
  // "S" gives source and line defined, "n" the name, and "f" pushes the function. The function's
  // address is the record key.
  if (!lua_getstack(vm, 0, &ar) || !lua_getinfo(vm, "Snf", &ar)) return;
  const void* function = lua_topointer(vm, -1);
  lua_pop(vm, 1);
  if (ar.what != nullptr && ar.what[0] == 'C') return; // native functions report themselves
  for (const auto& state : mStates)
    if (state->indexFunctions.count(function) != 0)
      return; // the object model's own lookup is part of the VM, not of the scripts
  // The first call of a Lua function creates its record. A leading '@' marks a file chunk and is
  // dropped from the source.
  if (event == LUA_HOOKCALL) {
    void* key = const_cast<void*>(function);
    auto found = mProfileRecords.find(key);
    ProfileRecord* p;
    if (found == mProfileRecords.end()) {
      p = AddProfileRecord(key, Utf8ToWideString(ar.name), false);
      const char* source = ar.source ? ar.source : "";
      if (source[0] == '@') source++;
      p->source = Utf8ToWideString(source);
      p->line = ar.linedefined;
    } else {
      p = found->second;
    }
    if (!ZOLVA_ASSERT(p != _null && p->mCFunc == _false)) return;
    p->start = GetPerfCounter();
    mProfStack.push_back(p);
  } else if (event == LUA_HOOKRET) {
    // A null on top is a run marker; a return reaching it belongs to no entry of ours.
    if (mProfStack.empty() || mProfStack.back() == nullptr)
      return; // a function that was entered before profiling was switched on
    CloseProfileEntry(false);
  }
}

// Only records with a name and at least one call are listed, and their counters are reset, so each
// dump covers the calls since the previous one. Example: 4 calls totalling 30 ms show as 30 in the
// first list and 7.5 in the second. Stable sorting keeps creation order among equal values.
void LuaScriptManager::DumpProfile() {
  if (!mProfiling) return;
  struct Line {
    double value;
    int calls;
    ProfileRecord* record;
  };
  std::vector<Line> byTotal, byAverage;
  for (auto& record : mProfileOrder) {
    ProfileRecord* p = record.get();
    if (p->name.IsEmpty() || p->calls < 1) continue;
    const double totalMs = PerfElapsedMs(0, p->total);
    byTotal.push_back(Line{totalMs, p->calls, p});
    byAverage.push_back(Line{totalMs / p->calls, p->calls, p});
    p->calls = 0;
    p->total = 0;
  }
  auto larger = [](const Line& a, const Line& b) { return a.value > b.value; };
  std::stable_sort(byTotal.begin(), byTotal.end(), larger);
  std::stable_sort(byAverage.begin(), byAverage.end(), larger);

  OutputTrace(u"[LS] Dump lua profile Begin");
  OutputTrace(u"");
  OutputTrace(u"[LS] Order by total call cost (ms)");
  for (size_t i = 0; i < byTotal.size() && i < kDumpLines; i++) {
    const Line& line = byTotal[i];
    const ProfileRecord* p = line.record;
    if (!p->source.IsEmpty())
      OutputTrace(u"  [%ls], %ls, (%ls:%d), called %d time(s), total call cost %3.2f ms", KindText(p), p->name.CStr(),
                  p->source.CStr(), p->line, line.calls, line.value);
    else
      OutputTrace(u"  [%ls], %ls, (%ls), called %d time(s), total call cost %3.2f ms", KindText(p), p->name.CStr(),
                  p->mCFunc ? u"" : u"Unknown", line.calls, line.value);
  }
  // Example: 130 listed records print 100 lines and then "30 more ...".
  if (byTotal.size() > kDumpLines) OutputTrace(u"  %d more ...", int(byTotal.size() - kDumpLines));
  OutputTrace(u"");
  OutputTrace(u"[LS] Order by avg call cost (ms)");
  for (size_t i = 0; i < byAverage.size() && i < kDumpLines; i++) {
    const Line& line = byAverage[i];
    const ProfileRecord* p = line.record;
    if (!p->source.IsEmpty())
      OutputTrace(u"  [%ls], %ls, (%ls:%d), called %d time(s), avg call cost %3.2f ms", KindText(p), p->name.CStr(),
                  p->source.CStr(), p->line, line.calls, line.value);
    else
      OutputTrace(u"  [%ls], %ls, (Unknown), called %d time(s), avg call cost %3.2f ms", KindText(p), p->name.CStr(),
                  line.calls, line.value);
  }
  if (byAverage.size() > kDumpLines) OutputTrace(u"  %d more ...", int(byAverage.size() - kDumpLines));
  OutputTrace(u"");
  OutputTrace(u"[LS] Dump lua profile finished");
}

// ---------------------------------------------------------------------------------------
// Allocation statistics

namespace {

// Stands in as the VM's allocator, with data being the manager. Frees (newSize 0) are not
// recorded. Shrinks record a negative change: a reallocation from 64 to 48 bytes records -16.
void* AllocationHook(void* data, void* pointer, size_t oldSize, size_t newSize) {
  auto* manager = static_cast<LuaScriptManager*>(data);
  // The position is read before the VM's allocator runs: a stack being moved is still
  // intact then.
  if (newSize > 0) manager->RecordAllocation(static_cast<long long>(newSize) - static_cast<long long>(oldSize));
  return manager->CallOriginalAllocator(pointer, oldSize, newSize);
}

} // namespace

// Forwards to the allocator and data saved by TrackAllocations.
void* LuaScriptManager::CallOriginalAllocator(void* pointer, size_t oldSize, size_t newSize) {
  return reinterpret_cast<lua_Alloc>(mAllocOriginal)(mAllocOriginalData, pointer, oldSize, newSize);
}

// The flag blocks entry while a record is being made. Allocations are grouped by
// "source:line:name" of the running function, with ":-1:" when there is no frame. Each group sums
// the size changes and counts the calls.
void LuaScriptManager::RecordAllocation(long long change) {
  if (mInAllocHook || mAllocVM == nullptr) return;
  mInAllocHook = true;
  lua_Debug ar;
  const char* name = "";
  const char* source = "";
  int line = -1;
  if (lua_getstack(mAllocVM, 0, &ar) && lua_getinfo(mAllocVM, "nSl", &ar)) {
    name = ar.name ? ar.name : "";
    source = ar.source ? ar.source : "";
    if (source[0] == '@') source++;
    line = ar.currentline;
  }
  const WString key =
      StringFormatter::Format(u"%ls:%d:%ls", Utf8ToWideString(source).CStr(), line, Utf8ToWideString(name).CStr());
  std::u16string text(key.CStr(), key.Length());
  auto found = mAllocRecords.find(text);
  AllocRecord* record;
  if (found == mAllocRecords.end()) {
    auto created = std::make_unique<AllocRecord>();
    created->key = key;
    record = created.get();
    mAllocOrder.push_back(std::move(created));
    mAllocRecords.emplace(std::move(text), record);
  } else {
    record = found->second;
  }
  record->total += int(change);
  record->count++;
  mInAllocHook = false;
}

// Lists sites whose total is at least the threshold, largest first. Columns are key, total bytes,
// count and integer average (0 when the count is 0).
void LuaScriptManager::DumpAllocations() {
  std::vector<AllocRecord*> lines;
  for (auto& record : mAllocOrder)
    if (record->total >= mAllocThreshold) lines.push_back(record.get());
  std::stable_sort(lines.begin(), lines.end(),
                   [](const AllocRecord* a, const AllocRecord* b) { return a->total > b->total; });
  OutputTrace(u"[LS] Dump Lua Alloc Begin");
  OutputTrace(u"[LS] Order by total alloc size (byte)");
  for (const AllocRecord* record : lines)
    OutputTrace(u"%ls\t\t%d\t%d\t%d", record->key.CStr(), record->total, record->count,
                record->count ? record->total / record->count : 0);
  OutputTrace(u"[LS] Dump Lua Alloc End");
}

// A positive threshold starts tracking: the allocator is swapped once, on the current VM, and
// later calls only change the threshold. Zero or less dumps the records, restores the saved
// allocator, clears the records and sets the threshold to -1.
void LuaScriptManager::TrackAllocations(int threshold) {
  if (threshold > 0) {
    mAllocThreshold = threshold;
    if (mAllocVM == nullptr && mLuaState != nullptr) {
      void* original = nullptr;
      lua_Alloc function = lua_getallocf(mLuaState, &original);
      mAllocOriginal = reinterpret_cast<void*>(function);
      mAllocOriginalData = original;
      mAllocVM = mLuaState;
      lua_setallocf(mLuaState, AllocationHook, this);
    }
    return;
  }
  DumpAllocations();
  if (mAllocVM != nullptr) {
    lua_setallocf(mAllocVM, reinterpret_cast<lua_Alloc>(mAllocOriginal), mAllocOriginalData);
    mAllocVM = nullptr;
  }
  mAllocRecords.clear();
  mAllocOrder.clear();
  mAllocThreshold = -1;
}

} // namespace Zolva
