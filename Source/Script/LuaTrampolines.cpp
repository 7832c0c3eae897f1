// The native functions a script calls run through trampolines: closures over a target (the
// thunk with the member bound at registration), mostly drawn from fixed pools of functions that
// know their target by slot. The getter walk of a class record's "__index" has its own pool.
#include "Script/LuaObjectModel.h"

#include <array>
#include <utility>

namespace Zolva {

namespace {

// Enters a native function for its target: the thunk with the member bound at registration;
// the manager learns the running thread this way, so calls made from coroutines read their own
// stack. The object in argument 1 is found here once, by its table's address, so the thunk's
// GetSelf costs no further VM work. Only a bound table's address is in the index (no light
// userdata a script can reach is one: their values are object, string and class record
// addresses, or small numbers); a missing argument gives null.
int EnterTarget(lua_State* vm, const TrampolineTarget* target, int top) {
  ScriptObject* self = target->state->tables.Find(lua_topointer(vm, 1));
  target->manager->SetCallEntry(vm, target->member, self, top);
  const int results = target->thunk(vm);
  target->manager->ClearCallEntry(); // a thunk that never entered leaves nothing behind
  return results;
}

// Every registered native function is a closure over its target (one block). Reading an
// upvalue costs as much as a lookup, so most closures run a function of the pool below, which
// knows its target by its slot; the target stays the closure's upvalue, which keeps it alive.
// A slot belongs to its state until the state is closed (nothing a script can reach frees
// it); when the pool is used up, closures read their upvalue.
int Trampoline(lua_State* vm) {
  const auto* target = static_cast<const TrampolineTarget*>(lua_touserdata(vm, lua_upvalueindex(1)));
  return EnterTarget(vm, target, lua_gettop(vm));
}

constexpr int kTrampolineSlots = 256;
const TrampolineTarget* gTrampolineTargets[kTrampolineSlots] = {};

template <int Slot>
int TrampolineAt(lua_State* vm) {
  return EnterTarget(vm, gTrampolineTargets[Slot], lua_gettop(vm));
}

template <int... Slots>
constexpr std::array<lua_CFunction, sizeof...(Slots)> TrampolineFunctions(std::integer_sequence<int, Slots...>) {
  return {&TrampolineAt<Slots>...};
}
constexpr auto kTrampolineAt = TrampolineFunctions(std::make_integer_sequence<int, kTrampolineSlots>{});

int TakeTrampolineSlot(const TrampolineTarget* target) {
  for (int slot = 0; slot < kTrampolineSlots; slot++)
    if (gTrampolineTargets[slot] == nullptr) {
      gTrampolineTargets[slot] = target;
      return slot;
    }
  return -1;
}

// What a class record's "__index" asks once the record itself missed, while no object of its
// class has private storage: every object's link is then the class record itself, which has
// no link of its own (links are only set for object tables, private storage and class tables).
// So what is left of the walk is the named getters, then PropertyRead for the rest (non-string
// keys, the default getter). A named getter runs here directly, on the frame its trampoline
// would give it (the object table as the only argument), and gives exactly one result.
// Upvalues: the link table (for PropertyRead), the class record, the record's GetterIndex.
// Each VM call costs about as much as a lookup here, so the key's identity is taken without a
// type test (null for values that are not objects), and the getters are found without the VM
// (a function of the slot pool below knows its GetterIndex by its slot).
inline int GetterWalk(lua_State* vm, const GetterIndex* getters) {
  const TrampolineTarget* target = getters ? getters->Find(lua_topointer(vm, 2)) : nullptr;
  if (target == nullptr) return PropertyRead(vm);
  const int results = EnterTarget(vm, target, 1);
  if (results <= 0)
    lua_pushnil(vm); // the read yields nil
  else if (results > 1)
    lua_pop(vm, results - 1); // only the first result, as a call in parentheses gives
  return 1;
}

int GetterIndexed(lua_State* vm) {
  return GetterWalk(vm, static_cast<const GetterIndex*>(lua_touserdata(vm, lua_upvalueindex(3))));
}

// The slot pool: one getter walk per slot, each reading its own GetterIndex.
constexpr int kGetterSlots = 64;
const GetterIndex* gGetterSlots[kGetterSlots] = {};

template <int Slot>
int GetterIndexedAt(lua_State* vm) {
  return GetterWalk(vm, gGetterSlots[Slot]);
}

template <int... Slots>
constexpr std::array<lua_CFunction, sizeof...(Slots)> GetterFunctions(std::integer_sequence<int, Slots...>) {
  return {&GetterIndexedAt<Slots>...};
}
constexpr auto kGetterIndexedAt = GetterFunctions(std::make_integer_sequence<int, kGetterSlots>{});

} // namespace

lua_CFunction GetterWalkFor(const GetterIndex& getters) {
  return getters.PoolSlot() >= 0 ? kGetterIndexedAt[getters.PoolSlot()] : GetterIndexed;
}

GetterIndex& GetterIndexOf(LuaStateData* state, const void* record) {
  std::unique_ptr<GetterIndex>& index = state->getterIndexes[record];
  if (!index) {
    index = std::make_unique<GetterIndex>();
    for (int slot = 0; slot < kGetterSlots; slot++)
      if (gGetterSlots[slot] == nullptr) {
        gGetterSlots[slot] = index.get();
        index->SetPoolSlot(slot);
        break;
      }
  }
  return *index;
}

GetterIndex::~GetterIndex() {
  if (mPoolSlot >= 0 && gGetterSlots[mPoolSlot] == this)
    gGetterSlots[mPoolSlot] = nullptr; // a closure left behind takes the walk without it
}

void ReleaseTrampolineSlots(LuaStateData* state) {
  for (int slot : state->trampolineSlots) gTrampolineTargets[slot] = nullptr;
  state->trampolineSlots.clear();
}

const TrampolineTarget* LuaScriptManager::PushTrampoline(lua_State* vm, ScriptMember member, ScriptThunk thunk) {
  auto* target = static_cast<TrampolineTarget*>(lua_newuserdata(vm, sizeof(TrampolineTarget)));
  *target = TrampolineTarget{member, thunk, this, mCurrent};
  const int slot = mCurrent != nullptr ? TakeTrampolineSlot(target) : -1;
  if (slot < 0) {
    lua_pushcclosure(vm, Trampoline, 1);
    return target;
  }
  mCurrent->trampolineSlots.push_back(slot);
  lua_pushcclosure(vm, kTrampolineAt[slot], 1);
  return target;
}

} // namespace Zolva
