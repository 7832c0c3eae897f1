#pragma once
// LuaScriptManager: the one implementation of IScriptManager over a stock LuaJIT (Lua 5.1 API).
//
// The object model needs three things the stock VM does not have; they are realised here:
//  - a per-table native payload: a weak-keyed side table maps a bound object's table to the
//    native object's address (light userdata), so scripts cannot see or forge it (native calls
//    find it faster through an index by table address that the state's allocator keeps exact);
//  - a per-table prototype link: a second weak-keyed side table maps a table to its link; the
//    class record's "__index" handler (and the class metatable's) first looks in the link and
//    the link's link, raw, before doing its own work, which keeps the lookup order
//    raw -> link -> link's link -> handlers (for classes without private storage the link is
//    always the class record itself, and the walk is one raw lookup there);
//  - the collection notification: once per collection cycle a sentinel userdata's finaliser
//    checks every object bound in the state and reports those whose entry in the weak objects
//    table has been cleared.
#include "Script/IScriptManager.h"
#include "Script/ScriptObject.h"
#include "Common/Variable.h"
#include "Common/WString.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Zolva {

struct ConfigRoot;
struct LuaStateData;
struct TrampolineTarget;
struct ProfileRecord;
struct AllocRecord;

// How script files are read; the resource layer installs its own reader when it exists.
using ScriptFileReader = bool (*)(const char16_t* path, MemoryBlock& block);
void SetScriptFileReader(ScriptFileReader reader);

class LuaScriptManager final : public IScriptManager {
public:
  LuaScriptManager();
  ~LuaScriptManager() override;
  LuaScriptManager(const LuaScriptManager&) = delete;
  LuaScriptManager& operator=(const LuaScriptManager&) = delete;

  void SetErrorListener(ScriptErrorListener listener) override;
  int CreateState(lua_State* adopt = nullptr) override;
  bool SwitchState(int index) override;
  int GetLanguage() override { return 2; }
  lua_State* GetVM() override;
  void Prepare() override {}
  void Finish() override {}
  lua_State* GetLuaState() override { return GetVM(); }
  int LoadString(const char16_t* code) override;
  int LoadBuffer(const MemoryBlock& block) override;
  int LoadFile(const char16_t* path) override;
  Variable RunString(const char16_t* code, const char16_t* chunkName, int resultMode) override;
  Variable RunBuffer(const MemoryBlock& block, int resultMode) override;
  Variable RunFile(const char16_t* path, int resultMode) override;
  void SetScriptValue(ScriptObject* object, const char* name, const Variable& value) override;
  void SetScriptValueW(ScriptObject* object, const char16_t* name, const Variable& value) override;
  Variable GetScriptValue(ScriptObject* object, const char* name) override;
  Variable GetScriptValueW(ScriptObject* object, const char16_t* name) override;

  void BeginClass(const char* className, ScriptThunk constructor) override;
  void EndClass() override;
  void RegisterMethod(const char* name, ScriptMember member, ScriptThunk thunk, bool onClassTable = false) override;
  void RegisterProperty(const char* name, ScriptMember getter, ScriptThunk getterThunk, ScriptMember setter,
                        ScriptThunk setterThunk) override;
  void RegisterReadOnlyProperty(const char* name, ScriptMember getter, ScriptThunk getterThunk) override;
  void SetClassValue(const char* name, const Variable& value, bool onClassTable = false) override;
  bool CreateGlobalObject(const char* globalName, const char* className) override;
  ScriptObject* BindObject(const char* className, ScriptObject* object, bool ownStorage) override;
  void UnbindObject(ScriptObject* object) override;
  ScriptObject* AttachObject(ScriptObject* parent, ScriptObject* child) override;
  ScriptObject* RetainObject(ScriptObject* object) override;
  void DetachObject(ScriptObject* parent, ScriptObject* child) override;
  void ReleaseObject(ScriptObject* object) override;
  ScriptObject* LockObject(ScriptObject* object) override;
  void UnlockObject(ScriptObject* object) override;

  ScriptObject* GetSelf(bool peek = false) override;
  ScriptMember EnterNativeCall(void* function = nullptr) override;
  int Reserved() override { return 0; }
  int CreateFunction(ScriptMember member, ScriptThunk thunk) override;
  int StoreFunctionRef(ScriptObject* object, int key, int argIndex) override;
  int RefFunctionArg(int argIndex) override;
  void ReleaseFunctionRef(ScriptObject* object, int& key) override;
  void ReleaseRef(int& reference) override;
  int MoveRefToObject(ScriptObject* object, int key, int reference) override;
  int GetArgCount() override;
  bool GetArgBool(int index) override;
  char16_t GetArgWChar(int index) override;
  std::int8_t GetArgInt8(int index) override;
  std::int16_t GetArgInt16(int index) override;
  std::int32_t GetArgInt(int index) override;
  std::int64_t GetArgInt64(int index) override;
  std::uint8_t GetArgUInt8(int index) override;
  std::uint16_t GetArgUInt16(int index) override;
  std::uint32_t GetArgUInt(int index) override;
  std::uint64_t GetArgUInt64(int index) override;
  float GetArgFloat(int index) override;
  double GetArgNumber(int index) override;
  const char16_t* GetArgString(int index) override;
  ScriptObject* GetArgObject(int index) override;
  bool GetArgValue(int index, Variable& value) override;
  int ReturnValue(const Variable& value) override;
  int ReturnNothing() override;
  int ReturnBool(bool value) override;
  int ReturnWChar(char16_t value) override;
  int ReturnInt8(std::int8_t value) override;
  int ReturnInt16(std::int16_t value) override;
  int ReturnInt(std::int32_t value) override;
  int ReturnInt64(std::int64_t value) override;
  int ReturnUInt8(std::uint8_t value) override;
  int ReturnUInt16(std::uint16_t value) override;
  int ReturnUInt(std::uint32_t value) override;
  int ReturnUInt64(std::uint64_t value) override;
  int ReturnFloat(float value) override;
  int ReturnNumber(double value) override;
  int ReturnString(const char16_t* value) override;
  int ReturnObject(ScriptObject* object) override;
  void SetError(const char16_t* text) override;

  Variable CallObjectFunctionArgs(ScriptObject* object, int key, const Variable* args, int count) override;
  Variable CallObjectFunctionArg(ScriptObject* object, int key, const Variable& arg) override;
  Variable CallObjectFunction(ScriptObject* object, int key) override;

  void EnableProfiling(bool on) override;
  void DumpProfile() override;
  void SetProfileThreshold(int milliseconds) override { mProfileThreshold = milliseconds; }
  int GetProfileThreshold() override { return mProfileThreshold; }
  bool IsProfiling() override { return mProfiling; }
  void ProfileEnter(void* key) override;
  void ProfileLeave() override;
  void TrackAllocations(int threshold) override;

  void NotifyError(const char16_t* text) override;
  const char16_t* GetLastErrorText() override { return mLastError.CStr(); }
  void CollectGarbage() override;
  void SaveConfig(ConfigRoot* root, const char16_t* name, const char16_t* path) override;

  // Snapshots the script table at the global path name ("cfg" or "a.b") of the current state
  // into a configuration root that SaveConfig can write. The manager owns the root; null when
  // the value is not a table.
  ConfigRoot* SnapshotConfig(const char* name);
  // The same for the table at a stack index of the current state.
  ConfigRoot* SnapshotConfigAt(int stackIndex);

  // Internal entry points of the VM-side handlers (not part of the interface).
  struct CallFrame {
    ScriptObject* self;
    lua_State* vm;
    LuaStateData* state;
    // The object in argument 1 as the trampoline found it, valid while no binding changed.
    ScriptObject* entrySelf;
    unsigned bindEpoch;
    int top; // stack top at entry: the arguments, with the self
    bool hasSelf;
    bool entryResolved;
  };
  LuaStateData* CurrentState() const { return mCurrent; }
  void NotifyCollected(LuaStateData* state, lua_State* vm);
  bool ExpandConfigHost(lua_State* vm, void* host);
  void ProfileHookEvent(lua_State* vm, int event);
  void RecordAllocation(long long change);
  void* CallOriginalAllocator(void* pointer, size_t oldSize, size_t newSize);
  void SetCallEntry(lua_State* vm, ScriptMember member, ScriptObject* self, int top) {
    mEntryVM = vm;
    mEntryMember = member;
    mEntrySelf = self;
    mEntryTop = top;
    mEntryEpoch = mBindEpoch;
  }
  void ClearCallEntry() {
    mEntryVM = nullptr;
    mEntryMember = nullptr;
  }

private:
  // ---- running ----
  lua_State* ActiveVM() const;
  lua_State* VMFor(const LuaStateData* state) const;
  int ProtectedCall(lua_State* vm, int argCount);
  void CheckError(lua_State* vm, int status);
  Variable FinishRun(lua_State* vm, int resultMode, bool pendingForDiscard);
  int Compile(lua_State* vm, const char* code, size_t length, const char* chunkName);
  int LoadToReference(const char* code, size_t length, const char* chunkName);
  bool ReadScriptFile(const char16_t* path, MemoryBlock& block);
  Variable CallFunctionOnStack(lua_State* vm, const Variable* args, int count);
  Variable RunConfigBuffer(const MemoryBlock& block);
  bool InstallConfigLibrary(lua_State* vm);

  // ---- values ----
  void ToVariable(lua_State* vm, int index, Variable& out, std::vector<const void*>& path);
  void ToVariable(lua_State* vm, int index, Variable& out);
  void PushVariable(lua_State* vm, const Variable& value, bool lookInSelf = false);
  // The text of a value (value to text); may leave one value pushed, returned in pushed.
  const char* ValueText(lua_State* vm, int index, size_t* length, int* pushed);

  // ---- objects ----
  LuaStateData* StateOf(ScriptObject* object) const;
  bool PushObjectTable(lua_State* vm, ScriptObject* object);
  void ReleaseHold(ScriptObject* object);
  // Pushes the table a registration of name stores into: the global table outside a class,
  // else the class table or the class record. False, with nothing pushed, for no name or no table.
  bool PushRegistrationTarget(const char* name, bool onClassTable);
  void RegisterClosure(const char* name, ScriptMember member, ScriptThunk thunk, bool onClassTable,
                       const WString& profileName);
  const TrampolineTarget* PushTrampoline(lua_State* vm, ScriptMember member, ScriptThunk thunk);
  void DestroyStateObjects(LuaStateData* state);
  void CloseState(LuaStateData* state);

  // ---- native calls ----
  CallFrame* TopFrame() { return mFrames.empty() ? nullptr : &mFrames.back(); }
  bool HasFrame() const;
  bool CloseFrame(lua_State*& vm, CallFrame& closed);
  void RaisePendingError(lua_State* vm); // does not return
  int ReturnInteger32(std::int32_t value);
  int SameTextSlot(const char16_t* value);
  void ReleaseTempTexts(size_t depth);
  void TrimFrames(size_t depth);

  // ---- profiling ----
  ProfileRecord* AddProfileRecord(void* key, const WString& name, bool native);
  void RememberNative(void* key, const WString& name);
  void CloseProfileEntry(bool native);
  size_t PushProfileMarker();
  void PopProfileMarker(size_t marker);
  void DumpAllocations();

  ScriptErrorListener mErrorListener = nullptr;
  std::vector<std::unique_ptr<ConfigRoot>> mConfigRoots;
  std::vector<std::unique_ptr<LuaStateData>> mStates;
  LuaStateData* mCurrent = nullptr;
  lua_State* mLuaState = nullptr;

  bool mProfiling = false;
  int mProfileThreshold = -1;
  std::vector<std::unique_ptr<ProfileRecord>> mProfileOrder;
  std::unordered_map<void*, ProfileRecord*> mProfileRecords;
  std::unordered_map<void*, WString> mNativeNames;
  // Calls in progress, innermost last; null marks the start of a protected run.
  struct ProfileStack : std::vector<ProfileRecord*> {
    _dword Length() const { return _dword(size()); }
  };
  ProfileStack mProfStack;
  lua_State* mHookedVM = nullptr;

  int mAllocThreshold = -1;
  std::vector<std::unique_ptr<AllocRecord>> mAllocOrder;
  std::unordered_map<std::u16string, AllocRecord*> mAllocRecords;
  lua_State* mAllocVM = nullptr;
  void* mAllocOriginal = nullptr; // the VM's own allocator function and its data
  void* mAllocOriginalData = nullptr;
  bool mInAllocHook = false;

  // The native calls in progress, innermost last. Entering and leaving a call is on every
  // native call's path: growing is kept out of line.
  class FrameStack {
  public:
    bool empty() const { return mCount == 0; }
    size_t size() const { return mCount; }
    CallFrame& back() { return *mTop; }
    const CallFrame& back() const { return *mTop; }
    FrameStack() { Grow(); }
    // A new innermost frame, for the caller to fill in; a free one always waits, so growing
    // (Spare) comes after the frame is written.
    CallFrame& push() {
      mTop = mData.data() + mCount++;
      return *mTop;
    }
    void Spare() {
      if (mCount == mCapacity) Grow();
    }
    void pop_back() { resize(mCount - 1); }
    void resize(size_t count) {
      if (count < mCount) {
        mCount = count;
        mTop = count > 0 ? mData.data() + count - 1 : nullptr;
      }
    }
    void clear() { resize(0); }

  private:
    void Grow();
    std::vector<CallFrame> mData;
    size_t mCount = 0;
    size_t mCapacity = 0;
    CallFrame* mTop = nullptr;
  };
  FrameStack mFrames;
  struct TempText {
    char16_t* text;
    size_t depth;
    bool pooled;
    // A plain ASCII string argument (no NUL) read from this stack slot, 0 otherwise: handing
    // the text back as the result can push that string again instead of converting.
    int slot;
    const char* source;
    size_t sourceLength;
  };
  std::vector<TempText> mTempTexts;
  std::vector<char16_t*> mFreeTextBuffers;
  char* mResultScratch = nullptr;
  char* mFreeOnError = nullptr; // freed before a pending error unwinds a result writer
  lua_State* mEntryVM = nullptr;
  ScriptMember mEntryMember = nullptr;
  ScriptObject* mEntrySelf = nullptr;
  int mEntryTop = 0;
  unsigned mEntryEpoch = 0;
  unsigned mBindEpoch = 0; // changes whenever a payload is added or removed

  const char* mClassName = nullptr;
  std::string mClassNameText;
  bool mResultPending = false;
  size_t mResultPendingDepth = 0;
  WString mLastError;
  WString mPendingError;
};

} // namespace Zolva
