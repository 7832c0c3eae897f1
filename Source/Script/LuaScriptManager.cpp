// The script manager: states, loading and running text, the error path, script values and
// calls back into script functions.
#include "Script/LuaInternal.h"
#include "Script/ConfigNode.h"
#include "Common/Assert.h"
#include "Common/MemoryBlock.h"
#include "Common/Output.h"
#include "Common/StringEncoding.h"
#include "Common/StringFormatter.h"
#include "Platform/FileSystem.h"

#include <cstring>

namespace Zolva {

namespace {

// While null, ReadScriptFile falls back to ReadFileToBlock.
ScriptFileReader gScriptFileReader = nullptr;

// Numbers count as text because lua_tolstring converts them.
bool IsTextValue(lua_State* vm, int index) {
  const int type = lua_type(vm, index);
  return type == LUA_TSTRING || type == LUA_TNUMBER;
}

// The message handler of every protected run: adds the stack traceback to text messages.
int ErrorHandler(lua_State* vm) {
  // A non-text error value is passed through unchanged. So is the message when debug.traceback is
  // not available.
  if (!IsTextValue(vm, 1)) return 1;
  lua_getfield(vm, LUA_GLOBALSINDEX, "debug");
  if (!lua_istable(vm, -1)) {
    lua_pop(vm, 1);
    return 1;
  }
  lua_getfield(vm, -1, "traceback");
  if (!lua_isfunction(vm, -1)) {
    lua_pop(vm, 2);
    return 1;
  }
  lua_pushvalue(vm, 1);
  // Level 2 starts the trace above this handler, at the function that raised the error.
  lua_pushinteger(vm, 2);
  lua_call(vm, 2, 1);
  return 1;
}

// Calls the library opener through the VM, with the library name as its argument.
void OpenLibrary(lua_State* vm, lua_CFunction open, const char* name) {
  lua_pushcfunction(vm, open);
  lua_pushstring(vm, name);
  lua_call(vm, 1, 0);
}

} // namespace

void SetScriptFileReader(ScriptFileReader reader) { gScriptFileReader = reader; }

LuaScriptManager::LuaScriptManager() {
  // Creates an owned state, index 0 on a fresh manager, and makes it current.
  SwitchState(CreateState(nullptr));
  SetScriptManager(this);
}

LuaScriptManager::~LuaScriptManager() {
  mFrames.clear();
  ReleaseTempTexts(0);
  for (char16_t* buffer : mFreeTextBuffers) Free(buffer);
  mFreeTextBuffers.clear();
  Free(mResultScratch);
  mResultScratch = nullptr;
  // Profiles are dumped while the records still exist, and the allocator is restored before any VM
  // closes.
  if (mProfiling) DumpProfile();
  if (mAllocThreshold > 0) TrackAllocations(0);
  if (mProfiling) EnableProfiling(false);
  for (auto& state : mStates) CloseState(state.get());
  mConfigRoots.clear();
  if (GetScriptManager() == this) SetScriptManager(nullptr);
}

void LuaScriptManager::CloseState(LuaStateData* state) {
  if (state->vm == nullptr) return;
  // Bound objects are destroyed while the VM is still open. closing is set before lua_close so the
  // sentinel finalised during the close does not call NotifyCollected.
  DestroyStateObjects(state);
  state->closing = true;
  if (!state->owned) UnwatchFrees(state); // the state lives on without us
  if (state->owned) {
    lua_close(state->vm);
    ReleaseTrampolineSlots(state); // an adopted state keeps its closures, and their slots
  } else {
    // An adopted state lives on: its collection sentinel must not call back into us.
    lua_rawgeti(state->vm, LUA_REGISTRYINDEX, state->sentinelMetaRef);
    lua_pushnil(state->vm);
    lua_setfield(state->vm, -2, "__gc");
    lua_pop(state->vm, 1);
  }
  state->vm = nullptr;
}

void LuaScriptManager::SetErrorListener(ScriptErrorListener listener) { mErrorListener = listener; }

// With adopt null, a new owned state gets exactly the libraries below. Otherwise the given VM only
// gets the object model and is never closed here. Returns the state's index, or -1 if no VM could
// be made.
int LuaScriptManager::CreateState(lua_State* adopt) {
  auto state = std::make_unique<LuaStateData>();
  state->manager = this;
  lua_State* vm = adopt;
  if (vm == nullptr) {
    vm = luaL_newstate();
    if (vm == nullptr) return -1;
    // Exactly these libraries: no io, os, package or ffi.
    OpenLibrary(vm, luaopen_base, "");
    OpenLibrary(vm, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(vm, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(vm, luaopen_math, LUA_MATHLIBNAME);
    OpenLibrary(vm, luaopen_bit, LUA_BITLIBNAME);
    OpenLibrary(vm, luaopen_debug, LUA_DBLIBNAME);
    OpenLibrary(vm, luaopen_jit, LUA_JITLIBNAME);
    // The compiler stays off for the life of the state.
    lua_getfield(vm, LUA_GLOBALSINDEX, "jit");
    if (lua_istable(vm, -1)) {
      lua_getfield(vm, -1, "off");
      if (!lua_isfunction(vm, -1) || lua_pcall(vm, 0, 0, 0) != 0) lua_pop(vm, 1);
    }
    lua_pop(vm, 1);
    state->owned = true;
  }
  state->vm = vm;
  InstallObjectModel(state.get());
  mStates.push_back(std::move(state));
  return int(mStates.size()) - 1;
}

bool LuaScriptManager::SwitchState(int index) {
  // A closed state keeps its slot with vm null and cannot be switched to.
  if (index < 0 || index >= int(mStates.size()) || mStates[size_t(index)]->vm == nullptr) {
    OutputTrace(u"[LS] Failed to switch script state to invalid index %d", index);
    return false;
  }
  mCurrent = mStates[size_t(index)].get();
  mLuaState = mCurrent->vm;
  return true;
}

lua_State* LuaScriptManager::GetVM() { return mLuaState; }

void LuaScriptManager::NotifyError(const char16_t* text) {
  if (mErrorListener != nullptr) mErrorListener(text ? text : u"");
}

void LuaScriptManager::CollectGarbage() {
  // A full collection also finalises the sentinel, so objects whose tables went are destroyed
  // before this returns.
  if (mLuaState != nullptr) lua_gc(ActiveVM(), LUA_GCCOLLECT, 0);
}

// ---------------------------------------------------------------------------------------
// The error path

void LuaScriptManager::CheckError(lua_State* vm, int status) {
  if (status == 0) {
    mLastError = WString();
    return;
  }
  // Non-text error values leave mLastError empty and reach no listener, but the failure is still
  // output.
  if (IsTextValue(vm, -1)) {
    size_t length = 0;
    const char* text = lua_tolstring(vm, -1, &length);
    mLastError = Utf8ToWideString(text, int(length));
    NotifyError(mLastError.CStr());
  } else {
    mLastError = WString();
  }
  lua_pop(vm, 1);
  OutputFailure(u"%ls", mLastError.CStr());
}

int LuaScriptManager::ProtectedCall(lua_State* vm, int argCount) {
  const size_t marker = PushProfileMarker();
  const size_t frames = mFrames.size();
  // Example: top 5 with 2 arguments gives base 3, the function's slot. The handler goes in at 3
  // and the function and arguments move up one. The single result then lands at 4 and, after the
  // handler is removed, at 3.
  const int base = lua_gettop(vm) - argCount;
  lua_pushcfunction(vm, ErrorHandler);
  lua_insert(vm, base);
  const int status = lua_pcall(vm, argCount, 1, base);
  lua_remove(vm, base);
  // Frames and profile entries opened during the call are closed on success and on error alike.
  TrimFrames(frames);
  PopProfileMarker(marker);
  if (status != 0) lua_gc(vm, LUA_GCCOLLECT, 0);
  CheckError(vm, status);
  return status;
}

int LuaScriptManager::Compile(lua_State* vm, const char* code, size_t length, const char* chunkName) {
  // On success the compiled chunk is left on top; on failure CheckError pops the message.
  const int status = luaL_loadbuffer(vm, code, length, chunkName);
  if (status != 0) CheckError(vm, status);
  return status;
}

// kScriptDiscardResult pops the result and kScriptReturnResult converts and pops it. Any other
// mode leaves the value on the stack.
Variable LuaScriptManager::FinishRun(lua_State* vm, int resultMode, bool pendingForDiscard) {
  (void)pendingForDiscard;
  if (resultMode == kScriptDiscardResult) {
    // Discarded: nothing is left for a later ReturnNothing (a pending flag without a value
    // would hand the caller whatever happened to be on the stack).
    lua_pop(vm, 1);
    return Variable();
  }
  if (resultMode == kScriptReturnResult) {
    Variable result;
    ToVariable(vm, -1, result);
    lua_pop(vm, 1);
    return result;
  }
  // Left for the ReturnNothing of the native call that started this run; a run from outside
  // any native call leaves nothing for a later, unrelated call.
  mResultPending = !mFrames.empty();
  mResultPendingDepth = mFrames.size();
  return Variable();
}

// ---------------------------------------------------------------------------------------
// Loading and running

int LuaScriptManager::LoadToReference(const char* code, size_t length, const char* chunkName) {
  lua_State* vm = ActiveVM();
  if (Compile(vm, code, length, chunkName) != 0) return 0;
  // clang-format off
  if (!ZOLVA_ASSERT(lua_type( mLuaState, -1 ) == LUA_TFUNCTION)) {
    lua_pop(vm, 1);
    return 0;
  }
  // clang-format on
  return luaL_ref(vm, LUA_REGISTRYINDEX);
}

int LuaScriptManager::LoadString(const char16_t* code) {
  const std::string text = WideToUtf8String(code);
  // The code text itself serves as the chunk name.
  return LoadToReference(text.data(), text.size(), text.c_str());
}

int LuaScriptManager::LoadBuffer(const MemoryBlock& block) {
  const std::string text(reinterpret_cast<const char*>(block.Data()), block.Size());
  return LoadToReference(text.data(), text.size(), text.c_str());
}

bool LuaScriptManager::ReadScriptFile(const char16_t* path, MemoryBlock& block) {
  if (path == nullptr || path[0] == 0) return false;
  const bool read = gScriptFileReader ? gScriptFileReader(path, block) : ReadFileToBlock(block, path);
  return read && block.Size() > 0;
}

int LuaScriptManager::LoadFile(const char16_t* path) {
  MemoryBlock block;
  if (!ReadScriptFile(path, block)) return 0;
  return LoadBuffer(block);
}

Variable LuaScriptManager::RunString(const char16_t* code, const char16_t* chunkName, int resultMode) {
  lua_State* vm = ActiveVM();
  const std::string text = WideToUtf8String(code);
  const std::string name = WideToUtf8String(chunkName);
  if (Compile(vm, text.data(), text.size(), name.c_str()) != 0) return Variable();
  if (ProtectedCall(vm, 0) != 0) return Variable();
  return FinishRun(vm, resultMode, true);
}

Variable LuaScriptManager::RunBuffer(const MemoryBlock& block, int resultMode) {
  // A "LUC1" header sends the block to RunConfigBuffer instead of the compiler.
  if (block.Size() >= 4 && std::memcmp(block.Data(), "LUC1", 4) == 0) return RunConfigBuffer(block);
  lua_State* vm = ActiveVM();
  // The '@' prefix makes messages show the block's name as a file name.
  const std::string name = WideToUtf8String(StringFormatter::Format(u"@%ls", block.GetName().CStr()).CStr());
  int status = Compile(vm, reinterpret_cast<const char*>(block.Data()), block.Size(), name.c_str());
  if (status == 0) status = ProtectedCall(vm, 0);
  if (status != 0) {
    // A run started from a native call hands its error to the script that made that call.
    if (!mFrames.empty()) SetError(mLastError.CStr());
    return Variable();
  }
  return FinishRun(vm, resultMode, false);
}

Variable LuaScriptManager::RunFile(const char16_t* path, int resultMode) {
  MemoryBlock block;
  if (!ReadScriptFile(path, block)) return Variable();
  return RunBuffer(block, resultMode);
}

// ---------------------------------------------------------------------------------------
// Script values

void LuaScriptManager::SetScriptValue(ScriptObject* object, const char* name, const Variable& value) {
  if (name == nullptr) return;
  lua_State* vm = object ? VMFor(StateOf(object)) : ActiveVM();
  if (object != nullptr) {
    if (!ZOLVA_ASSERT(PushObjectTable(vm, object))) {
      lua_pop(vm, 1);
      return;
    }
  } else {
    lua_pushvalue(vm, LUA_GLOBALSINDEX);
  }
  lua_pushstring(vm, name);
  PushVariable(vm, value);
  lua_rawset(vm, -3);
  lua_pop(vm, 1);
}

void LuaScriptManager::SetScriptValueW(ScriptObject* object, const char16_t* name, const Variable& value) {
  // The name is converted to UTF-8 in a 1024-byte stack buffer; a null name becomes empty.
  char buffer[1024];
  StringEncoding::WideToUtf8(name ? name : u"", -1, buffer, sizeof(buffer));
  SetScriptValue(object, buffer, value);
}

Variable LuaScriptManager::GetScriptValue(ScriptObject* object, const char* name) {
  Variable result;
  if (name == nullptr) return result;
  lua_State* vm = object ? VMFor(StateOf(object)) : ActiveVM();
  if (object != nullptr) {
    if (!ZOLVA_ASSERT(PushObjectTable(vm, object))) {
      lua_pop(vm, 1);
      return result;
    }
    lua_getfield(vm, -1, name); // with the links and "__index"
    lua_remove(vm, -2);
  } else {
    lua_getfield(vm, LUA_GLOBALSINDEX, name);
  }
  ToVariable(vm, -1, result);
  lua_pop(vm, 1);
  return result;
}

Variable LuaScriptManager::GetScriptValueW(ScriptObject* object, const char16_t* name) {
  char buffer[1024];
  StringEncoding::WideToUtf8(name ? name : u"", -1, buffer, sizeof(buffer));
  return GetScriptValue(object, buffer);
}

// ---------------------------------------------------------------------------------------
// Calling script functions

Variable LuaScriptManager::CallFunctionOnStack(lua_State* vm, const Variable* args, int count) {
  if (!lua_isfunction(vm, -1)) {
    lua_pop(vm, 1);
    return Variable();
  }
  if (!lua_checkstack(vm, count + 4)) {
    lua_pop(vm, 1);
    return Variable();
  }
  for (int i = 0; i < count; i++) PushVariable(vm, args[i]);
  if (ProtectedCall(vm, count) != 0) return Variable();
  Variable result;
  ToVariable(vm, -1, result);
  lua_pop(vm, 1);
  return result;
}

// With an object, key is looked up raw as a light-userdata field of the object's table. Without
// one, key is a registry reference such as LoadToReference returns. Example: key 7 reads
// objectTable[lightuserdata 7]. Key 0 or a negative count gives an empty Variable.
Variable LuaScriptManager::CallObjectFunctionArgs(ScriptObject* object, int key, const Variable* args, int count) {
  if (key == 0 || (count > 0 && args == nullptr) || count < 0) return Variable();
  lua_State* vm;
  if (object != nullptr) {
    if (StateOf(object) == nullptr) return Variable();
    vm = VMFor(StateOf(object));
    if (!ZOLVA_ASSERT(PushObjectTable(vm, object))) {
      lua_pop(vm, 1);
      return Variable();
    }
    lua_pushlightuserdata(vm, reinterpret_cast<void*>(std::intptr_t(key)));
    lua_rawget(vm, -2);
    lua_remove(vm, -2);
  } else {
    vm = ActiveVM();
    lua_rawgeti(vm, LUA_REGISTRYINDEX, key);
  }
  return CallFunctionOnStack(vm, args, count);
}

Variable LuaScriptManager::CallObjectFunctionArg(ScriptObject* object, int key, const Variable& arg) {
  return CallObjectFunctionArgs(object, key, &arg, 1);
}

Variable LuaScriptManager::CallObjectFunction(ScriptObject* object, int key) {
  return CallObjectFunctionArgs(object, key, nullptr, 0);
}

} // namespace Zolva
