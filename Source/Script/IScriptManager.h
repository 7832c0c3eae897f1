/*
 * Declares the abstract interface engine code uses to drive the script VM: loading and running
 * chunks, reading and writing script values, registering native classes, serving native calls,
 * calling script functions back, profiling, and saving configuration snapshots. Class registration
 * is bracketed. BeginClass opens a class and, in the Lua manager, leaves its class record on the
 * VM stack. The Register* and SetClassValue calls then add to that class, and EndClass closes it,
 * so pushes and pops made between the two must balance. A native thunk gets the value bound to its
 * closure from EnterNativeCall, reads arguments with the GetArg* family and answers with one of
 * the Return* calls.
 */
#pragma once
// IScriptManager: the engine's whole connection to the script virtual machine. The virtual
// operations keep a fixed slot order; the launcher binding and every other module reach the
// process's one manager through GetScriptManager() (ScriptObject.h).
#include "Common/Types.h"

#include <cstdint>

// <windows.h> maps LoadString onto its A/W functions; the interface keeps its own name.
#ifdef LoadString
#undef LoadString
#endif

// Only pointers to lua_State cross this interface, so a forward declaration keeps the Lua headers
// out of every file that includes this one.
struct lua_State;

namespace Zolva {

// Declared, not defined: the functions that take or return Variable by value need its full
// definition wherever they are defined or called.
class Variable;
class MemoryBlock;
class ScriptObject;
struct ConfigRoot;

// A VM-callable native function (same shape as lua_CFunction).
using ScriptThunk = int (*)(lua_State*);
// The opaque pointer-sized value a thunk gets back from EnterNativeCall: whatever the
// registering code bound to the closure (typically the address of a member descriptor).
using ScriptMember = void*;
using ScriptErrorListener = void (*)(const char16_t* text);

// Result modes of the run operations.
enum ScriptResultMode : int {
  kScriptDiscardResult = 0, // drop the first result
  kScriptReturnResult = 1, // convert the first result to a Variable
  kScriptLeaveResult = 2, // leave it on the VM stack for the next ReturnNothing
};

class IScriptManager {
public:
  // Each slot number in the trailing comments is a fixed vtable position, so a new operation goes
  // after slot 90 to keep every existing slot in its place.
  virtual ~IScriptManager() = default; // 0
  virtual void SetErrorListener(ScriptErrorListener listener) = 0; // 1
  virtual int CreateState(lua_State* adopt = nullptr) = 0; // 2
  virtual bool SwitchState(int index) = 0; // 3
  virtual int GetLanguage() = 0; // 4
  virtual lua_State* GetVM() = 0; // 5
  virtual void Prepare() = 0; // 6
  virtual void Finish() = 0; // 7
  virtual lua_State* GetLuaState() = 0; // 8 (as 5)
  virtual int LoadString(const char16_t* code) = 0; // 9
  virtual int LoadBuffer(const MemoryBlock& block) = 0; // 10
  virtual int LoadFile(const char16_t* path) = 0; // 11
  // resultMode takes one of the ScriptResultMode values, passed as a plain int.
  virtual Variable RunString(const char16_t* code, const char16_t* chunkName,
                             int resultMode) = 0; // 12
  virtual Variable RunBuffer(const MemoryBlock& block, int resultMode) = 0; // 13
  virtual Variable RunFile(const char16_t* path, int resultMode) = 0; // 14
  virtual void SetScriptValue(ScriptObject* object, const char* name,
                              const Variable& value) = 0; // 15
  virtual void SetScriptValueW(ScriptObject* object, const char16_t* name,
                               const Variable& value) = 0; // 16
  virtual Variable GetScriptValue(ScriptObject* object, const char* name) = 0; // 17
  virtual Variable GetScriptValueW(ScriptObject* object, const char16_t* name) = 0; // 18

  // ---- classes and objects ----
  virtual void BeginClass(const char* className, ScriptThunk constructor) = 0; // 19
  virtual void EndClass() = 0; // 20
  // With no class open, the member goes into the globals. Inside a class, it goes into the class
  // record, or into the global class table of that name when onClassTable is set. A null thunk
  // stores nil under the name.
  virtual void RegisterMethod(const char* name, ScriptMember member, ScriptThunk thunk,
                              bool onClassTable = false) = 0; // 21
  // Needs an open class. The getter is stored in the class record under the interned name, and the
  // setter under a key derived from it. An empty name keys the pair by the record itself. Either
  // thunk may be null to leave that half out.
  virtual void RegisterProperty(const char* name, ScriptMember getter, ScriptThunk getterThunk, ScriptMember setter,
                                ScriptThunk setterThunk) = 0; // 22
  virtual void RegisterReadOnlyProperty(const char* name, ScriptMember getter,
                                        ScriptThunk getterThunk) = 0; // 23
  virtual void SetClassValue(const char* name, const Variable& value,
                             bool onClassTable = false) = 0; // 24
  // Looks up the global class table, calls its "new" with no arguments in protected mode and
  // stores the result as the global globalName. Gives false when a name is null, the class table
  // is missing or the constructor fails.
  virtual bool CreateGlobalObject(const char* globalName, const char* className) = 0; // 25
  virtual ScriptObject* BindObject(const char* className, ScriptObject* object,
                                   bool ownStorage) = 0; // 26
  virtual void UnbindObject(ScriptObject* object) = 0; // 27
  virtual ScriptObject* AttachObject(ScriptObject* parent, ScriptObject* child) = 0; // 28
  virtual ScriptObject* RetainObject(ScriptObject* object) = 0; // 29
  virtual void DetachObject(ScriptObject* parent, ScriptObject* child) = 0; // 30
  virtual void ReleaseObject(ScriptObject* object) = 0; // 31
  virtual ScriptObject* LockObject(ScriptObject* object) = 0; // 32
  virtual void UnlockObject(ScriptObject* object) = 0; // 33

  // ---- native calls ----
  virtual ScriptObject* GetSelf(bool peek = false) = 0; // 34
  virtual ScriptMember EnterNativeCall(void* function = nullptr) = 0; // 35
  virtual int Reserved() = 0; // 36
  // Returns a registry reference to a new function bound to member and thunk, or 0 when thunk is
  // null.
  virtual int CreateFunction(ScriptMember member, ScriptThunk thunk) = 0; // 37
  virtual int StoreFunctionRef(ScriptObject* object, int key, int argIndex) = 0; // 38
  virtual int RefFunctionArg(int argIndex) = 0; // 39
  virtual void ReleaseFunctionRef(ScriptObject* object, int& key) = 0; // 40
  virtual void ReleaseRef(int& reference) = 0; // 41
  virtual int MoveRefToObject(ScriptObject* object, int key, int reference) = 0; // 42
  virtual int GetArgCount() = 0; // 43
  virtual bool GetArgBool(int index) = 0; // 44
  virtual char16_t GetArgWChar(int index) = 0; // 45
  virtual std::int8_t GetArgInt8(int index) = 0; // 46
  virtual std::int16_t GetArgInt16(int index) = 0; // 47
  virtual std::int32_t GetArgInt(int index) = 0; // 48
  virtual std::int64_t GetArgInt64(int index) = 0; // 49
  virtual std::uint8_t GetArgUInt8(int index) = 0; // 50
  virtual std::uint16_t GetArgUInt16(int index) = 0; // 51
  virtual std::uint32_t GetArgUInt(int index) = 0; // 52
  virtual std::uint64_t GetArgUInt64(int index) = 0; // 53
  virtual float GetArgFloat(int index) = 0; // 54
  virtual double GetArgNumber(int index) = 0; // 55
  virtual const char16_t* GetArgString(int index) = 0; // 56
  virtual ScriptObject* GetArgObject(int index) = 0; // 57
  virtual bool GetArgValue(int index, Variable& value) = 0; // 58
  virtual int ReturnValue(const Variable& value) = 0; // 59
  virtual int ReturnNothing() = 0; // 60
  virtual int ReturnBool(bool value) = 0; // 61
  virtual int ReturnWChar(char16_t value) = 0; // 62
  virtual int ReturnInt8(std::int8_t value) = 0; // 63
  virtual int ReturnInt16(std::int16_t value) = 0; // 64
  virtual int ReturnInt(std::int32_t value) = 0; // 65
  virtual int ReturnInt64(std::int64_t value) = 0; // 66
  virtual int ReturnUInt8(std::uint8_t value) = 0; // 67
  virtual int ReturnUInt16(std::uint16_t value) = 0; // 68
  virtual int ReturnUInt(std::uint32_t value) = 0; // 69
  virtual int ReturnUInt64(std::uint64_t value) = 0; // 70
  virtual int ReturnFloat(float value) = 0; // 71
  virtual int ReturnNumber(double value) = 0; // 72
  virtual int ReturnString(const char16_t* value) = 0; // 73
  virtual int ReturnObject(ScriptObject* object) = 0; // 74
  virtual void SetError(const char16_t* text) = 0; // 75

  // ---- calls back into scripts ----
  virtual Variable CallObjectFunctionArgs(ScriptObject* object, int key, const Variable* args,
                                          int count) = 0; // 76
  virtual Variable CallObjectFunctionArg(ScriptObject* object, int key,
                                         const Variable& arg) = 0; // 77
  virtual Variable CallObjectFunction(ScriptObject* object, int key) = 0; // 78

  // ---- profiling and allocation statistics ----
  virtual void EnableProfiling(bool on) = 0; // 79
  virtual void DumpProfile() = 0; // 80
  virtual void SetProfileThreshold(int milliseconds) = 0; // 81
  virtual int GetProfileThreshold() = 0; // 82
  virtual bool IsProfiling() = 0; // 83
  virtual void ProfileEnter(void* key) = 0; // 84
  virtual void ProfileLeave() = 0; // 85
  virtual void TrackAllocations(int threshold) = 0; // 86

  virtual void NotifyError(const char16_t* text) = 0; // 87
  virtual const char16_t* GetLastErrorText() = 0; // 88
  virtual void CollectGarbage() = 0; // 89
  // A null root, a null path or a file that cannot be created only logs a trace. Any "_G." in name
  // is removed before the name is written into the buffer.
  virtual void SaveConfig(ConfigRoot* root, const char16_t* name, const char16_t* path) = 0; // 90
};

} // namespace Zolva
