// Configuration buffers in the script manager: loading a "LUC1" buffer into a read-only script
// table, the script-side library "__luaconf" that wraps it, snapshots and SaveConfig.
#include "Script/LuaInternal.h"
#include "Script/ConfigNode.h"
#include "Common/MemoryBlock.h"
#include "Common/Output.h"
#include "Common/StringEncoding.h"
#include "Platform/File.h"
#include "kConfigLibrarySource.h"

namespace Zolva {

namespace {

int ExpandHost(lua_State* vm) {
  auto* manager = static_cast<LuaScriptManager*>(lua_touserdata(vm, lua_upvalueindex(1)));
  if (!lua_islightuserdata(vm, 1) || !manager->ExpandConfigHost(vm, lua_touserdata(vm, 1))) lua_pushnil(vm);
  return 1;
}

} // namespace

// The script-side library "__luaconf" (ConfigLibrary.lua, built into the program) is installed
// into a state the first time it loads a configuration buffer (unless the state already has its
// own "__luaconf"). The chunk gets the native expander as its argument.
// Hosts live in getmetatable(_G)[1], where the loader publishes them; reading a missing
// global looks there. box() turns a host into a read-only view: reads work as on any table;
// writes raise an error; __luaconf.pairs / ipairs / len iterate and measure it, since the
// VM's own pairs and # do not look through a view.
bool LuaScriptManager::InstallConfigLibrary(lua_State* vm) {
  lua_getfield(vm, LUA_GLOBALSINDEX, "__luaconf");
  const bool present = !lua_isnil(vm, -1);
  lua_pop(vm, 1);
  if (present) return true;
  if (Compile(vm, kConfigLibrarySource, kConfigLibrarySourceSize, "=__luaconf") != 0) return false;
  lua_pushlightuserdata(vm, this);
  lua_pushcclosure(vm, ExpandHost, 1);
  if (ProtectedCall(vm, 1) != 0) return false;
  lua_pop(vm, 1);
  return true;
}

// Only roots this manager holds can be expanded: a script cannot make one up.
bool LuaScriptManager::ExpandConfigHost(lua_State* vm, void* host) {
  for (auto& root : mConfigRoots) {
    if (root.get() == host) {
      PushConfigTable(vm, *root);
      return true;
    }
  }
  return false;
}

Variable LuaScriptManager::RunConfigBuffer(const MemoryBlock& block) {
  std::string name;
  std::unique_ptr<ConfigRoot> root = ReadConfigBuffer(block.Data(), block.Size(), name);
  if (!root) return Variable();
  // The name goes into script text below: only a plain (dotted) identifier may.
  if (!IsConfigName(name)) {
    OutputTrace(u"[LS] Load config nodes failed");
    return Variable();
  }
  lua_State* vm = ActiveVM();
  InstallConfigLibrary(vm);
  const std::string host = name + "_host";
  if (lua_getmetatable(vm, LUA_GLOBALSINDEX)) {
    lua_rawgeti(vm, -1, 1);
    if (lua_istable(vm, -1)) {
      lua_pushlightuserdata(vm, root.get());
      lua_setfield(vm, -2, host.c_str());
    }
    lua_pop(vm, 2);
  }
  mConfigRoots.push_back(std::move(root));
  const std::string text = "_G." + name + " = __luaconf.box(_G." + name + "_host)\n";
  if (Compile(vm, text.data(), text.size(), "") == 0 && ProtectedCall(vm, 0) == 0) lua_pop(vm, 1);
  return Variable();
}

ConfigRoot* LuaScriptManager::SnapshotConfigAt(int stackIndex) {
  std::unique_ptr<ConfigRoot> root = SnapshotTable(ActiveVM(), stackIndex);
  if (!root) return nullptr;
  mConfigRoots.push_back(std::move(root));
  return mConfigRoots.back().get();
}

ConfigRoot* LuaScriptManager::SnapshotConfig(const char* name) {
  if (name == nullptr) return nullptr;
  lua_State* vm = ActiveVM();
  lua_pushvalue(vm, LUA_GLOBALSINDEX);
  std::string path(name);
  size_t start = 0;
  while (lua_istable(vm, -1) && start <= path.size()) {
    size_t dot = path.find('.', start);
    if (dot == std::string::npos) dot = path.size();
    lua_getfield(vm, -1, path.substr(start, dot - start).c_str());
    lua_remove(vm, -2);
    start = dot + 1;
  }
  ConfigRoot* root = start > path.size() ? SnapshotConfigAt(-1) : nullptr;
  lua_pop(vm, 1);
  return root;
}

void LuaScriptManager::SaveConfig(ConfigRoot* root, const char16_t* name, const char16_t* path) {
  if (root == nullptr) {
    OutputTrace(u"[LS] Convert config needs a conf object");
    return;
  }
  File file;
  if (path == nullptr || !file.Create(path)) {
    OutputTrace(u"[LS] Can't create file for saving config");
    return;
  }
  WString plain(name ? name : u"");
  plain.Replace(u"_G.", u"");
  std::vector<_byte> bytes;
  EncodeConfig(*root, WideToUtf8String(plain.CStr()), bytes);
  file.Write(bytes.data(), _dword(bytes.size()));
  file.Close();
}

} // namespace Zolva
