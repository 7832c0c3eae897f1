// The bound-table index and the allocator hook that keeps it true: a table the VM frees leaves
// the index before its address can be reused.
#include "Script/LuaObjectModel.h"

namespace Zolva {

namespace {

// The state's allocator, seen first by the bound-table index: a freed table leaves it.
void* FreeWatcher(void* data, void* pointer, size_t oldSize, size_t newSize) {
  auto* state = static_cast<LuaStateData*>(data);
  if (newSize == 0 && state->tables.MayHold(pointer)) state->tables.Erase(pointer);
  return state->watchedAlloc(state->watchedAllocData, pointer, oldSize, newSize);
}

} // namespace

void BoundTableIndex::Insert(const void* table, ScriptObject* object) {
  if (table == nullptr) return;
  mTables.Insert(table, object);
  if (mLowest == nullptr || table < mLowest) mLowest = table;
  if (table > mHighest) mHighest = table;
}

void BoundTableIndex::Erase(const void* table, ScriptObject* object) {
  if (mTables.Erase(table, object) && mTables.Count() == 0) mLowest = mHighest = nullptr;
}

void BoundTableIndex::Clear() {
  mTables.Clear();
  mLowest = mHighest = nullptr;
}

void WatchFrees(LuaStateData* state) {
  state->watchedAlloc = lua_getallocf(state->vm, &state->watchedAllocData);
  lua_setallocf(state->vm, FreeWatcher, state);
}

void UnwatchFrees(LuaStateData* state) {
  if (state->vm == nullptr || state->watchedAlloc == nullptr) return;
  state->tables.Clear();
  void* data = nullptr;
  if (lua_getallocf(state->vm, &data) == FreeWatcher && data == state) {
    lua_setallocf(state->vm, state->watchedAlloc, state->watchedAllocData);
    state->watchedAlloc = nullptr;
  }
}

} // namespace Zolva
