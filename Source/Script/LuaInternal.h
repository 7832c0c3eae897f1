#pragma once
// Records shared by the script manager's source files (not part of the public interface).
#include "Script/AddressTable.h"
#include "Script/LuaScriptManager.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstdint>
#include <deque>
#include <vector>

namespace Zolva {

// Bound object tables by address, so a native call finds its object without asking the VM.
// The VM never moves a table, and the state's allocator reports every table it frees (a new
// table at a freed address is then not mistaken for the old one). The address range of the
// entries lets the allocator hook skip most frees without a lookup.
class BoundTableIndex {
public:
  ScriptObject* Find(const void* table) const { return mTables.Find(table); }
  void Insert(const void* table, ScriptObject* object);
  // Removes the entry of table (only when it belongs to object, if one is given).
  void Erase(const void* table, ScriptObject* object = nullptr);
  // A cheap first test for the allocator hook: could this address be a bound table?
  bool MayHold(const void* address) const { return mTables.Count() != 0 && address >= mLowest && address <= mHighest; }
  void Clear();

private:
  AddressTable<ScriptObject*> mTables;
  const void* mLowest = nullptr;
  const void* mHighest = nullptr;
};

// What a registered native function runs: the thunk with the member bound at registration.
struct TrampolineTarget {
  ScriptMember member;
  ScriptThunk thunk;
  LuaScriptManager* manager;
  LuaStateData* state;
};

// The named getters of one class record by the identity of the VM's interned name (its object
// address, which the VM reports for a string value without converting anything), so a
// property read finds its getter without asking the VM. Entries are replaced, never removed: a
// record keeps every getter it was given.
class GetterIndex {
public:
  const TrampolineTarget* Find(const void* key) const { return mGetters.Find(key); }
  // A null key (a VM that gives strings no identity) is not entered: such reads take the walk.
  void Insert(const void* key, const TrampolineTarget* target) { mGetters.Insert(key, target); }
  // The record's place in the pool of lookup functions (-1: none free, it uses an upvalue).
  int PoolSlot() const { return mPoolSlot; }
  void SetPoolSlot(int slot) { mPoolSlot = slot; }
  GetterIndex() = default;
  GetterIndex(const GetterIndex&) = delete;
  GetterIndex& operator=(const GetterIndex&) = delete;
  ~GetterIndex();

private:
  AddressTable<const TrampolineTarget*> mGetters;
  int mPoolSlot = -1;
};

// One VM state the manager knows: the three registry tables the object model needs, plus the
// side tables and bookkeeping that stand in for what a stock VM lacks.
struct LuaStateData {
  lua_State* vm = nullptr;
  int objectsRef = LUA_NOREF; // weak values: light userdata object -> object table
  int heldRef = LUA_NOREF; // strong: the same, while native code still owns the object
  int classMetaRef = LUA_NOREF; // metatable of every class table
  bool owned = false;
  int payloadRef = LUA_NOREF; // weak keys: object table -> light userdata object
  int linkRef = LUA_NOREF; // weak keys: table -> its prototype link
  int sentinelMetaRef = LUA_NOREF; // metatable of the collection sentinel
  int gettersRef = LUA_NOREF; // weak keys: class record -> { name -> getter }, see below
  int directIndexRef = LUA_NOREF; // make a class record's script-side "__index": for classes
  int generalIndexRef = LUA_NOREF; // without private storage, and for any class
  // Those "__index" functions as the profiler sees them (kept out of dumps); true: general.
  std::unordered_map<const void*, bool> indexFunctions;
  // The trampoline pool's slots this state's closures use (freed when the state is closed).
  std::vector<int> trampolineSlots;
  // Named getters per class record (see GetterIndex).
  std::unordered_map<const void*, std::unique_ptr<GetterIndex>> getterIndexes;
  // Class records that some object with private storage links through.
  std::unordered_set<const void*> sharedRecords;
  std::unordered_set<ScriptObject*> bound; // objects bound here, for collection checks
  BoundTableIndex tables; // their tables (while bound and not freed)
  lua_Alloc watchedAlloc = nullptr; // the allocator the free watcher forwards to
  void* watchedAllocData = nullptr;
  bool closing = false;
  LuaScriptManager* manager = nullptr;
};

// What BindObject stores in ScriptObject::bindingHandle.
struct BindingRecord {
  _byte held = 1;
  _byte ownStorage = 0;
  int lockCount = 0;
  bool collected = false; // the table is gone; notified once already
  std::deque<int> references; // registry references of RetainObject, oldest first
  LuaStateData* state = nullptr;
  const void* table = nullptr; // the object table's address, for the state's index
};

struct ProfileRecord {
  WString name;
  void* key = nullptr;
  bool mCFunc = false;
  WString source;
  int line = -1;
  int calls = 0;
  _int64 start = 0;
  _int64 total = 0;
};

struct AllocRecord {
  WString key;
  int total = 0;
  int count = 0;
};

inline BindingRecord* BindingOf(ScriptObject* object) {
  return object ? static_cast<BindingRecord*>(object->bindingHandle) : nullptr;
}

// The payload tag of a bound table, "SPT" as a little-endian 32-bit value.
inline constexpr _dword kPayloadTag = 0x00545053;

// Setter keys sit one byte after the getter key: interned string data and tables are at least
// 4-byte aligned, so the odd address can never be another key (the top address bit is not
// free on 64-bit systems, where light userdata keeps only 47 bits).
inline void* SetterKey(const void* getterKey) {
  return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(getterKey) | 1u);
}

// Conversions that never hit undefined behaviour for out-of-range numbers (LuaValues.cpp).
std::int64_t NumberToInt64(double value);

// The object model's registry tables, handlers and watchers for a new state (LuaObjectModel.cpp).
void InstallObjectModel(LuaStateData* state);
// Frees the state's trampoline slots, once none of its closures can run any more.
void ReleaseTrampolineSlots(LuaStateData* state);
// Stops watching the state's frees (before it closes or is handed back).
void UnwatchFrees(LuaStateData* state);

// Reads the payload object of the table at index (null for anything else).
ScriptObject* PayloadAt(lua_State* vm, LuaStateData* state, int index);

} // namespace Zolva
