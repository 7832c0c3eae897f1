// Object lifetime: binding a native object to its table, the holds, references and locks that
// keep it, and its destruction when the collector takes the table (told by a sentinel).
#include "Script/LuaObjectModel.h"
#include "Common/Assert.h"

namespace Zolva {

namespace {

// The sentinel: an empty userdata nothing refers to, so the next collection cycle finalises it.
void ArmCollectionSentinel(lua_State* vm, LuaStateData* state) {
  // A one-byte userdata is pushed, given the sentinel metatable (whose "__gc" is
  // SentinelCollected) and popped at once. No reference to it remains, so the next collection
  // cycle finalises it.
  lua_newuserdata(vm, 1);
  lua_rawgeti(vm, LUA_REGISTRYINDEX, state->sentinelMetaRef);
  lua_setmetatable(vm, -2);
  lua_pop(vm, 1);
}

// Runs as the sentinel's "__gc". Upvalue 1 is the LuaStateData as light userdata. While the state
// is closing it returns without arming a new sentinel, so the chain of one sentinel per cycle ends
// there. Otherwise the manager checks which bound tables went in this cycle, and a new sentinel
// waits for the next cycle.
int SentinelCollected(lua_State* vm) {
  auto* state = static_cast<LuaStateData*>(lua_touserdata(vm, lua_upvalueindex(1)));
  if (state == nullptr || state->closing) return 0;
  state->manager->NotifyCollected(state, vm);
  ArmCollectionSentinel(vm, state);
  return 0;
}

} // namespace

// The metatable is kept in the registry under sentinelMetaRef. Every sentinel shares it, and
// CloseState can later strip its "__gc" for an adopted state.
void InstallCollectionSentinel(LuaStateData* state) {
  lua_State* vm = state->vm;
  // A fresh sentinel is armed in every cycle's finaliser.
  lua_newtable(vm);
  lua_pushlightuserdata(vm, state);
  lua_pushcclosure(vm, SentinelCollected, 1);
  lua_setfield(vm, -2, "__gc");
  state->sentinelMetaRef = luaL_ref(vm, LUA_REGISTRYINDEX);
  ArmCollectionSentinel(vm, state);
}

LuaStateData* LuaScriptManager::StateOf(ScriptObject* object) const {
  BindingRecord* binding = BindingOf(object);
  return binding ? binding->state : nullptr;
}

// Leaves exactly one value on the stack even when it returns false: nil for an unbound object, or
// whatever objects[object] holds. Callers must pop it on both paths. The objects table has weak
// values, so the entry disappears once the table is collected.
bool LuaScriptManager::PushObjectTable(lua_State* vm, ScriptObject* object) {
  LuaStateData* state = StateOf(object);
  if (state == nullptr) {
    lua_pushnil(vm);
    return false;
  }
  lua_rawgeti(vm, LUA_REGISTRYINDEX, state->objectsRef);
  lua_pushlightuserdata(vm, object);
  lua_rawget(vm, -2);
  lua_remove(vm, -2);
  return lua_istable(vm, -1);
}

// Returns the object untouched if it is null, already bound, or there is no current state.
// Otherwise it is bound to the current state. Stack during the build: table, class record
// (table+1), link table (table+2).
ScriptObject* LuaScriptManager::BindObject(const char* className, ScriptObject* object, bool ownStorage) {
  if (object == nullptr || object->bindingHandle != nullptr || mCurrent == nullptr) return object;
  LuaStateData* state = mCurrent;
  lua_State* vm = VMFor(state);
  auto* binding = new BindingRecord;
  binding->ownStorage = ownStorage ? 1 : 0;
  binding->state = state;
  object->bindingHandle = binding;

  lua_newtable(vm);
  const int table = lua_gettop(vm);
  // luaL_newmetatable pushes the registry entry for className, creating it only on first use. All
  // objects of one class therefore share one class record. A null className uses the empty name.
  luaL_newmetatable(vm, className ? className : "");
  const int record = table + 1;
  lua_rawgeti(vm, LUA_REGISTRYINDEX, state->linkRef);
  const int links = table + 2;
  lua_pushvalue(vm, table);
  // With private storage the links become table -> S and S -> record, and the class is switched to
  // the general "__index" walk first. Without private storage the link is simply table -> record.
  if (ownStorage) {
    UseGeneralIndex(vm, state, record);
    lua_newtable(vm); // private storage S: t -> S -> class record
    lua_pushvalue(vm, -1);
    lua_pushvalue(vm, record);
    lua_rawset(vm, links);
  } else {
    lua_pushvalue(vm, record);
  }
  // Stores links[table] with the value on top: S or the record. The rawset pops both key and
  // value.
  lua_rawset(vm, links);
  lua_pop(vm, 1);
  // Pops the class record and makes it the metatable of the new table.
  lua_setmetatable(vm, table);

  // objects[object] = table: a weak-valued lookup that does not keep the table alive.
  lua_rawgeti(vm, LUA_REGISTRYINDEX, state->objectsRef);
  lua_pushlightuserdata(vm, object);
  lua_pushvalue(vm, table);
  lua_rawset(vm, -3);
  lua_pop(vm, 1);
  // held[object] = table: a strong reference that keeps the table alive until ReleaseHold removes
  // it.
  lua_rawgeti(vm, LUA_REGISTRYINDEX, state->heldRef);
  lua_pushlightuserdata(vm, object);
  lua_pushvalue(vm, table);
  lua_rawset(vm, -3);
  lua_pop(vm, 1);
  // payload[table] = object: the reverse map read by PayloadAt. Its keys are weak, so the entry
  // does not keep the table alive.
  lua_rawgeti(vm, LUA_REGISTRYINDEX, state->payloadRef);
  lua_pushvalue(vm, table);
  lua_pushlightuserdata(vm, object);
  lua_rawset(vm, -3);
  binding->table = lua_topointer(vm, table);
  state->tables.Insert(binding->table, object);
  // Pops the payload table and the object table, leaving the stack as it was on entry.
  lua_pop(vm, 2);
  state->bound.insert(object);
  mBindEpoch++;
  return object;
}

// If the state is already closed (vm null), only the binding record is freed. Otherwise the
// payload, objects and held entries are cleared, along with every registry reference taken by
// RetainObject.
void LuaScriptManager::UnbindObject(ScriptObject* object) {
  BindingRecord* binding = BindingOf(object);
  if (binding == nullptr) return;
  LuaStateData* state = binding->state;
  if (state != nullptr && state->vm != nullptr) {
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
    // Pops the value PushObjectTable left, whether or not it was a table.
    lua_pop(vm, 1);
    for (int ref : {state->objectsRef, state->heldRef}) {
      lua_rawgeti(vm, LUA_REGISTRYINDEX, ref);
      lua_pushlightuserdata(vm, object);
      lua_pushnil(vm);
      lua_rawset(vm, -3);
      lua_pop(vm, 1);
    }
    for (int reference : binding->references) luaL_unref(vm, LUA_REGISTRYINDEX, reference);
    state->tables.Erase(binding->table, object);
    state->bound.erase(object);
  }
  delete binding;
  object->bindingHandle = nullptr;
}

// Has effect only while the binding's held flag is set. Afterwards the table lives only as long as
// scripts, a parent table or registry references reach it.
void LuaScriptManager::ReleaseHold(ScriptObject* object) {
  BindingRecord* binding = BindingOf(object);
  if (binding == nullptr || !binding->held || binding->state == nullptr) return;
  lua_State* vm = VMFor(binding->state);
  lua_rawgeti(vm, LUA_REGISTRYINDEX, binding->state->heldRef);
  lua_pushlightuserdata(vm, object);
  lua_pushnil(vm);
  lua_rawset(vm, -3);
  lua_pop(vm, 1);
  binding->held = 0;
}

// Stores the child's table in the parent's table under the child's light userdata, so the child's
// table lives as long as the parent's. The child's hold is then dropped. Returns null, changing
// nothing, when either side is unbound.
ScriptObject* LuaScriptManager::AttachObject(ScriptObject* parent, ScriptObject* child) {
  if (parent == nullptr || child == nullptr || BindingOf(child) == nullptr || BindingOf(parent) == nullptr)
    return nullptr;
  lua_State* vm = VMFor(StateOf(child));
  if (!ZOLVA_ASSERT(PushObjectTable(vm, parent))) {
    // Pops the non-table value PushObjectTable left.
    lua_pop(vm, 1);
    return nullptr;
  }
  lua_pushlightuserdata(vm, child);
  PushObjectTable(vm, child);
  lua_rawset(vm, -3);
  lua_pop(vm, 1);
  ReleaseHold(child);
  return child;
}

// Removes the parent's strong entry and drops any hold. If no script or registry reference
// remains, the next collection destroys the child through NotifyCollected.
void LuaScriptManager::DetachObject(ScriptObject* parent, ScriptObject* child) {
  if (parent == nullptr || child == nullptr || BindingOf(child) == nullptr || BindingOf(parent) == nullptr) return;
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
  if (binding == nullptr) return object;
  lua_State* vm = VMFor(binding->state);
  if (!ZOLVA_ASSERT(PushObjectTable(vm, object))) {
    lua_pop(vm, 1);
    return object;
  }
  // luaL_ref pops the table and pins it in the registry. Each call adds one reference, which
  // ReleaseObject undoes.
  binding->references.push_back(luaL_ref(vm, LUA_REGISTRYINDEX));
  return object;
}

void LuaScriptManager::ReleaseObject(ScriptObject* object) {
  BindingRecord* binding = BindingOf(object);
  if (binding == nullptr || binding->references.empty()) return;
  // All references point at the same table, so freeing the oldest one is enough. Does nothing when
  // no references are left.
  luaL_unref(VMFor(binding->state), LUA_REGISTRYINDEX, binding->references.front());
  binding->references.pop_front();
}

// Only counts locks; the VM is not touched. A locked object whose table is collected is marked
// collected instead of deleted.
ScriptObject* LuaScriptManager::LockObject(ScriptObject* object) {
  if (BindingRecord* binding = BindingOf(object)) binding->lockCount++;
  return object;
}

void LuaScriptManager::UnlockObject(ScriptObject* object) {
  BindingRecord* binding = BindingOf(object);
  // The count never goes below zero. Reaching zero does not destroy an object already marked
  // collected.
  if (binding != nullptr && binding->lockCount > 0) binding->lockCount--;
}

namespace {
// True when objects[object] is nil: the weak value was collected, or the object was unbound. The
// stack is balanced on return.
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
  // Candidates are gathered first because UnbindObject erases from state->bound, which would break
  // a loop over that set.
  std::vector<ScriptObject*> gone;
  for (ScriptObject* object : state->bound)
    if (!BindingOf(object)->collected && ObjectTableGone(vm, state, object)) gone.push_back(object);
  for (ScriptObject* object : gone) {
    // A destructor that ran before may have destroyed (or replaced) this one: check again.
    if (state->bound.count(object) == 0 || !ObjectTableGone(vm, state, object)) continue;
    BindingRecord* binding = BindingOf(object);
    if (binding->lockCount > 0) {
      binding->collected = true; // a locked object outlives its table; its owner destroys it
      continue;
    }
    UnbindObject(object);
    delete object;
  }
}

// Before a state closes: objects whose life belongs to scripts (no hold, no lock) die with
// their tables; the others are only unbound, their owners destroy them.
void LuaScriptManager::DestroyStateObjects(LuaStateData* state) {
  // The first element is taken anew on each pass because UnbindObject and destructors may change
  // the set. scriptOwned is read before UnbindObject frees the binding.
  while (!state->bound.empty()) {
    ScriptObject* object = *state->bound.begin();
    BindingRecord* binding = BindingOf(object);
    const bool scriptOwned = binding != nullptr && !binding->held && binding->lockCount == 0;
    state->bound.erase(object);
    UnbindObject(object);
    if (scriptOwned) delete object;
  }
}

} // namespace Zolva
