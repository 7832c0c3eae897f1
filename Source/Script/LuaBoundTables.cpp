// The bound-table index and the allocator hook that keeps it true: a table the VM frees leaves
// the index before its address can be reused.
#include "Script/LuaObjectModel.h"

namespace Zolva {

namespace {

// The state's allocator, seen first by the bound-table index: a freed table leaves it.
void* FreeWatcher(void* data, void* pointer, size_t oldSize, size_t newSize) {
  auto* state = static_cast<LuaStateData*>(data);
  if (newSize == 0 && state->tables.MayHold(pointer))
    state->tables.Erase(pointer);
  return state->watchedAlloc(state->watchedAllocData, pointer, oldSize, newSize);
}

} // namespace

void BoundTableIndex::Insert(const void* table, ScriptObject* object) {
  if (table == _null)
    return;
  mTables.Insert(table, object);
  if (mLowest == _null || table < mLowest)
    mLowest = table;
  if (table > mHighest)
    mHighest = table;
}

void BoundTableIndex::Erase(const void* table, ScriptObject* object) {
  if (mTables.Erase(table, object) && mTables.Count() == 0)
    mLowest = mHighest = _null;
}

void BoundTableIndex::Clear() {
  mTables.Clear();
  mLowest = mHighest = _null;
}

void WatchFrees(LuaStateData* state) {
  state->watchedAlloc = lua_getallocf(state->vm, &state->watchedAllocData);
  lua_setallocf(state->vm, FreeWatcher, state);
}

void UnwatchFrees(LuaStateData* state) {
  if (state->vm == _null || state->watchedAlloc == _null)
    return;
  state->tables.Clear();
  void* data = _null;
  if (lua_getallocf(state->vm, &data) == FreeWatcher && data == state) {
    lua_setallocf(state->vm, state->watchedAlloc, state->watchedAllocData);
    state->watchedAlloc = _null;
  }
}

} // namespace Zolva
