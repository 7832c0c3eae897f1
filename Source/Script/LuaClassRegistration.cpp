// Class registration: class tables and records, methods, properties and class values, and the
// functions and global objects made from them.
#include "Script/LuaObjectModel.h"
#include "Common/Assert.h"
#include "Common/StringEncoding.h"
#include "Common/StringFormatter.h"

namespace Zolva {

namespace {

// Sets table[key] to the value on top, with key pushed as a light userdata, and pops the value.
// Pushing the key shifts a negative index: a table at -2 ends up at -3 after the push and
// lua_insert, which is what table - 1 gives.
inline void RawSetLight(lua_State* vm, int table, const void* key) { // value on top
  lua_pushlightuserdata(vm, const_cast<void*>(key));
  lua_insert(vm, -2);
  lua_rawset(vm, table < 0 ? table - 1 : table);
}

} // namespace

// luaL_newmetatable returns the existing registry table when className was registered before, so a
// second definition adds to the same class record. The record, not the class table, is left on the
// stack until EndClass.
void LuaScriptManager::BeginClass(const char* className, ScriptThunk constructor) {
  // A class that is still open is closed first, so the record it left on the stack is popped.
  if (!ZOLVA_ASSERT(mClassName == _null)) EndClass();
  if (className == nullptr || className[0] == 0) return;
  lua_State* vm = mLuaState;
  mClassNameText = className;
  mClassName = mClassNameText.c_str();

  lua_newtable(vm); // the class table
  const int classTable = lua_gettop(vm);
  if (constructor != nullptr) {
    PushTrampoline(vm, nullptr, constructor);
    lua_setfield(vm, classTable, "new");
  }
  lua_pushstring(vm, className);
  lua_pushvalue(vm, classTable);
  lua_rawset(vm, LUA_GLOBALSINDEX);

  luaL_newmetatable(vm, className); // the class record
  const int record = lua_gettop(vm);
  lua_getfield(vm, record, "__index");
  // Only an __index that PushIndexFunction made is in indexFunctions. Anything else, including the
  // nil of a new record, gets a fresh one.
  const bool hasIndex = mCurrent->indexFunctions.count(lua_topointer(vm, -1)) != 0;
  lua_pop(vm, 1);
  if (!hasIndex) { // a class defined again keeps its lookup
    // A record that some object with private storage has already linked to gets the general walk
    // straight away.
    PushIndexFunction(vm, mCurrent, record, mCurrent->sharedRecords.count(lua_topointer(vm, record)) != 0);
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
  lua_newtable(vm); // D: the class table's link, D[1] = class record
  lua_pushlightuserdata(vm, reinterpret_cast<void*>(1));
  lua_pushvalue(vm, record);
  lua_rawset(vm, -3);
  lua_rawset(vm, -3);
  lua_pop(vm, 1);

  // __metatable makes getmetatable on an object of the class return the class table, and makes
  // setmetatable on it raise an error.
  lua_pushvalue(vm, classTable);
  lua_setfield(vm, record, "__metatable");
  // Removing the class table shifts the record down onto the top; the class table stays reachable
  // as a global.
  lua_remove(vm, classTable); // the class record stays on top until EndClass

  if (constructor != nullptr)
    RememberNative(reinterpret_cast<void*>(constructor),
                   StringFormatter::Format(u"%ls.new", Utf8ToWideString(className).CStr()));
}

void LuaScriptManager::EndClass() {
  if (!ZOLVA_ASSERT(mClassName != _null)) return;
  lua_pop(mLuaState, 1);
  mClassName = nullptr;
  mClassNameText.clear();
}

// On true the target table is left on top for the caller to pop; on false nothing is left. Inside
// a class, lua_pushvalue(-1) duplicates the class record, so the stack top must still be the
// record BeginClass left.
bool LuaScriptManager::PushRegistrationTarget(const char* name, bool onClassTable) {
  lua_State* vm = mLuaState;
  if (mClassName == nullptr)
    lua_pushvalue(vm, LUA_GLOBALSINDEX);
  else if (onClassTable)
    lua_getfield(vm, LUA_GLOBALSINDEX, mClassName);
  else
    lua_pushvalue(vm, -1);
  // clang-format off
  if (!ZOLVA_ASSERT(lua_type( mLuaState, -1 ) == LUA_TTABLE) || name == nullptr) {
    lua_pop(vm, 1);
    return false;
  }
  // clang-format on
  return true;
}

void LuaScriptManager::RegisterClosure(const char* name, ScriptMember member, ScriptThunk thunk, bool onClassTable,
                                       const WString& profileName) {
  if (!PushRegistrationTarget(name, onClassTable)) return;
  lua_State* vm = mLuaState;
  lua_pushstring(vm, name);
  if (thunk != nullptr)
    PushTrampoline(vm, member, thunk);
  else
    lua_pushnil(vm);
  lua_rawset(vm, -3);
  lua_pop(vm, 1);
  RememberNative(member, profileName);
}

void LuaScriptManager::RegisterMethod(const char* name, ScriptMember member, ScriptThunk thunk, bool onClassTable) {
  const WString member16 = Utf8ToWideString(name);
  // The profile name is "Class.method" inside a class and the bare name outside one.
  const WString profileName =
      mClassName ? StringFormatter::Format(u"%ls.%ls", Utf8ToWideString(mClassName).CStr(), member16.CStr()) : member16;
  RegisterClosure(name, member, thunk, onClassTable, profileName);
}

void LuaScriptManager::RegisterProperty(const char* name, ScriptMember getter, ScriptThunk getterThunk,
                                        ScriptMember setter, ScriptThunk setterThunk) {
  if (!ZOLVA_ASSERT(mClassName != _null)) return;
  lua_State* vm = mLuaState;
  // clang-format off
  if (!ZOLVA_ASSERT(lua_type( mLuaState, -1 ) == LUA_TTABLE)) return;
  // clang-format on
  const void* key;
  const void* nameObject = nullptr; // the interned name itself, as GetterIndex knows it
  if (name != nullptr && name[0] != 0) {
    lua_pushstring(vm, name);
    key = lua_tostring(vm, -1);
    nameObject = lua_topointer(vm, -1);
    // luaL_ref pops the string and the reference is never released, so the pointer kept in key
    // stays valid for the life of the state.
    luaL_ref(vm, LUA_REGISTRYINDEX); // keeps the interned name (and so the key) alive
  } else {
    key = lua_topointer(vm, -1);
  }
  const WString className = Utf8ToWideString(mClassName);
  const WString property = Utf8ToWideString(name);
  if (getterThunk != nullptr) {
    const TrampolineTarget* target = PushTrampoline(vm, getter, getterThunk);
    if (name != nullptr && name[0] != 0) {
      // The new getter is at -1 and the record at -2, the layout MirrorGetter expects. Only named
      // getters get a mirror entry and a GetterIndex entry.
      MirrorGetter(vm, mCurrent, name);
      GetterIndexOf(mCurrent, lua_topointer(vm, -2)).Insert(nameObject, target);
    }
    // Pops the getter into the record, which leaves the record on top again for the setter step.
    RawSetLight(vm, -2, key);
    RememberNative(getter, StringFormatter::Format(u"%ls.%ls(%ls)", className.CStr(), property.CStr(), u"get"));
  }
  if (setterThunk != nullptr) {
    PushTrampoline(vm, setter, setterThunk);
    RawSetLight(vm, -2, SetterKey(key));
    RememberNative(setter, StringFormatter::Format(u"%ls.%ls(%ls)", className.CStr(), property.CStr(), u"set"));
  }
}

void LuaScriptManager::RegisterReadOnlyProperty(const char* name, ScriptMember getter, ScriptThunk getterThunk) {
  RegisterProperty(name, getter, getterThunk, nullptr, nullptr);
}

// lua_rawset bypasses the record's __newindex, so the value lands in the target table itself.
void LuaScriptManager::SetClassValue(const char* name, const Variable& value, bool onClassTable) {
  if (!PushRegistrationTarget(name, onClassTable)) return;
  lua_State* vm = mLuaState;
  lua_pushstring(vm, name);
  PushVariable(vm, value);
  lua_rawset(vm, -3);
  lua_pop(vm, 1);
}

int LuaScriptManager::CreateFunction(ScriptMember member, ScriptThunk thunk) {
  // luaL_ref gives a positive reference for a function, so 0 marks the null-thunk case
  // unambiguously.
  if (thunk == nullptr) return 0;
  lua_State* vm = ActiveVM();
  PushTrampoline(vm, member, thunk);
  RememberNative(member, u"__call");
  return luaL_ref(vm, LUA_REGISTRYINDEX);
}

bool LuaScriptManager::CreateGlobalObject(const char* globalName, const char* className) {
  if (globalName == nullptr || className == nullptr) return false;
  lua_State* vm = ActiveVM();
  lua_getfield(vm, LUA_GLOBALSINDEX, className);
  if (!lua_istable(vm, -1)) {
    lua_pop(vm, 1);
    return false;
  }
  lua_getfield(vm, -1, "new");
  lua_remove(vm, -2);
  // clang-format off
  if (!ZOLVA_ASSERT(lua_type( mLuaState, -1 ) == LUA_TFUNCTION)) {
    lua_pop(vm, 1);
    return false;
  }
  // clang-format on
  // Run protected: a constructor's error is reported like any script error.
  if (ProtectedCall(vm, 0) != 0) return false;
  // The constructor's result is on top. Inserting the name beneath it gives the key-then-value
  // order that lua_rawset needs, and rawset skips any __newindex on the globals.
  lua_pushstring(vm, globalName);
  lua_insert(vm, -2);
  lua_rawset(vm, LUA_GLOBALSINDEX);
  return true;
}

} // namespace Zolva
