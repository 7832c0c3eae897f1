// The object model on a stock VM: registry tables, the VM-side handlers (property read and
// write, class assignment, text), the collection sentinel, class registration and binding.
#include "Script/LuaInternal.h"
#include "Common/Assert.h"
#include "Common/StringEncoding.h"
#include "Common/StringFormatter.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Zolva {

namespace {

// The state's allocator, seen first by the bound-table index: a freed table leaves it.
void* WatchFrees(void* data, void* pointer, size_t oldSize, size_t newSize) {
  auto* state = static_cast<LuaStateData*>(data);
  if (newSize == 0 && state->tables.MayHold(pointer))
    state->tables.Erase(pointer);
  return state->watchedAlloc(state->watchedAllocData, pointer, oldSize, newSize);
}

// Every handler carries the state's link table as upvalue 1.
inline void PushLink(lua_State* vm, int index) {
  lua_pushvalue(vm, index);
  lua_rawget(vm, lua_upvalueindex(1));
}

// Walks the two link levels of the table at 1 for the key at 2. Returns 1 with the value on top
// when found; otherwise leaves the link (at top - 1 when own storage exists, see out params).
// linkIndex receives the stack index of the first link (0 when the table has none) and
// lookupIndex the class record to use for handler lookups.
int WalkLinks(lua_State* vm, int& linkIndex, int& lookupIndex) {
  linkIndex = 0;
  lookupIndex = 0;
  if (!lua_istable(vm, 1))
    return 0;
  PushLink(vm, 1);
  if (!lua_istable(vm, -1)) {
    lua_pop(vm, 1);
    return 0;
  }
  linkIndex = lua_gettop(vm);
  lua_pushvalue(vm, 2);
  lua_rawget(vm, linkIndex);
  if (!lua_isnil(vm, -1))
    return 1;
  lua_pop(vm, 1);
  PushLink(vm, linkIndex);
  if (lua_istable(vm, -1)) {
    lookupIndex = lua_gettop(vm);
    lua_pushvalue(vm, 2);
    lua_rawget(vm, lookupIndex);
    if (!lua_isnil(vm, -1))
      return 1;
    lua_pop(vm, 1);
  } else {
    lua_pop(vm, 1);
    lookupIndex = linkIndex;
  }
  return 0;
}

// The class record's "__index": runs after the raw table missed; walks the links, then the
// property getters (named, then the default getter with the key).
int PropertyRead(lua_State* vm) {
  int link = 0, lookup = 0;
  if (WalkLinks(vm, link, lookup))
    return 1;
  if (link == 0)
    return 0;
  bool passKey = false;
  if (lua_type(vm, 2) == LUA_TSTRING) {
    lua_pushlightuserdata(vm, const_cast<char*>(lua_tostring(vm, 2)));
    lua_rawget(vm, lookup);
  } else {
    lua_pushnil(vm);
  }
  if (lua_isnil(vm, -1)) {
    lua_pop(vm, 1);
    lua_pushlightuserdata(vm, const_cast<void*>(lua_topointer(vm, lookup)));
    lua_rawget(vm, lookup);
    passKey = true;
  }
  if (!lua_isfunction(vm, -1))
    return 0;
  lua_pushvalue(vm, 1);
  if (passKey)
    lua_pushvalue(vm, 2);
  lua_call(vm, passKey ? 2 : 1, 1);
  return 1;
}

// The class record's "__newindex": a setter that answers non-nil handles the write; otherwise
// the value is stored raw in the object's own storage, or in the object table itself.
int PropertyWrite(lua_State* vm) {
  lua_settop(vm, 3);
  if (!lua_istable(vm, 1))
    return 0;
  PushLink(vm, 1);   // 4
  if (!lua_istable(vm, 4))
    return 0;
  PushLink(vm, 4);   // 5
  const bool ownStorage = lua_istable(vm, 5);
  const int lookup = ownStorage ? 5 : 4;
  bool passKey = false;
  if (lua_type(vm, 2) == LUA_TSTRING) {
    lua_pushlightuserdata(vm, SetterKey(lua_tostring(vm, 2)));
    lua_rawget(vm, lookup);
  } else {
    lua_pushnil(vm);
  }
  if (lua_isnil(vm, -1)) {
    lua_pop(vm, 1);
    lua_pushlightuserdata(vm, SetterKey(lua_topointer(vm, lookup)));
    lua_rawget(vm, lookup);
    passKey = true;
  }
  if (lua_isfunction(vm, -1)) {
    lua_pushvalue(vm, 1);
    if (passKey)
      lua_pushvalue(vm, 2);
    lua_pushvalue(vm, 3);
    lua_call(vm, passKey ? 3 : 2, 1);
    if (!lua_isnil(vm, -1))
      return 0;
  }
  if (lua_isnil(vm, 2))
    return 0;   // a nil key cannot be stored; the VM would raise an error for the script
  if (lua_type(vm, 2) == LUA_TNUMBER && lua_tonumber(vm, 2) != lua_tonumber(vm, 2))
    return 0;   // NaN key, same reason
  lua_pushvalue(vm, 2);
  lua_pushvalue(vm, 3);
  lua_rawset(vm, ownStorage ? 4 : 1);
  return 0;
}

// The class metatable's "__newindex" (ClassName.key = value): stored in the class table's
// link and in the class record, so existing objects of the class see it.
int ClassAssign(lua_State* vm) {
  lua_settop(vm, 3);
  if (!lua_istable(vm, 1) || lua_isnil(vm, 2))
    return 0;
  PushLink(vm, 1);   // 4
  if (!lua_istable(vm, 4))
    return 0;
  lua_pushvalue(vm, 2);
  lua_pushvalue(vm, 3);
  lua_rawset(vm, 4);
  lua_pushlightuserdata(vm, reinterpret_cast<void*>(1));
  lua_rawget(vm, 4);
  if (lua_istable(vm, -1)) {
    lua_pushvalue(vm, 2);
    lua_pushvalue(vm, 3);
    lua_rawset(vm, -3);
  }
  return 0;
}

// The class metatable's "__index": the class table's links, then its (empty) index table.
int ClassIndex(lua_State* vm) {
  int link = 0, lookup = 0;
  if (WalkLinks(vm, link, lookup))
    return 1;
  lua_pushvalue(vm, 2);
  lua_rawget(vm, lua_upvalueindex(2));
  return 1;
}

// The class record's "__tostring". Upvalue 2: the payload table.
int ObjectText(lua_State* vm) {
  lua_settop(vm, 1);
  lua_pushnil(vm);   // 2: the key slot WalkLinks expects
  int link = 0, lookup = 0;
  lua_pushliteral(vm, "tostring");
  lua_replace(vm, 2);
  if (WalkLinks(vm, link, lookup)) {
    if (lua_isfunction(vm, -1)) {
      lua_pushvalue(vm, 1);
      lua_call(vm, 1, 1);
      return 1;
    }
    lua_pop(vm, 1);
  }
  if (link == 0)
    return 0;
  lua_pushvalue(vm, 1);
  lua_rawget(vm, lua_upvalueindex(2));
  void* object = lua_touserdata(vm, -1);
  const std::string text =
      WideToUtf8String(StringFormatter::Format(u"table: 0x%p", object).CStr());
  lua_pushlstring(vm, text.data(), text.size());
  return 1;
}

int SentinelCollected(lua_State* vm) {
  auto* state = static_cast<LuaStateData*>(lua_touserdata(vm, lua_upvalueindex(1)));
  if (state == _null || state->closing)
    return 0;
  state->manager->NotifyCollected(state, vm);
  ArmCollectionSentinel(vm, state);
  return 0;
}

int NewWeakTable(lua_State* vm, const char* mode) {
  lua_newtable(vm);
  lua_newtable(vm);
  lua_pushstring(vm, mode);
  lua_setfield(vm, -2, "__mode");
  lua_setmetatable(vm, -2);
  return luaL_ref(vm, LUA_REGISTRYINDEX);
}

// Enters a native function for its target: the thunk with the member bound at registration;
// the manager learns the running thread this way, so calls made from coroutines read their own
// stack. The object in argument 1 is found here once, by its table's address, so the thunk's
// GetSelf costs no further VM work. Only a bound table's address is in the index (no light
// userdata a script can reach is one: their values are object, string and class record
// addresses, or small numbers); a missing argument gives null.
int EnterTarget(lua_State* vm, const TrampolineTarget* target, int top) {
  ScriptObject* self = target->state->tables.Find(lua_topointer(vm, 1));
  target->manager->SetCallEntry(vm, target->member, self, top);
  const int results = target->thunk(vm);
  target->manager->ClearCallEntry();   // a thunk that never entered leaves nothing behind
  return results;
}

// Every registered native function is a closure over its target (one block). Reading an
// upvalue costs as much as a lookup, so most closures run a function of the pool below, which
// knows its target by its slot; the target stays the closure's upvalue, which keeps it alive.
// A slot belongs to its state until the state is closed (nothing a script can reach frees
// it); when the pool is used up, closures read their upvalue.
int Trampoline(lua_State* vm) {
  const auto* target = static_cast<const TrampolineTarget*>(lua_touserdata(vm, lua_upvalueindex(1)));
  return EnterTarget(vm, target, lua_gettop(vm));
}

constexpr int cTrampolineSlots = 256;
const TrampolineTarget* gTrampolineTargets[cTrampolineSlots] = {};

template <int Slot>
int TrampolineAt(lua_State* vm) {
  return EnterTarget(vm, gTrampolineTargets[Slot], lua_gettop(vm));
}

template <int... Slots>
constexpr std::array<lua_CFunction, sizeof...(Slots)> TrampolineFunctions(
    std::integer_sequence<int, Slots...>) {
  return { &TrampolineAt<Slots>... };
}
constexpr auto cTrampolineAt = TrampolineFunctions(std::make_integer_sequence<int, cTrampolineSlots>{});

int TakeTrampolineSlot(const TrampolineTarget* target) {
  for (int slot = 0; slot < cTrampolineSlots; slot++)
    if (gTrampolineTargets[slot] == _null) {
      gTrampolineTargets[slot] = target;
      return slot;
    }
  return -1;
}

// What a class record's "__index" asks once the record itself missed, while no object of its
// class has private storage: every object's link is then the class record itself, which has
// no link of its own (links are only set for object tables, private storage and class tables).
// So what is left of the walk is the named getters, then PropertyRead for the rest (non-string
// keys, the default getter). A named getter runs here directly, on the frame its trampoline
// would give it (the object table as the only argument), and gives exactly one result.
// Upvalues: the link table (for PropertyRead), the class record, the record's GetterIndex.
// Each VM call costs about as much as a lookup here, so the key's identity is taken without a
// type test (null for values that are not objects), and the getters are found without the VM
// (a function of the slot pool below knows its GetterIndex by its slot).
inline int GetterWalk(lua_State* vm, const GetterIndex* getters) {
  const TrampolineTarget* target = getters ? getters->Find(lua_topointer(vm, 2)) : _null;
  if (target == _null)
    return PropertyRead(vm);
  const int results = EnterTarget(vm, target, 1);
  if (results <= 0)
    lua_pushnil(vm);   // the read yields nil
  else if (results > 1)
    lua_pop(vm, results - 1);   // only the first result, as a call in parentheses gives
  return 1;
}

int GetterIndexed(lua_State* vm) {
  return GetterWalk(vm, static_cast<const GetterIndex*>(lua_touserdata(vm, lua_upvalueindex(3))));
}

// The slot pool: one getter walk per slot, each reading its own GetterIndex.
constexpr int cGetterSlots = 64;
const GetterIndex* gGetterSlots[cGetterSlots] = {};

template <int Slot>
int GetterIndexedAt(lua_State* vm) {
  return GetterWalk(vm, gGetterSlots[Slot]);
}

template <int... Slots>
constexpr std::array<lua_CFunction, sizeof...(Slots)> GetterFunctions(
    std::integer_sequence<int, Slots...>) {
  return { &GetterIndexedAt<Slots>... };
}
constexpr auto cGetterIndexedAt = GetterFunctions(std::make_integer_sequence<int, cGetterSlots>{});

inline void RawSetLight(lua_State* vm, int table, const void* key) {   // value on top
  lua_pushlightuserdata(vm, const_cast<void*>(key));
  lua_insert(vm, -2);
  lua_rawset(vm, table < 0 ? table - 1 : table);
}

// Each class record's "__index" runs in the VM, so a method or class value found in the class
// record costs no native call; only a getter (or a key no lookup knows) reaches native code.
// Two shapes: while no object of the class has private storage, every object's link is the
// class record (see GetterWalk), so the walk needs no lookup keyed by the object (such lookups
// leave the interpreter's fast path). The first object with private storage switches its class
// to the general walk: PropertyRead's, in the same order (raw, link, link's link, the class
// record's handlers), with named getters found through a mirror keyed by the name and anything
// else (non-string keys, the default getter) left to PropertyRead itself.
// Link tables never carry metatables, so plain indexing on them is raw.
constexpr char cIndexSource[] = R"(local link, getters = ...
local function direct(record, handler)
  return function(t, k)
    local v = record[k]
    if v ~= nil then return v end
    return handler(t, k)
  end
end
local function general(record, named, fallback)
  return function(t, k)
    local l = link[t]
    if l == nil then return end
    local v = l[k]
    if v ~= nil then return v end
    local lookup = link[l]
    if lookup ~= nil then
      v = lookup[k]
      if v ~= nil then return v end
    else
      lookup = l
    end
    local mirror = getters[lookup]
    if mirror ~= nil then
      local getter = mirror[k]
      if getter ~= nil then return (getter(t)) end
    end
    return fallback(t, k)
  end
end
return direct, general)";

void InstallIndexMakers(LuaStateData* state) {
  lua_State* vm = state->vm;
  state->gettersRef = NewWeakTable(vm, "k");
  if (luaL_loadbuffer(vm, cIndexSource, sizeof(cIndexSource) - 1, "=(object index)") != 0) {
    lua_pop(vm, 1);
    return;   // class records then use PropertyRead directly: same answers, only slower
  }
  lua_rawgeti(vm, LUA_REGISTRYINDEX, state->linkRef);
  lua_rawgeti(vm, LUA_REGISTRYINDEX, state->gettersRef);
  lua_call(vm, 2, 2);
  state->generalIndexRef = luaL_ref(vm, LUA_REGISTRYINDEX);
  state->directIndexRef = luaL_ref(vm, LUA_REGISTRYINDEX);
}

// Pushes the mirror (in the weak table at reference) of the class record at index, made on
// first use.
void PushMirror(lua_State* vm, int reference, int record) {
  if (record < 0)
    record = lua_gettop(vm) + record + 1;
  lua_rawgeti(vm, LUA_REGISTRYINDEX, reference);
  lua_pushvalue(vm, record);
  lua_rawget(vm, -2);
  if (!lua_istable(vm, -1)) {
    lua_pop(vm, 1);
    lua_newtable(vm);
    lua_pushvalue(vm, record);
    lua_pushvalue(vm, -2);
    lua_rawset(vm, -4);
  }
  lua_remove(vm, -2);
}

// Pushes the "__index" for the class record at index: the direct walk, or the general one.
void PushIndexFunction(lua_State* vm, LuaStateData* state, int record, bool general) {
  if (record < 0)
    record = lua_gettop(vm) + record + 1;
  const int maker = general ? state->generalIndexRef : state->directIndexRef;
  if (maker == LUA_NOREF) {
    lua_rawgeti(vm, LUA_REGISTRYINDEX, state->linkRef);
    lua_pushcclosure(vm, PropertyRead, 1);
    return;
  }
  lua_rawgeti(vm, LUA_REGISTRYINDEX, maker);
  lua_pushvalue(vm, record);
  if (general) {
    PushMirror(vm, state->gettersRef, record);
    lua_rawgeti(vm, LUA_REGISTRYINDEX, state->linkRef);
    lua_pushcclosure(vm, PropertyRead, 1);
    lua_call(vm, 3, 1);
  } else {
    GetterIndex& getters = GetterIndexOf(state, lua_topointer(vm, record));
    lua_rawgeti(vm, LUA_REGISTRYINDEX, state->linkRef);
    lua_pushvalue(vm, record);
    lua_pushlightuserdata(vm, &getters);
    lua_pushcclosure(vm, getters.PoolSlot() >= 0 ? cGetterIndexedAt[getters.PoolSlot()] : GetterIndexed, 3);
    lua_call(vm, 2, 1);
  }
  state->indexFunctions[lua_topointer(vm, -1)] = general;
}

// An object with private storage is about to link to the class record at index: its class
// takes the general walk from now on.
void UseGeneralIndex(lua_State* vm, LuaStateData* state, int record) {
  if (record < 0)
    record = lua_gettop(vm) + record + 1;
  state->sharedRecords.insert(lua_topointer(vm, record));
  lua_getfield(vm, record, "__index");
  const void* current = lua_topointer(vm, -1);
  lua_pop(vm, 1);
  auto found = state->indexFunctions.find(current);
  if (found == state->indexFunctions.end() || found->second)
    return;   // not ours, or already general
  state->indexFunctions.erase(found);
  PushIndexFunction(vm, state, record, true);
  lua_setfield(vm, record, "__index");
}

} // namespace

GetterIndex& GetterIndexOf(LuaStateData* state, const void* record) {
  std::unique_ptr<GetterIndex>& index = state->getterIndexes[record];
  if (!index) {
    index = std::make_unique<GetterIndex>();
    for (int slot = 0; slot < cGetterSlots; slot++)
      if (gGetterSlots[slot] == _null) {
        gGetterSlots[slot] = index.get();
        index->SetPoolSlot(slot);
        break;
      }
  }
  return *index;
}

GetterIndex::~GetterIndex() {
  if (mPoolSlot >= 0 && gGetterSlots[mPoolSlot] == this)
    gGetterSlots[mPoolSlot] = _null;   // a closure left behind takes the walk without it
}

void BoundTableIndex::Insert(const void* table, ScriptObject* object) {
  if (table == _null)
    return;
  mTables.Insert(table, object);
  if (mLowest == _null || table < mLowest)
    mLowest = table;
  if (table > mHighest)
    mHighest = table;
}

void BoundTableIndex::Erase(const void* table, ScriptObject* object) {
  if (mTables.Erase(table, object) && mTables.Count() == 0)
    mLowest = mHighest = _null;
}

void BoundTableIndex::Clear() {
  mTables.Clear();
  mLowest = mHighest = _null;
}

void ReleaseTrampolineSlots(LuaStateData* state) {
  for (int slot : state->trampolineSlots)
    gTrampolineTargets[slot] = _null;
  state->trampolineSlots.clear();
}

void UnwatchFrees(LuaStateData* state) {
  if (state->vm == _null || state->watchedAlloc == _null)
    return;
  state->tables.Clear();
  void* data = _null;
  if (lua_getallocf(state->vm, &data) == WatchFrees && data == state) {
    lua_setallocf(state->vm, state->watchedAlloc, state->watchedAllocData);
    state->watchedAlloc = _null;
  }
}

std::int64_t NumberToInt64(double value) {
  if (!(value == value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0)
    return INT64_MIN;   // what the processor's conversion gives for values it cannot hold
  return static_cast<std::int64_t>(value);
}

void MirrorGetter(lua_State* vm, LuaStateData* state, const char* name) {
  // Stack: ..., record, getter.
  PushMirror(vm, state->gettersRef, -2);
  lua_pushstring(vm, name);
  lua_pushvalue(vm, -3);
  lua_rawset(vm, -3);
  lua_pop(vm, 1);
}

void ArmCollectionSentinel(lua_State* vm, LuaStateData* state) {
  lua_newuserdata(vm, 1);
  lua_rawgeti(vm, LUA_REGISTRYINDEX, state->sentinelMetaRef);
  lua_setmetatable(vm, -2);
  lua_pop(vm, 1);
}

void InstallObjectModel(LuaStateData* state) {
  lua_State* vm = state->vm;
  // Objects table with weak values, the held table, and the two side tables.
  state->objectsRef = NewWeakTable(vm, "v");
  lua_newtable(vm);
  state->heldRef = luaL_ref(vm, LUA_REGISTRYINDEX);
  state->payloadRef = NewWeakTable(vm, "k");
  state->linkRef = NewWeakTable(vm, "k");

  // Class metatable: "__index" walks the links into an empty table; "__newindex" assigns.
  lua_newtable(vm);
  lua_rawgeti(vm, LUA_REGISTRYINDEX, state->linkRef);
  lua_newtable(vm);
  lua_pushcclosure(vm, ClassIndex, 2);
  lua_setfield(vm, -2, "__index");
  lua_rawgeti(vm, LUA_REGISTRYINDEX, state->linkRef);
  lua_pushcclosure(vm, ClassAssign, 1);
  lua_setfield(vm, -2, "__newindex");
  state->classMetaRef = luaL_ref(vm, LUA_REGISTRYINDEX);

  // Collection sentinel: a fresh one is armed in every cycle's finaliser.
  lua_newtable(vm);
  lua_pushlightuserdata(vm, state);
  lua_pushcclosure(vm, SentinelCollected, 1);
  lua_setfield(vm, -2, "__gc");
  state->sentinelMetaRef = luaL_ref(vm, LUA_REGISTRYINDEX);
  ArmCollectionSentinel(vm, state);
  InstallIndexMakers(state);
  state->watchedAlloc = lua_getallocf(vm, &state->watchedAllocData);
  lua_setallocf(vm, WatchFrees, state);
}

ScriptObject* PayloadAt(lua_State* vm, LuaStateData* state, int index) {
  if (state == _null || !lua_istable(vm, index))
    return _null;
  if (index < 0)
    index = lua_gettop(vm) + index + 1;
  lua_rawgeti(vm, LUA_REGISTRYINDEX, state->payloadRef);
  lua_pushvalue(vm, index);
  lua_rawget(vm, -2);
  void* object = lua_touserdata(vm, -1);
  lua_pop(vm, 2);
  return static_cast<ScriptObject*>(object);
}

// ---------------------------------------------------------------------------------------
// Class registration

const TrampolineTarget* LuaScriptManager::PushTrampoline(lua_State* vm, ScriptMember member,
                                                         ScriptThunk thunk) {
  auto* target = static_cast<TrampolineTarget*>(lua_newuserdata(vm, sizeof(TrampolineTarget)));
  *target = TrampolineTarget{ member, thunk, this, mCurrent };
  const int slot = mCurrent != _null ? TakeTrampolineSlot(target) : -1;
  if (slot < 0) {
    lua_pushcclosure(vm, Trampoline, 1);
    return target;
  }
  mCurrent->trampolineSlots.push_back(slot);
  lua_pushcclosure(vm, cTrampolineAt[slot], 1);
  return target;
}

void LuaScriptManager::BeginClass(const char* className, ScriptThunk constructor) {
  if (!ZOLVA_ASSERT(mClassName == _null))
    EndClass();
  if (className == _null || className[0] == 0)
    return;
  lua_State* vm = mLuaState;
  mClassNameText = className;
  mClassName = mClassNameText.c_str();

  lua_newtable(vm);   // the class table
  const int classTable = lua_gettop(vm);
  if (constructor != _null) {
    PushTrampoline(vm, _null, constructor);
    lua_setfield(vm, classTable, "new");
  }
  lua_pushstring(vm, className);
  lua_pushvalue(vm, classTable);
  lua_rawset(vm, LUA_GLOBALSINDEX);

  luaL_newmetatable(vm, className);   // the class record
  const int record = lua_gettop(vm);
  lua_getfield(vm, record, "__index");
  const bool hasIndex = mCurrent->indexFunctions.count(lua_topointer(vm, -1)) != 0;
  lua_pop(vm, 1);
  if (!hasIndex) {   // a class defined again keeps its lookup
    PushIndexFunction(vm, mCurrent, record,
                      mCurrent->sharedRecords.count(lua_topointer(vm, record)) != 0);
    lua_setfield(vm, record, "__index");
  }
  lua_rawgeti(vm, LUA_REGISTRYINDEX, mCurrent->linkRef);
  lua_pushcclosure(vm, PropertyWrite, 1);
  lua_setfield(vm, record, "__newindex");
  lua_rawgeti(vm, LUA_REGISTRYINDEX, mCurrent->linkRef);
  lua_rawgeti(vm, LUA_REGISTRYINDEX, mCurrent->payloadRef);
  lua_pushcclosure(vm, ObjectText, 2);
  lua_setfield(vm, record, "__tostring");

  lua_rawgeti(vm, LUA_REGISTRYINDEX, mCurrent->classMetaRef);
  lua_setmetatable(vm, classTable);
  lua_rawgeti(vm, LUA_REGISTRYINDEX, mCurrent->linkRef);
  lua_pushvalue(vm, classTable);
  lua_newtable(vm);   // D: the class table's link, D[1] = class record
  lua_pushlightuserdata(vm, reinterpret_cast<void*>(1));
  lua_pushvalue(vm, record);
  lua_rawset(vm, -3);
  lua_rawset(vm, -3);
  lua_pop(vm, 1);

  lua_pushvalue(vm, classTable);
  lua_setfield(vm, record, "__metatable");
  lua_remove(vm, classTable);   // the class record stays on top until EndClass

  if (constructor != _null)
    RememberNative(reinterpret_cast<void*>(constructor),
                   StringFormatter::Format(u"%ls.new", Utf8ToWideString(className).CStr()));
}

void LuaScriptManager::EndClass() {
  if (!ZOLVA_ASSERT(mClassName != _null))
    return;
  lua_pop(mLuaState, 1);
  mClassName = _null;
  mClassNameText.clear();
}

void LuaScriptManager::RegisterClosure(const char* name, ScriptMember member, ScriptThunk thunk,
                                       bool onClassTable, const WString& profileName) {
  lua_State* vm = mLuaState;
  if (mClassName == _null)
    lua_pushvalue(vm, LUA_GLOBALSINDEX);
  else if (onClassTable)
    lua_getfield(vm, LUA_GLOBALSINDEX, mClassName);
  else
    lua_pushvalue(vm, -1);
  if (!ZOLVA_ASSERT(lua_type( mLuaState, -1 ) == LUA_TTABLE) || name == _null) {
    lua_pop(vm, 1);
    return;
  }
  lua_pushstring(vm, name);
  if (thunk != _null)
    PushTrampoline(vm, member, thunk);
  else
    lua_pushnil(vm);
  lua_rawset(vm, -3);
  lua_pop(vm, 1);
  RememberNative(member, profileName);
}

void LuaScriptManager::RegisterMethod(const char* name, ScriptMember member, ScriptThunk thunk,
                                      bool onClassTable) {
  const WString member16 = Utf8ToWideString(name);
  const WString profileName =
      mClassName ? StringFormatter::Format(u"%ls.%ls", Utf8ToWideString(mClassName).CStr(),
                                           member16.CStr())
                 : member16;
  RegisterClosure(name, member, thunk, onClassTable, profileName);
}

void LuaScriptManager::RegisterProperty(const char* name, ScriptMember getter,
                                        ScriptThunk getterThunk, ScriptMember setter,
                                        ScriptThunk setterThunk) {
  if (!ZOLVA_ASSERT(mClassName != _null))
    return;
  lua_State* vm = mLuaState;
  if (!ZOLVA_ASSERT(lua_type( mLuaState, -1 ) == LUA_TTABLE))
    return;
  const void* key;
  const void* nameObject = _null;   // the interned name itself, as GetterIndex knows it
  if (name != _null && name[0] != 0) {
    lua_pushstring(vm, name);
    key = lua_tostring(vm, -1);
    nameObject = lua_topointer(vm, -1);
    luaL_ref(vm, LUA_REGISTRYINDEX);   // keeps the interned name (and so the key) alive
  } else {
    key = lua_topointer(vm, -1);
  }
  const WString className = Utf8ToWideString(mClassName);
  const WString property = Utf8ToWideString(name);
  if (getterThunk != _null) {
    const TrampolineTarget* target = PushTrampoline(vm, getter, getterThunk);
    if (name != _null && name[0] != 0) {
      MirrorGetter(vm, mCurrent, name);
      GetterIndexOf(mCurrent, lua_topointer(vm, -2)).Insert(nameObject, target);
    }
    RawSetLight(vm, -2, key);
    RememberNative(getter, StringFormatter::Format(u"%ls.%ls(%ls)", className.CStr(),
                                                   property.CStr(), u"get"));
  }
  if (setterThunk != _null) {
    PushTrampoline(vm, setter, setterThunk);
    RawSetLight(vm, -2, SetterKey(key));
    RememberNative(setter, StringFormatter::Format(u"%ls.%ls(%ls)", className.CStr(),
                                                   property.CStr(), u"set"));
  }
}

void LuaScriptManager::RegisterReadOnlyProperty(const char* name, ScriptMember getter,
                                                ScriptThunk getterThunk) {
  RegisterProperty(name, getter, getterThunk, _null, _null);
}

void LuaScriptManager::SetClassValue(const char* name, const Variable& value, bool onClassTable) {
  lua_State* vm = mLuaState;
  if (mClassName == _null)
    lua_pushvalue(vm, LUA_GLOBALSINDEX);
  else if (onClassTable)
    lua_getfield(vm, LUA_GLOBALSINDEX, mClassName);
  else
    lua_pushvalue(vm, -1);
  if (!ZOLVA_ASSERT(lua_type( mLuaState, -1 ) == LUA_TTABLE) || name == _null) {
    lua_pop(vm, 1);
    return;
  }
  lua_pushstring(vm, name);
  PushVariable(vm, value);
  lua_rawset(vm, -3);
  lua_pop(vm, 1);
}

int LuaScriptManager::CreateFunction(ScriptMember member, ScriptThunk thunk) {
  if (thunk == _null)
    return 0;
  lua_State* vm = ActiveVM();
  PushTrampoline(vm, member, thunk);
  RememberNative(member, u"__call");
  return luaL_ref(vm, LUA_REGISTRYINDEX);
}

bool LuaScriptManager::CreateGlobalObject(const char* globalName, const char* className) {
  if (globalName == _null || className == _null)
    return false;
  lua_State* vm = ActiveVM();
  lua_getfield(vm, LUA_GLOBALSINDEX, className);
  if (!lua_istable(vm, -1)) {
    lua_pop(vm, 1);
    return false;
  }
  lua_getfield(vm, -1, "new");
  lua_remove(vm, -2);
  if (!ZOLVA_ASSERT(lua_type( mLuaState, -1 ) == LUA_TFUNCTION)) {
    lua_pop(vm, 1);
    return false;
  }
  // Run protected: a constructor's error is reported like any script error.
  if (ProtectedCall(vm, 0) != 0)
    return false;
  lua_pushstring(vm, globalName);
  lua_insert(vm, -2);
  lua_rawset(vm, LUA_GLOBALSINDEX);
  return true;
}

// ---------------------------------------------------------------------------------------
// Binding and lifetimes

LuaStateData* LuaScriptManager::StateOf(ScriptObject* object) const {
  BindingRecord* binding = BindingOf(object);
  return binding ? binding->state : _null;
}

bool LuaScriptManager::PushObjectTable(lua_State* vm, ScriptObject* object) {
  LuaStateData* state = StateOf(object);
  if (state == _null) {
    lua_pushnil(vm);
    return false;
  }
  lua_rawgeti(vm, LUA_REGISTRYINDEX, state->objectsRef);
  lua_pushlightuserdata(vm, object);
  lua_rawget(vm, -2);
  lua_remove(vm, -2);
  return lua_istable(vm, -1);
}

ScriptObject* LuaScriptManager::BindObject(const char* className, ScriptObject* object,
                                           bool ownStorage) {
  if (object == _null || object->bindingHandle != _null || mCurrent == _null)
    return object;
  LuaStateData* state = mCurrent;
  lua_State* vm = VMFor(state);
  auto* binding = new BindingRecord;
  binding->ownStorage = ownStorage ? 1 : 0;
  binding->state = state;
  object->bindingHandle = binding;

  lua_newtable(vm);
  const int table = lua_gettop(vm);
  luaL_newmetatable(vm, className ? className : "");
  const int record = table + 1;
  lua_rawgeti(vm, LUA_REGISTRYINDEX, state->linkRef);
  const int links = table + 2;
  lua_pushvalue(vm, table);
  if (ownStorage) {
    UseGeneralIndex(vm, state, record);
    lua_newtable(vm);   // private storage S: t -> S -> class record
    lua_pushvalue(vm, -1);
    lua_pushvalue(vm, record);
    lua_rawset(vm, links);
  } else {
    lua_pushvalue(vm, record);
  }
  lua_rawset(vm, links);
  lua_pop(vm, 1);
  lua_setmetatable(vm, table);

  lua_rawgeti(vm, LUA_REGISTRYINDEX, state->objectsRef);
  lua_pushlightuserdata(vm, object);
  lua_pushvalue(vm, table);
  lua_rawset(vm, -3);
  lua_pop(vm, 1);
  lua_rawgeti(vm, LUA_REGISTRYINDEX, state->heldRef);
  lua_pushlightuserdata(vm, object);
  lua_pushvalue(vm, table);
  lua_rawset(vm, -3);
  lua_pop(vm, 1);
  lua_rawgeti(vm, LUA_REGISTRYINDEX, state->payloadRef);
  lua_pushvalue(vm, table);
  lua_pushlightuserdata(vm, object);
  lua_rawset(vm, -3);
  binding->table = lua_topointer(vm, table);
  state->tables.Insert(binding->table, object);
  lua_pop(vm, 2);
  state->bound.insert(object);
  mBindEpoch++;
  return object;
}

void LuaScriptManager::UnbindObject(ScriptObject* object) {
  BindingRecord* binding = BindingOf(object);
  if (binding == _null)
    return;
  LuaStateData* state = binding->state;
  if (state != _null && state->vm != _null) {
    lua_State* vm = VMFor(state);
    // Clear the payload first: a table a script still holds then stands for nothing.
    mBindEpoch++;
    if (PushObjectTable(vm, object)) {
      lua_rawgeti(vm, LUA_REGISTRYINDEX, state->payloadRef);
      lua_pushvalue(vm, -2);
      lua_pushnil(vm);
      lua_rawset(vm, -3);
      lua_pop(vm, 1);
    }
    lua_pop(vm, 1);
    for (int ref : { state->objectsRef, state->heldRef }) {
      lua_rawgeti(vm, LUA_REGISTRYINDEX, ref);
      lua_pushlightuserdata(vm, object);
      lua_pushnil(vm);
      lua_rawset(vm, -3);
      lua_pop(vm, 1);
    }
    for (int reference : binding->references)
      luaL_unref(vm, LUA_REGISTRYINDEX, reference);
    state->tables.Erase(binding->table, object);
    state->bound.erase(object);
  }
  delete binding;
  object->bindingHandle = _null;
}

void LuaScriptManager::ReleaseHold(ScriptObject* object) {
  BindingRecord* binding = BindingOf(object);
  if (binding == _null || !binding->held || binding->state == _null)
    return;
  lua_State* vm = VMFor(binding->state);
  lua_rawgeti(vm, LUA_REGISTRYINDEX, binding->state->heldRef);
  lua_pushlightuserdata(vm, object);
  lua_pushnil(vm);
  lua_rawset(vm, -3);
  lua_pop(vm, 1);
  binding->held = 0;
}

ScriptObject* LuaScriptManager::AttachObject(ScriptObject* parent, ScriptObject* child) {
  if (parent == _null || child == _null || BindingOf(child) == _null || BindingOf(parent) == _null)
    return _null;
  lua_State* vm = VMFor(StateOf(child));
  if (!ZOLVA_ASSERT(PushObjectTable(vm, parent))) {
    lua_pop(vm, 1);
    return _null;
  }
  lua_pushlightuserdata(vm, child);
  PushObjectTable(vm, child);
  lua_rawset(vm, -3);
  lua_pop(vm, 1);
  ReleaseHold(child);
  return child;
}

void LuaScriptManager::DetachObject(ScriptObject* parent, ScriptObject* child) {
  if (parent == _null || child == _null || BindingOf(child) == _null || BindingOf(parent) == _null)
    return;
  lua_State* vm = VMFor(StateOf(child));
  if (PushObjectTable(vm, parent)) {
    lua_pushlightuserdata(vm, child);
    lua_pushnil(vm);
    lua_rawset(vm, -3);
  }
  lua_pop(vm, 1);
  ReleaseHold(child);
}

ScriptObject* LuaScriptManager::RetainObject(ScriptObject* object) {
  BindingRecord* binding = BindingOf(object);
  if (binding == _null)
    return object;
  lua_State* vm = VMFor(binding->state);
  if (!ZOLVA_ASSERT(PushObjectTable(vm, object))) {
    lua_pop(vm, 1);
    return object;
  }
  binding->references.push_back(luaL_ref(vm, LUA_REGISTRYINDEX));
  return object;
}

void LuaScriptManager::ReleaseObject(ScriptObject* object) {
  BindingRecord* binding = BindingOf(object);
  if (binding == _null || binding->references.empty())
    return;
  luaL_unref(VMFor(binding->state), LUA_REGISTRYINDEX, binding->references.front());
  binding->references.pop_front();
}

ScriptObject* LuaScriptManager::LockObject(ScriptObject* object) {
  if (BindingRecord* binding = BindingOf(object))
    binding->lockCount++;
  return object;
}

void LuaScriptManager::UnlockObject(ScriptObject* object) {
  BindingRecord* binding = BindingOf(object);
  if (binding != _null && binding->lockCount > 0)
    binding->lockCount--;
}

namespace {
bool ObjectTableGone(lua_State* vm, const LuaStateData* state, ScriptObject* object) {
  lua_rawgeti(vm, LUA_REGISTRYINDEX, state->objectsRef);
  lua_pushlightuserdata(vm, object);
  lua_rawget(vm, -2);
  const bool gone = lua_isnil(vm, -1);
  lua_pop(vm, 2);
  return gone;
}
} // namespace

void LuaScriptManager::NotifyCollected(LuaStateData* state, lua_State* vm) {
  std::vector<ScriptObject*> gone;
  for (ScriptObject* object : state->bound)
    if (!BindingOf(object)->collected && ObjectTableGone(vm, state, object))
      gone.push_back(object);
  for (ScriptObject* object : gone) {
    // A destructor that ran before may have destroyed (or replaced) this one: check again.
    if (state->bound.count(object) == 0 || !ObjectTableGone(vm, state, object))
      continue;
    BindingRecord* binding = BindingOf(object);
    if (binding->lockCount > 0) {
      binding->collected = true;   // a locked object outlives its table; its owner destroys it
      continue;
    }
    UnbindObject(object);
    delete object;
  }
}

// Before a state closes: objects whose life belongs to scripts (no hold, no lock) die with
// their tables; the others are only unbound, their owners destroy them.
void LuaScriptManager::DestroyStateObjects(LuaStateData* state) {
  while (!state->bound.empty()) {
    ScriptObject* object = *state->bound.begin();
    BindingRecord* binding = BindingOf(object);
    const bool scriptOwned = binding != _null && !binding->held && binding->lockCount == 0;
    state->bound.erase(object);
    UnbindObject(object);
    if (scriptOwned)
      delete object;
  }
}

} // namespace Zolva
