#pragma once
// Records shared by the script manager's source files (not part of the public interface).
#include "Script/LuaScriptManager.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstdint>
#include <deque>

namespace Zolva {

// One VM state the manager knows: the three registry tables the object model needs, plus the
// side tables and bookkeeping that stand in for what a stock VM lacks.
struct LuaStateData {
  lua_State* vm = _null;
  int objectsRef = LUA_NOREF;      // weak values: light userdata object -> object table
  int heldRef = LUA_NOREF;         // strong: the same, while native code still owns the object
  int classMetaRef = LUA_NOREF;    // metatable of every class table
  bool owned = false;
  int payloadRef = LUA_NOREF;      // weak keys: object table -> light userdata object
  int linkRef = LUA_NOREF;         // weak keys: table -> its prototype link
  int sentinelMetaRef = LUA_NOREF; // metatable of the collection sentinel
  int gettersRef = LUA_NOREF;      // weak keys: class record -> { name -> getter }, see below
  int indexRef = LUA_NOREF;        // the class records' script-side "__index"
  const void* indexFunction = _null; // the same, as the profiler sees it (kept out of dumps)
  std::unordered_set<ScriptObject*> bound;   // objects bound here, for collection checks
  bool closing = false;
  LuaScriptManager* manager = _null;
};

// What BindObject stores in ScriptObject::bindingHandle.
struct BindingRecord {
  _byte held = 1;
  _byte ownStorage = 0;
  int lockCount = 0;
  bool collected = false;          // the table is gone; notified once already
  std::deque<int> references;      // registry references of RetainObject, oldest first
  LuaStateData* state = _null;
};

struct ProfileRecord {
  WString name;
  void* key = _null;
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
  return object ? static_cast<BindingRecord*>(object->bindingHandle) : _null;
}

// The payload tag of a bound table, "SPT" as a little-endian 32-bit value.
inline constexpr _dword cPayloadTag = 0x00545053;

// Setter keys sit one byte after the getter key: interned string data and tables are at least
// 4-byte aligned, so the odd address can never be another key (the top address bit is not
// free on 64-bit systems, where light userdata keeps only 47 bits).
inline void* SetterKey(const void* getterKey) {
  return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(getterKey) | 1u);
}

// Conversions that never hit undefined behaviour for out-of-range numbers.
std::int64_t NumberToInt64(double value);

// The collection sentinel and handler installers (LuaObjectModel.cpp).
void InstallObjectModel(LuaStateData* state);
void ArmCollectionSentinel(lua_State* vm, LuaStateData* state);

// Keeps the script-side "__index" in step with a named getter stored in the class record on top
// of the stack (the getter function just below it).
void MirrorGetter(lua_State* vm, LuaStateData* state, const char* name);

// Reads the payload object of the table at index (null for anything else).
ScriptObject* PayloadAt(lua_State* vm, LuaStateData* state, int index);

} // namespace Zolva
