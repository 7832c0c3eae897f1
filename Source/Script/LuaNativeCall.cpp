// Native call frames: entering a call, the argument readers, the result writers and the
// function references a native function keeps.
#include "Script/LuaInternal.h"
#include "Common/Assert.h"
#include "Common/Memory.h"
#include "Common/StringEncoding.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Zolva {

namespace {
constexpr _dword kTextUnits = 1024; // pooled argument text buffers
constexpr _dword kScratchBytes = 1024; // result text scratch

// Most texts crossing a call are plain ASCII, where both encodings agree unit for unit: copied
// directly, sixteen or eight bytes at a time, without the general converters. False (nothing
// usable written) for anything else; plain tells whether the text is also free of NUL bytes.
bool WidenAscii(const char* text, size_t length, char16_t* out, bool* plain) {
  if (length >= kTextUnits) return false;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  bool noZero = true;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= length; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    if (_mm_movemask_epi8(bytes) != 0) return false;
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)) != 0) noZero = false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
  }
#endif
  for (; i + 8 <= length; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text + i, 8);
    if ((word & kHigh) != 0) return false;
    if (((word - kOnes) & ~word & kHigh) != 0) noZero = false;
    for (size_t j = 0; j < 8; j++) out[i + j] = static_cast<unsigned char>(text[i + j]);
  }
  for (; i < length; i++) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) return false;
    noZero = noZero && c != 0;
    out[i] = c;
  }
  out[length] = 0;
  *plain = noZero;
  return true;
}

bool NarrowAscii(const char16_t* text, char* out, _dword* length) {
  for (_dword i = 0; i < kScratchBytes; i++) {
    const char16_t c = text[i];
    if (c == 0) {
      out[i] = 0;
      *length = i;
      return true;
    }
    if (c >= 0x80) return false;
    out[i] = static_cast<char>(c);
  }
  return false;
}
} // namespace

lua_State* LuaScriptManager::VMFor(const LuaStateData* state) const {
  if (!mFrames.empty() && mFrames.back().state == state) return mFrames.back().vm;
  return state ? state->vm : mLuaState;
}

lua_State* LuaScriptManager::ActiveVM() const { return VMFor(mCurrent); }

ScriptMember LuaScriptManager::EnterNativeCall(void* function) {
  // A call that came through a trampoline knows its object and its arguments already.
  const bool resolved = mEntryVM != nullptr;
  lua_State* vm = resolved ? mEntryVM : mLuaState;
  const int top = resolved ? mEntryTop : lua_gettop(vm);
  CallFrame& frame = mFrames.push();
  frame.self = nullptr;
  frame.vm = vm;
  frame.state = mCurrent;
  frame.entrySelf = mEntrySelf;
  frame.bindEpoch = resolved ? mEntryEpoch : mBindEpoch;
  frame.top = top;
  frame.hasSelf = false;
  frame.entryResolved = resolved;
  ScriptMember member = function ? function : mEntryMember;
  mEntryVM = nullptr;
  mEntryMember = nullptr;
  mFrames.Spare();
  return member;
}

void LuaScriptManager::FrameStack::Grow() {
  mCapacity = mCapacity == 0 ? 16 : mCapacity * 2;
  mData.resize(mCapacity);
  mTop = mCount > 0 ? mData.data() + mCount - 1 : nullptr;
}

bool LuaScriptManager::HasFrame() const {
  const size_t mLength = mFrames.size();
  return ZOLVA_ASSERT(mLength > 0);
}

ScriptObject* LuaScriptManager::GetSelf(bool peek) {
  CallFrame* frame = TopFrame();
  if (frame == nullptr) {
    if (!peek) return nullptr;
    return lua_gettop(mLuaState) >= 1 ? PayloadAt(mLuaState, mCurrent, 1) : nullptr;
  }
  ScriptObject* self = frame->entryResolved && frame->bindEpoch == mBindEpoch
                           ? frame->entrySelf
                           : PayloadAt(frame->vm, frame->state, 1); // none at 1 is no table
  if (!peek && self != nullptr) {
    frame->self = self;
    frame->hasSelf = true;
  }
  return self;
}

int LuaScriptManager::GetArgCount() {
  CallFrame* frame = TopFrame();
  if (frame == nullptr) return 0;
  // The stack at entry: a getter run by a class's lookup has the lookup's key slot above it.
  const int count = frame->top - (frame->hasSelf ? 1 : 0);
  return count > 0 ? count : 0;
}

// ---- readers: a missing argument reads as false, 0, 0.0, "" or null ----

// The arguments are those the call was entered with (values a native function pushes while it
// runs are not arguments).
#define ZOLVA_ARG_OR(fallback)                                              \
  if (mFrames.empty()) {                                                    \
    HasFrame();                                                             \
    return fallback;                                                        \
  }                                                                         \
  const CallFrame* frame = &mFrames.back();                                 \
  const int at = index + (frame->hasSelf ? 2 : 1);                          \
  if (index < 0 || index >= frame->top || at > frame->top) return fallback; \
  lua_State* vm = frame->vm;

bool LuaScriptManager::GetArgBool(int index) {
  ZOLVA_ARG_OR(false)
  return lua_toboolean(vm, at) != 0;
}

char16_t LuaScriptManager::GetArgWChar(int index) {
  ZOLVA_ARG_OR(0)
  return static_cast<char16_t>(lua_tointeger(vm, at));
}

std::int8_t LuaScriptManager::GetArgInt8(int index) {
  ZOLVA_ARG_OR(0)
  return static_cast<std::int8_t>(lua_tointeger(vm, at) & 0xFF);
}

std::int16_t LuaScriptManager::GetArgInt16(int index) {
  ZOLVA_ARG_OR(0)
  return static_cast<std::int16_t>(lua_tointeger(vm, at));
}

std::int32_t LuaScriptManager::GetArgInt(int index) {
  ZOLVA_ARG_OR(0)
  return static_cast<std::int32_t>(lua_tointeger(vm, at));
}

std::int64_t LuaScriptManager::GetArgInt64(int index) {
  ZOLVA_ARG_OR(0)
  return NumberToInt64(lua_tonumber(vm, at));
}

std::uint8_t LuaScriptManager::GetArgUInt8(int index) {
  ZOLVA_ARG_OR(0)
  return static_cast<std::uint8_t>(lua_tointeger(vm, at) & 0xFF);
}

std::uint16_t LuaScriptManager::GetArgUInt16(int index) {
  ZOLVA_ARG_OR(0)
  return static_cast<std::uint16_t>(lua_tointeger(vm, at));
}

std::uint32_t LuaScriptManager::GetArgUInt(int index) {
  ZOLVA_ARG_OR(0)
  // Through 64 bits, so 0xFF000000 written in a script arrives unchanged.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(NumberToInt64(lua_tonumber(vm, at))));
}

std::uint64_t LuaScriptManager::GetArgUInt64(int index) {
  ZOLVA_ARG_OR(0)
  return static_cast<std::uint64_t>(NumberToInt64(lua_tonumber(vm, at)));
}

float LuaScriptManager::GetArgFloat(int index) {
  ZOLVA_ARG_OR(0.0f)
  return static_cast<float>(lua_tonumber(vm, at));
}

double LuaScriptManager::GetArgNumber(int index) {
  ZOLVA_ARG_OR(0.0)
  return lua_tonumber(vm, at);
}

const char16_t* LuaScriptManager::GetArgString(int index) {
  ZOLVA_ARG_OR(u"")
  size_t length = 0;
  int pushed = 0;
  // A string argument is read in place (the stack slot keeps it alive); other values are
  // turned into text on a copy.
  const bool isString = lua_type(vm, at) == LUA_TSTRING;
  const char* text = isString ? lua_tolstring(vm, at, &length) : ValueText(vm, at, &length, &pushed);
  char16_t* buffer;
  bool pooled = true;
  if (!mFreeTextBuffers.empty()) {
    buffer = mFreeTextBuffers.back();
    mFreeTextBuffers.pop_back();
  } else {
    buffer = static_cast<char16_t*>(Allocate(kTextUnits * sizeof(char16_t)));
  }
  bool cut = false;
  bool plain = false;
  if (buffer != nullptr && !WidenAscii(text, length, buffer, &plain))
    StringEncoding::Utf8ToWide(text, int(length), buffer, kTextUnits, nullptr, &cut);
  if (buffer == nullptr || cut) {
    // Longer than the pooled buffer: a separate allocation holds the whole text.
    if (buffer != nullptr) mFreeTextBuffers.push_back(buffer);
    buffer = StringEncoding::Utf8ToWide(text, int(length), nullptr, 0);
    pooled = false;
    plain = false;
  }
  if (pushed != 0) lua_pop(vm, pushed);
  if (buffer == nullptr) return u"";
  const bool same = plain && isString;
  mTempTexts.push_back(TempText{buffer, mFrames.size(), pooled, same ? at : 0, same ? text : nullptr, length});
  return buffer;
}

ScriptObject* LuaScriptManager::GetArgObject(int index) {
  ZOLVA_ARG_OR(nullptr)
  return PayloadAt(vm, frame->state, at);
}

bool LuaScriptManager::GetArgValue(int index, Variable& value) {
  ZOLVA_ARG_OR(false)
  ToVariable(vm, at, value);
  return true;
}

#undef ZOLVA_ARG_OR

// ---- closing a frame ----

void LuaScriptManager::ReleaseTempTexts(size_t depth) {
  while (!mTempTexts.empty() && mTempTexts.back().depth >= depth) {
    TempText text = mTempTexts.back();
    mTempTexts.pop_back();
    if (text.pooled)
      mFreeTextBuffers.push_back(text.text);
    else
      Free(text.text);
  }
}

// Frames left open by a native function that raised its own error are closed when the
// protected run that contained them ends.
void LuaScriptManager::TrimFrames(size_t depth) {
  if (mFrames.size() > depth) {
    ReleaseTempTexts(depth + 1);
    mFrames.resize(depth);
  }
}

// Returns false when there is no frame. Raises the pending error (does not return then).
inline bool LuaScriptManager::CloseFrame(lua_State*& vm, CallFrame& closed) {
  const size_t depth = mFrames.size();
  if (!mTempTexts.empty() && mTempTexts.back().depth >= depth) ReleaseTempTexts(depth);
  if (depth == 0) {
    HasFrame();
    return false;
  }
  closed = mFrames.back();
  mFrames.pop_back();
  vm = closed.vm;
  if (!mPendingError.IsEmpty()) RaisePendingError(vm);
  return true;
}

void LuaScriptManager::RaisePendingError(lua_State* vm) {
  // Nothing with a destructor may stay alive across lua_error: the VM may unwind by jump.
  char* message = StringEncoding::WideToUtf8(mPendingError.CStr(), -1, nullptr, 0);
  mPendingError = WString();
  Free(mFreeOnError);
  mFreeOnError = nullptr;
  lua_pushstring(vm, message ? message : "");
  Free(message);
  lua_error(vm);
}

int LuaScriptManager::ReturnNothing() {
  lua_State* vm;
  CallFrame frame;
  if (!CloseFrame(vm, frame)) return 0;
  if (frame.hasSelf) {
    lua_pushvalue(vm, 1); // methods without a result give back their object
    return 1;
  }
  if (mResultPending) {
    mResultPending = false;
    if (mResultPendingDepth == mFrames.size() + 1) return lua_gettop(vm) >= 1 ? 1 : 0;
  }
  return 0;
}

int LuaScriptManager::ReturnBool(bool value) {
  lua_State* vm;
  CallFrame frame;
  if (!CloseFrame(vm, frame)) return 0;
  lua_pushboolean(vm, value ? 1 : 0);
  return 1;
}

int LuaScriptManager::ReturnNumber(double value) {
  lua_State* vm;
  CallFrame frame;
  if (!CloseFrame(vm, frame)) return 0;
  lua_pushnumber(vm, value);
  return 1;
}

int LuaScriptManager::ReturnFloat(float value) { return ReturnNumber(value); }
int LuaScriptManager::ReturnWChar(char16_t value) { return ReturnNumber(double(value)); }
int LuaScriptManager::ReturnUInt8(std::uint8_t value) { return ReturnNumber(double(value)); }
int LuaScriptManager::ReturnUInt16(std::uint16_t value) { return ReturnNumber(double(value)); }
int LuaScriptManager::ReturnInt8(std::int8_t value) { return ReturnNumber(double(value)); }
int LuaScriptManager::ReturnInt16(std::int16_t value) { return ReturnNumber(double(value)); }

// 32- and 64-bit results reach the script as their low 32 bits, signed.
int LuaScriptManager::ReturnInteger32(std::int32_t value) { return ReturnNumber(double(value)); }
int LuaScriptManager::ReturnInt(std::int32_t value) { return ReturnInteger32(value); }
int LuaScriptManager::ReturnUInt(std::uint32_t value) { return ReturnInteger32(static_cast<std::int32_t>(value)); }
int LuaScriptManager::ReturnInt64(std::int64_t value) {
  return ReturnInteger32(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}
int LuaScriptManager::ReturnUInt64(std::uint64_t value) {
  return ReturnInteger32(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

// The stack slot whose string value is exactly the text of value: one of this frame's plain
// ASCII argument texts, its argument still in place. 0 for anything else.
int LuaScriptManager::SameTextSlot(const char16_t* value) {
  const CallFrame* frame = TopFrame();
  if (frame == nullptr || value == nullptr) return 0;
  for (size_t i = mTempTexts.size(); i-- > 0 && mTempTexts[i].depth == mFrames.size();) {
    const TempText& temp = mTempTexts[i];
    if (temp.text != value) continue;
    if (temp.slot == 0 || temp.slot > frame->top) return 0;
    // The same string object: a string is never moved, and the slot keeps it alive.
    size_t length = 0;
    const char* text = lua_tolstring(frame->vm, temp.slot, &length);
    return text == temp.source && length == temp.sourceLength ? temp.slot : 0;
  }
  return 0;
}

int LuaScriptManager::ReturnString(const char16_t* value) {
  if (const int slot = SameTextSlot(value)) {
    // The argument's own string: converting it back would give the same bytes.
    lua_State* vm;
    CallFrame frame;
    if (!CloseFrame(vm, frame)) return 0;
    lua_pushvalue(vm, slot);
    return 1;
  }
  // Converted before the frame closes: the text may be one of this frame's argument texts,
  // which closing the frame releases.
  if (mResultScratch == nullptr) mResultScratch = static_cast<char*>(Allocate(kScratchBytes));
  _dword length = 0;
  bool cut = false;
  const char* text = "";
  char* whole = nullptr;
  if (mResultScratch != nullptr && !NarrowAscii(value ? value : u"", mResultScratch, &length))
    StringEncoding::WideToUtf8(value ? value : u"", -1, mResultScratch, kScratchBytes, &length, &cut);
  if (mResultScratch != nullptr && !cut) {
    text = mResultScratch;
  } else {
    whole = StringEncoding::WideToUtf8(value ? value : u"", -1, nullptr, 0, &length);
    text = whole ? whole : "";
    if (whole == nullptr) length = 0;
  }
  lua_State* vm;
  CallFrame frame;
  mFreeOnError = whole;
  const bool closed = CloseFrame(vm, frame);
  mFreeOnError = nullptr;
  if (closed) lua_pushlstring(vm, text, length);
  Free(whole);
  return closed ? 1 : 0;
}

int LuaScriptManager::ReturnObject(ScriptObject* object) {
  lua_State* vm;
  CallFrame frame;
  if (!CloseFrame(vm, frame)) return 0;
  if (object != nullptr && StateOf(object) == frame.state) {
    PushObjectTable(vm, object);
    ReleaseHold(object);
  } else {
    lua_pushnil(vm);
  }
  return 1;
}

int LuaScriptManager::ReturnValue(const Variable& value) {
  lua_State* vm;
  CallFrame frame;
  if (!CloseFrame(vm, frame)) return 0;
  if (frame.hasSelf && value.GetBaseType() == kVarFunction && !value.IsArray()) {
    // A reference that is not in the registry may be a key of the self table.
    lua_rawgeti(vm, LUA_REGISTRYINDEX, value.GetFunction());
    if (lua_isnil(vm, -1)) {
      lua_pop(vm, 1);
      lua_pushlightuserdata(vm, reinterpret_cast<void*>(std::intptr_t(value.GetFunction())));
      lua_rawget(vm, 1);
    }
    return 1;
  }
  PushVariable(vm, value);
  return 1;
}

void LuaScriptManager::SetError(const char16_t* text) { mPendingError = text ? text : u""; }

// ---- function references ----

int LuaScriptManager::StoreFunctionRef(ScriptObject* object, int key, int argIndex) {
  CallFrame* frame = TopFrame();
  if (frame == nullptr || object == nullptr || argIndex < 0) return 0;
  lua_State* vm = frame->vm;
  const int at = argIndex + (frame->hasSelf ? 2 : 1);
  if (at > lua_gettop(vm) || !lua_isfunction(vm, at)) return 0;
  if (!PushObjectTable(vm, object)) {
    lua_pop(vm, 1);
    return 0;
  }
  lua_pushlightuserdata(vm, reinterpret_cast<void*>(std::intptr_t(key)));
  lua_pushvalue(vm, at);
  lua_rawset(vm, -3);
  lua_pop(vm, 1);
  return key;
}

int LuaScriptManager::RefFunctionArg(int argIndex) {
  CallFrame* frame = TopFrame();
  if (frame == nullptr || argIndex < 0) return 0;
  const int at = argIndex + (frame->hasSelf ? 2 : 1);
  if (at > lua_gettop(frame->vm) || !lua_isfunction(frame->vm, at)) return 0;
  lua_pushvalue(frame->vm, at);
  return luaL_ref(frame->vm, LUA_REGISTRYINDEX);
}

void LuaScriptManager::ReleaseFunctionRef(ScriptObject* object, int& key) {
  if (object != nullptr && key != 0 && StateOf(object) != nullptr) {
    lua_State* vm = VMFor(StateOf(object));
    if (PushObjectTable(vm, object)) {
      lua_pushlightuserdata(vm, reinterpret_cast<void*>(std::intptr_t(key)));
      lua_pushnil(vm);
      lua_rawset(vm, -3);
    }
    lua_pop(vm, 1);
  }
  key = 0;
}

void LuaScriptManager::ReleaseRef(int& reference) {
  if (reference != 0 && reference != LUA_NOREF && reference != LUA_REFNIL)
    luaL_unref(ActiveVM(), LUA_REGISTRYINDEX, reference);
  reference = 0;
}

int LuaScriptManager::MoveRefToObject(ScriptObject* object, int key, int reference) {
  if (object == nullptr || StateOf(object) == nullptr) return 0;
  lua_State* vm = VMFor(StateOf(object));
  if (!ZOLVA_ASSERT(PushObjectTable(vm, object))) {
    lua_pop(vm, 1);
    return 0;
  }
  lua_pushlightuserdata(vm, reinterpret_cast<void*>(std::intptr_t(key)));
  lua_rawgeti(vm, LUA_REGISTRYINDEX, reference);
  lua_rawset(vm, -3);
  lua_pop(vm, 1);
  luaL_unref(vm, LUA_REGISTRYINDEX, reference);
  return key;
}

} // namespace Zolva
