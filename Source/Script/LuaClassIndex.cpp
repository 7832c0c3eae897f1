// A class record's "__index": made by the script-side makers of ObjectIndex.lua, a direct walk
// while no object of the class has private storage and the general walk after that.
#include "Script/LuaObjectModel.h"
#include "kObjectIndexSource.h"

namespace Zolva {

namespace {

// Pushes the mirror (in the weak table at reference) of the class record at index, made on
// first use.
void PushMirror(lua_State* vm, int reference, int record) {
  if (record < 0) record = lua_gettop(vm) + record + 1;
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

} // namespace

// Each class record's "__index" runs in the VM, so a method or class value found in the class
// record costs no native call; only a getter (or a key no lookup knows) reaches native code.
// Two shapes: while no object of the class has private storage, every object's link is the
// class record (see GetterWalk), so the walk needs no lookup keyed by the object (such lookups
// leave the interpreter's fast path). The first object with private storage switches its class
// to the general walk: PropertyRead's, in the same order (raw, link, link's link, the class
// record's handlers), with named getters found through a mirror keyed by the name and anything
// else (non-string keys, the default getter) left to PropertyRead itself.
// Link tables never carry metatables, so plain indexing on them is raw.
// The makers of both are Lua (ObjectIndex.lua, built into the library); this runs that chunk
// with the state's link and getter-mirror tables and keeps the two makers it returns.
void InstallIndexMakers(LuaStateData* state) {
  lua_State* vm = state->vm;
  state->gettersRef = NewWeakTable(vm, "k");
  if (luaL_loadbuffer(vm, kObjectIndexSource, kObjectIndexSourceSize, "=(object index)") != 0) {
    lua_pop(vm, 1);
    return; // class records then use PropertyRead directly: same answers, only slower
  }
  lua_rawgeti(vm, LUA_REGISTRYINDEX, state->linkRef);
  lua_rawgeti(vm, LUA_REGISTRYINDEX, state->gettersRef);
  lua_call(vm, 2, 2);
  state->generalIndexRef = luaL_ref(vm, LUA_REGISTRYINDEX);
  state->directIndexRef = luaL_ref(vm, LUA_REGISTRYINDEX);
}

// Pushes the "__index" for the class record at index: the direct walk, or the general one.
void PushIndexFunction(lua_State* vm, LuaStateData* state, int record, bool general) {
  if (record < 0) record = lua_gettop(vm) + record + 1;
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
    lua_pushcclosure(vm, GetterWalkFor(getters), 3);
    lua_call(vm, 2, 1);
  }
  state->indexFunctions[lua_topointer(vm, -1)] = general;
}

// An object with private storage is about to link to the class record at index: its class
// takes the general walk from now on.
void UseGeneralIndex(lua_State* vm, LuaStateData* state, int record) {
  if (record < 0) record = lua_gettop(vm) + record + 1;
  state->sharedRecords.insert(lua_topointer(vm, record));
  lua_getfield(vm, record, "__index");
  const void* current = lua_topointer(vm, -1);
  lua_pop(vm, 1);
  auto found = state->indexFunctions.find(current);
  if (found == state->indexFunctions.end() || found->second) return; // not ours, or already general
  state->indexFunctions.erase(found);
  PushIndexFunction(vm, state, record, true);
  lua_setfield(vm, record, "__index");
}

void MirrorGetter(lua_State* vm, LuaStateData* state, const char* name) {
  // Stack: ..., record, getter.
  PushMirror(vm, state->gettersRef, -2);
  lua_pushstring(vm, name);
  lua_pushvalue(vm, -3);
  lua_rawset(vm, -3);
  lua_pop(vm, 1);
}

} // namespace Zolva
