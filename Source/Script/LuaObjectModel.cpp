// The object model on a stock VM: the registry tables each state carries, and the payload that
// marks a bound object's table.
#include "Script/LuaObjectModel.h"

namespace Zolva {

int NewWeakTable(lua_State* vm, const char* mode) {
  lua_newtable(vm);
  lua_newtable(vm);
  lua_pushstring(vm, mode);
  lua_setfield(vm, -2, "__mode");
  lua_setmetatable(vm, -2);
  return luaL_ref(vm, LUA_REGISTRYINDEX);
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

  InstallCollectionSentinel(state);
  InstallIndexMakers(state);
  WatchFrees(state);
}

ScriptObject* PayloadAt(lua_State* vm, LuaStateData* state, int index) {
  if (state == nullptr || !lua_istable(vm, index)) return nullptr;
  if (index < 0) index = lua_gettop(vm) + index + 1;
  lua_rawgeti(vm, LUA_REGISTRYINDEX, state->payloadRef);
  lua_pushvalue(vm, index);
  lua_rawget(vm, -2);
  void* object = lua_touserdata(vm, -1);
  lua_pop(vm, 2);
  return static_cast<ScriptObject*>(object);
}

} // namespace Zolva
