// The functions class records and class tables run in the VM: property read and write, class
// assignment and lookup, and an object's text. Each carries the state's link table as upvalue 1.
#include "Script/LuaObjectModel.h"
#include "Common/StringEncoding.h"
#include "Common/StringFormatter.h"

namespace Zolva {

namespace {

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
  if (!lua_istable(vm, 1)) return 0;
  PushLink(vm, 1);
  if (!lua_istable(vm, -1)) {
    lua_pop(vm, 1);
    return 0;
  }
  linkIndex = lua_gettop(vm);
  lua_pushvalue(vm, 2);
  lua_rawget(vm, linkIndex);
  if (!lua_isnil(vm, -1)) return 1;
  lua_pop(vm, 1);
  PushLink(vm, linkIndex);
  if (lua_istable(vm, -1)) {
    lookupIndex = lua_gettop(vm);
    lua_pushvalue(vm, 2);
    lua_rawget(vm, lookupIndex);
    if (!lua_isnil(vm, -1)) return 1;
    lua_pop(vm, 1);
  } else {
    lua_pop(vm, 1);
    lookupIndex = linkIndex;
  }
  return 0;
}

} // namespace

// The class record's "__index": runs after the raw table missed; walks the links, then the
// property getters (named, then the default getter with the key).
int PropertyRead(lua_State* vm) {
  int link = 0, lookup = 0;
  if (WalkLinks(vm, link, lookup)) return 1;
  if (link == 0) return 0;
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
  if (!lua_isfunction(vm, -1)) return 0;
  lua_pushvalue(vm, 1);
  if (passKey) lua_pushvalue(vm, 2);
  lua_call(vm, passKey ? 2 : 1, 1);
  return 1;
}

// The class record's "__newindex": a setter that answers non-nil handles the write; otherwise
// the value is stored raw in the object's own storage, or in the object table itself.
int PropertyWrite(lua_State* vm) {
  lua_settop(vm, 3);
  if (!lua_istable(vm, 1)) return 0;
  PushLink(vm, 1); // 4
  if (!lua_istable(vm, 4)) return 0;
  PushLink(vm, 4); // 5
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
    if (passKey) lua_pushvalue(vm, 2);
    lua_pushvalue(vm, 3);
    lua_call(vm, passKey ? 3 : 2, 1);
    if (!lua_isnil(vm, -1)) return 0;
  }
  if (lua_isnil(vm, 2)) return 0; // a nil key cannot be stored; the VM would raise an error for the script
  if (lua_type(vm, 2) == LUA_TNUMBER && lua_tonumber(vm, 2) != lua_tonumber(vm, 2)) return 0; // NaN key, same reason
  lua_pushvalue(vm, 2);
  lua_pushvalue(vm, 3);
  lua_rawset(vm, ownStorage ? 4 : 1);
  return 0;
}

// The class metatable's "__newindex" (ClassName.key = value): stored in the class table's
// link and in the class record, so existing objects of the class see it.
int ClassAssign(lua_State* vm) {
  lua_settop(vm, 3);
  if (!lua_istable(vm, 1) || lua_isnil(vm, 2)) return 0;
  PushLink(vm, 1); // 4
  if (!lua_istable(vm, 4)) return 0;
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
  if (WalkLinks(vm, link, lookup)) return 1;
  lua_pushvalue(vm, 2);
  lua_rawget(vm, lua_upvalueindex(2));
  return 1;
}

// The class record's "__tostring". Upvalue 2: the payload table.
int ObjectText(lua_State* vm) {
  lua_settop(vm, 1);
  lua_pushnil(vm); // 2: the key slot WalkLinks expects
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
  if (link == 0) return 0;
  lua_pushvalue(vm, 1);
  lua_rawget(vm, lua_upvalueindex(2));
  void* object = lua_touserdata(vm, -1);
  const std::string text = WideToUtf8String(StringFormatter::Format(u"table: 0x%p", object).CStr());
  lua_pushlstring(vm, text.data(), text.size());
  return 1;
}

} // namespace Zolva
