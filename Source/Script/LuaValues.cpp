// Conversions between VM values and Variables, and the text of a value.
#include "Script/LuaInternal.h"
#include "Common/StringEncoding.h"
#include "Common/StringFormatter.h"

#include <algorithm>

namespace Zolva {

namespace {

// True only when the value has the same metatable that all strings share; a string literal is
// pushed solely to reach that metatable, and the three pushed values (value's metatable, literal,
// string metatable) are popped on every path.
bool IsStringMetatable(lua_State* vm, int index) {
  if (!lua_getmetatable(vm, index)) return false;
  lua_pushliteral(vm, "");
  if (!lua_getmetatable(vm, -1)) {
    lua_pop(vm, 2);
    return false;
  }
  const bool same = lua_rawequal(vm, -1, -3) != 0;
  lua_pop(vm, 3);
  return same;
}

// Table length n >= 1 with no more than n entries in all: an array.
bool IsArrayTable(lua_State* vm, int index, size_t& length) {
  // The index must be absolute, since the traversal pushes values; a zero length sends empty
  // tables and hash-only tables to the map branch.
  length = lua_objlen(vm, index);
  if (length == 0) return false;
  size_t entries = 0;
  lua_pushnil(vm);
  // Counts every entry, not just the sequence: {1, 2, x = 3} has length 2 but three entries, so it
  // stops at the third and is treated as a map.
  while (lua_next(vm, index) != 0) {
    lua_pop(vm, 1);
    if (++entries > length) {
      // Pops the key lua_next left behind, as the loop stops before lua_next could finish the
      // traversal.
      lua_pop(vm, 1);
      return false;
    }
  }
  return true;
}

} // namespace

std::int64_t NumberToInt64(double value) {
  // NaN fails value == value; the bounds are ±2^63, so 1e19 or NaN both give INT64_MIN instead of
  // an undefined conversion.
  if (!(value == value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0)
    return INT64_MIN; // what the processor's conversion gives for values it cannot hold
  return static_cast<std::int64_t>(value);
}

const char* LuaScriptManager::ValueText(lua_State* vm, int index, size_t* length, int* pushed) {
  // Made absolute because values are pushed below: with top 5, index -2 becomes 4.
  if (index < 0) index = lua_gettop(vm) + index + 1;
  *pushed = 0;
  const int type = lua_type(vm, index);
  if (type == LUA_TSTRING || type == LUA_TNUMBER) {
    lua_pushvalue(vm, index); // a copy, so a number argument is not turned into a string
    *pushed = 1;
    return lua_tolstring(vm, -1, length);
  }
  // luaL_getmetafield pushes one value only when the field exists; the pop below removes either
  // that field or the non-string result of the call, and the table then falls back to its address
  // text.
  if (type == LUA_TTABLE && luaL_getmetafield(vm, index, "__tostring")) {
    if (lua_isfunction(vm, -1)) {
      lua_pushvalue(vm, index);
      // Not protected: an error raised inside __tostring propagates from here.
      lua_call(vm, 1, 1);
      if (lua_type(vm, -1) == LUA_TSTRING) {
        *pushed = 1;
        return lua_tolstring(vm, -1, length);
      }
    }
    lua_pop(vm, 1);
  }
  // Light userdata, userdata and threads get the empty text; tables and functions get their
  // address.
  const char* fixed = nullptr;
  WString formatted;
  switch (type) {
    case LUA_TNIL:
      fixed = "nil";
      break;
    case LUA_TBOOLEAN:
      fixed = lua_toboolean(vm, index) ? "true" : "false";
      break;
    case LUA_TTABLE:
      formatted = StringFormatter::Format(u"table: 0x%p", lua_topointer(vm, index));
      break;
    case LUA_TFUNCTION:
      formatted = StringFormatter::Format(u"function: 0x%p", lua_topointer(vm, index));
      break;
    default:
      fixed = "";
      break;
  }
  if (fixed != nullptr) {
    lua_pushstring(vm, fixed);
  } else {
    const std::string text = WideToUtf8String(formatted.CStr());
    lua_pushlstring(vm, text.data(), text.size());
  }
  *pushed = 1;
  // Every path ends with exactly one value pushed, which the caller pops through *pushed.
  return lua_tolstring(vm, -1, length);
}

void LuaScriptManager::ToVariable(lua_State* vm, int index, Variable& out) {
  std::vector<const void*> path;
  ToVariable(vm, index, out, path);
}

// A typed target keeps its type and converts the value into it; an auto, array or map target takes
// the shape of the value. path holds the tables being converted on the current branch.
void LuaScriptManager::ToVariable(lua_State* vm, int index, Variable& out, std::vector<const void*>& path) {
  if (index < 0) index = lua_gettop(vm) + index + 1;
  const int type = lua_type(vm, index);
  const _dword target = out.GetType();
  if (target != kVarAuto && !out.IsArray() && !out.IsMap()) {
    // A typed target: convert to its type.
    switch (out.GetBaseType()) {
      case kVarNone:
        return;
      case kVarBool:
        out.SetBool(lua_toboolean(vm, index) != 0);
        return;
      case kVarChar:
      case kVarInt8:
      case kVarInt16:
      case kVarInt32:
      case kVarUInt8:
      case kVarUInt16:
      case kVarUInt32:
        out.StoreInteger(static_cast<_int64>(lua_tointeger(vm, index)));
        return;
      case kVarInt64:
      case kVarUInt64:
        // 64-bit targets go through the double and NumberToInt64, so NaN or out-of-range numbers
        // store INT64_MIN.
        out.StoreInteger(NumberToInt64(lua_tonumber(vm, index)));
        return;
      case kVarFloat:
      case kVarDouble:
        out.StoreNumber(lua_tonumber(vm, index));
        return;
      case kVarBytes: {
        size_t length = 0;
        // Only real strings give bytes; any other value stores an empty byte block.
        const char* bytes = type == LUA_TSTRING ? lua_tolstring(vm, index, &length) : nullptr;
        out.SetBytes(bytes, _dword(length));
        return;
      }
      case kVarString: {
        size_t length = 0;
        int pushed = 0;
        // ValueText lets numbers, booleans and tables with __tostring fill a string target; its
        // pushed copy is popped after conversion.
        const char* text = ValueText(vm, index, &length, &pushed);
        out.SetString(Utf8ToWideString(text, int(length)).CStr());
        lua_pop(vm, pushed);
        return;
      }
      case kVarObject:
        out.SetObject(PayloadAt(vm, mCurrent, index));
        return;
      case kVarFunction:
        // A non-function leaves the target unchanged; a function is stored as a new registry
        // reference.
        if (lua_isfunction(vm, index)) {
          lua_pushvalue(vm, index);
          out.SetFunction(luaL_ref(vm, LUA_REGISTRYINDEX));
        }
        return;
      default:
        // Base types not handled above fall through to the conversion by the value's own type.
        break;
    }
  }

  switch (type) {
    case LUA_TBOOLEAN:
      out.SetBool(lua_toboolean(vm, index) != 0);
      return;
    case LUA_TLIGHTUSERDATA:
      out.SetObject(lua_touserdata(vm, index));
      return;
    case LUA_TNUMBER:
      // Every number becomes a double, whatever its value.
      out.SetDouble(lua_tonumber(vm, index));
      return;
    case LUA_TSTRING: {
      size_t length = 0;
      const char* text = lua_tolstring(vm, index, &length);
      out.AssignString(Utf8ToWideString(text, int(length)).CStr());
      return;
    }
    case LUA_TFUNCTION:
      lua_pushvalue(vm, index);
      out.SetFunction(luaL_ref(vm, LUA_REGISTRYINDEX));
      return;
    case LUA_TUSERDATA:
      // Only userdata sharing the string metatable becomes bytes; other userdata leaves out
      // unchanged.
      if (IsStringMetatable(vm, index)) out.AssignBytes(lua_touserdata(vm, index), _dword(lua_objlen(vm, index)));
      return;
    case LUA_TTABLE:
      break;
    default:
      return; // nil, thread, other userdata: unchanged
  }

  // A bound table becomes its object rather than a map of its fields.
  if (ScriptObject* object = PayloadAt(vm, mCurrent, index)) {
    out.SetObject(object);
    return;
  }
  // A table met again on its own path is a cycle; it stays empty instead of recursing forever.
  const void* identity = lua_topointer(vm, index);
  // A cycle or a stack that cannot grow by 8 slots leaves out unchanged.
  if (std::find(path.begin(), path.end(), identity) != path.end() || !lua_checkstack(vm, 8)) return;
  path.push_back(identity);
  // The name is saved before Reset so the converted table keeps it.
  const WString name = out.GetName();
  size_t length = 0;
  if (IsArrayTable(vm, index, length)) {
    out.Reset(name, kVarArray);
    out.SetArrayLength(_dword(length));
    for (size_t i = 0; i < length; i++) {
      // Raw reads of 1..length, so __index handlers are not called.
      lua_rawgeti(vm, index, int(i + 1));
      if (Variable* element = out.ChildAt(_dword(i))) ToVariable(vm, -1, *element, path);
      lua_pop(vm, 1);
    }
  } else {
    out.Reset(name, kVarMap);
    lua_pushnil(vm);
    while (lua_next(vm, index) != 0) {
      // The key's text comes from a copy, so the traversal is not disturbed.
      size_t keyLength = 0;
      int pushed = 0;
      const char* keyText = ValueText(vm, -2, &keyLength, &pushed);
      Variable* child = out.AddChild(Utf8ToWideString(keyText, int(keyLength)));
      lua_pop(vm, pushed);
      if (child != nullptr) {
        // Numeric keys keep their number as well as their text, so PushVariable writes [5] back as
        // a number, not the string "5".
        if (lua_type(vm, -2) == LUA_TNUMBER) child->SetNumericKey(lua_tonumber(vm, -2));
        ToVariable(vm, -1, *child, path);
      }
      lua_pop(vm, 1);
    }
  }
  // Popped on return, so a table shared by two siblings is converted twice rather than taken as a
  // cycle.
  path.pop_back();
}

void LuaScriptManager::PushVariable(lua_State* vm, const Variable& value, bool lookInSelf) {
  // With no room for four more slots nothing is pushed at all.
  if (!lua_checkstack(vm, 4)) {
    return;
  }
  // Arrays are checked before the base type and fill indices from 1.
  if (value.IsArray()) {
    const _dword count = value.GetChildCount();
    lua_createtable(vm, int(count), 0);
    for (_dword i = 0; i < count; i++) {
      PushVariable(vm, value.GetChild(i));
      lua_rawseti(vm, -2, int(i + 1));
    }
    return;
  }
  switch (value.GetBaseType()) {
    case kVarMap: {
      const _dword count = value.GetChildCount();
      lua_createtable(vm, 0, int(count));
      for (_dword i = 0; i < count; i++) {
        const Variable& child = value.GetChild(i);
        if (child.HasNumericKey()) {
          if (child.GetNumericKey() != child.GetNumericKey()) continue; // NaN cannot be a key
          lua_pushnumber(vm, child.GetNumericKey());
        } else {
          const std::string key = WideToUtf8String(child.GetName().CStr());
          lua_pushlstring(vm, key.data(), key.size());
        }
        PushVariable(vm, child);
        lua_rawset(vm, -3);
      }
      return;
    }
    case kVarBool:
      lua_pushboolean(vm, value.AsBool() ? 1 : 0);
      return;
    case kVarChar:
    case kVarInt8:
    case kVarInt16:
    case kVarUInt8:
    case kVarUInt16:
      // Small integers are pushed as their exact value.
      lua_pushnumber(vm, double(value.AsInt()));
      return;
    case kVarInt32:
    case kVarInt64:
    case kVarUInt32:
    case kVarUInt64:
      // The low 32 bits as a signed integer.
      lua_pushnumber(vm, double(static_cast<std::int32_t>(static_cast<_dword>(value.AsInt64()))));
      return;
    case kVarFloat:
    case kVarDouble:
      lua_pushnumber(vm, value.AsDouble());
      return;
    case kVarBytes:
      lua_pushlstring(vm, reinterpret_cast<const char*>(value.GetBytes()), value.GetBytesLength());
      return;
    case kVarString: {
      const std::string text = WideToUtf8String(value.GetString());
      lua_pushlstring(vm, text.data(), text.size());
      return;
    }
    case kVarObject: {
      auto* object = static_cast<ScriptObject*>(value.GetObject());
      LuaStateData* state = StateOf(object);
      // An object is pushed only when its state is the current one or runs on this VM; any other
      // object, or one with no state, becomes nil.
      if (state != nullptr && (state == mCurrent || VMFor(state) == vm)) {
        PushObjectTable(vm, object);
        ReleaseHold(object);
      } else {
        lua_pushnil(vm);
      }
      return;
    }
    case kVarFunction:
      // The value in the registry is pushed; the reference itself stays held.
      lua_rawgeti(vm, LUA_REGISTRYINDEX, value.GetFunction());
      (void)lookInSelf;
      return;
    default:
      // Types with no VM form, such as none, become nil.
      lua_pushnil(vm);
      return;
  }
}

} // namespace Zolva
