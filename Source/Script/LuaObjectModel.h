#pragma once
// What the object model's source files share among themselves; the script manager's other
// files need only LuaInternal.h.
#include "Script/LuaInternal.h"

namespace Zolva {

// LuaObjectModel.cpp: a registry reference to a new table with the given "__mode".
int NewWeakTable(lua_State* vm, const char* mode);

// LuaObjectHandlers.cpp: what class records and class tables run in the VM. Upvalue 1 of each
// is the state's link table.
int PropertyRead(lua_State* vm); // a class record's fallback "__index"
int PropertyWrite(lua_State* vm); // a class record's "__newindex"
int ObjectText(lua_State* vm); // a class record's "__tostring"; upvalue 2: the payloads
int ClassIndex(lua_State* vm); // the class metatable's "__index"; upvalue 2: its index
int ClassAssign(lua_State* vm); // the class metatable's "__newindex"

// LuaTrampolines.cpp: the getter walk for a class record's direct "__index", to be closed over
// (link table, class record, light userdata of getters).
lua_CFunction GetterWalkFor(const GetterIndex& getters);
// The GetterIndex of the class record at address record, made on first use.
GetterIndex& GetterIndexOf(LuaStateData* state, const void* record);

// LuaClassIndex.cpp: the script-side makers of class records' "__index".
void InstallIndexMakers(LuaStateData* state);
// Pushes the "__index" for the class record at index: the direct walk, or the general one.
void PushIndexFunction(lua_State* vm, LuaStateData* state, int record, bool general);
// An object with private storage is about to link to the class record at index: its class
// takes the general walk from now on.
void UseGeneralIndex(lua_State* vm, LuaStateData* state, int record);
// Keeps the script-side "__index" in step with a named getter stored in the class record on top
// of the stack (the getter function just below it).
void MirrorGetter(lua_State* vm, LuaStateData* state, const char* name);

// LuaObjectLifetime.cpp: the collection sentinel, which tells the manager after every
// collection cycle, so objects whose tables were collected are destroyed.
void InstallCollectionSentinel(LuaStateData* state);

// LuaBoundTables.cpp: puts the state's frees through the bound-table index first.
void WatchFrees(LuaStateData* state);

} // namespace Zolva
