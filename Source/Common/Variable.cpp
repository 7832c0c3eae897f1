/*
 * Implements Variable, a tree of named values. Each node owns a copy of its text or bytes and its
 * child nodes. An array node also owns a count child "#" that AddChild, RemoveChild and
 * SetArrayLength keep equal to the number of elements, and an array of maps owns a template map
 * that new elements are copied from. Scalar setters go through Become, which frees the old
 * contents but keeps the name and numeric key, and StoreInteger and StoreNumber narrow a number
 * into the current type. Copies are deep, and LookupIn walks path strings one segment at a time
 * for Find, Lookup and FindOrCreate.
 */
#include "Common/Variable.h"
#include "Common/Assert.h"
#include "Common/Memory.h"

#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace Zolva {

namespace {

// Float-to-integer truncation as the x86 instructions do it: a value that does not fit
// (or NaN) gives the "integer indefinite" value instead of undefined behaviour.
int TruncateToInt32(double value) {
  // Any value strictly between those bounds truncates toward zero into range: -2147483648.9 gives
  // -2147483648 and 2147483647.9 gives 2147483647, while 2147483648.0 falls back to the minimum.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return std::numeric_limits<std::int32_t>::min();
  return int(value);
}

_int64 TruncateToInt64(double value) {
  // Both bounds are exactly 2 to the 63rd, so the lower bound itself is accepted and the upper one
  // is not.
  if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return std::numeric_limits<_int64>::min();
  return _int64(value);
}

float NarrowToFloat(double value) {
  // Finite doubles beyond float's range become a signed infinity rather than relying on the plain
  // cast.
  if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return float(value);
}

// Text, objects and maps have no number; neither do byte strings here, whose first bits
// would be a pointer.
bool HasNoNumber(_dword base) {
  return base == kVarString || base == kVarObject || base == kVarMap || base == kVarBytes;
}

// A null text counts as length 0, so SetString stores no allocation for it.
_dword TextLength(const char16_t* text) {
  _dword length = 0;
  if (text != nullptr) {
    while (text[length] != 0) length++;
  }
  return length;
}

// Builds "[index]" by collecting the digits backwards and then reversing them into name: 42 gives
// "[42]". A 32-bit index has at most 10 digits, so both buffers are large enough.
WString ElementName(_dword index) {
  char16_t digits[16];
  int count = 0;
  do {
    digits[count++] = char16_t(u'0' + index % 10);
    index /= 10;
  } while (index > 0);
  char16_t name[20];
  int length = 0;
  name[length++] = u'[';
  while (count > 0) name[length++] = digits[--count];
  name[length++] = u']';
  return WString(name, length);
}

} // namespace

// ---------------------------------------------------------------- life cycle

Variable::Variable(const WString& name, _dword type) : mName(name), mType(type) { InitShape(); }

// The members start at their defaults, which CopyContents relies on.
Variable::Variable(const Variable& other) { CopyContents(other); }

Variable::Variable(Variable&& other) noexcept
    : mName(std::move(other.mName)),
      mType(other.mType),
      mValue(other.mValue),
      mNumericKey(other.mNumericKey),
      mHasNumericKey(other.mHasNumericKey),
      mTemplate(other.mTemplate),
      mCount(other.mCount),
      mChildren(std::move(other.mChildren)) {
  // The source is reset by hand to the null shape so its destructor frees nothing that now belongs
  // to this object.
  other.mType = kVarAuto;
  std::memset(&other.mValue, 0, sizeof(other.mValue));
  other.mNumericKey = 0;
  other.mHasNumericKey = false;
  other.mTemplate = nullptr;
  other.mCount = nullptr;
}

Variable& Variable::operator=(const Variable& other) {
  CopyFrom(other);
  return *this;
}

Variable& Variable::operator=(Variable&& other) noexcept {
  if (this != &other) {
    // Taken out first: other may live inside this tree, which the swap hands to taken.
    Variable taken(std::move(other));
    // After the swaps, taken holds this variable's old contents and frees them when it goes out of
    // scope.
    std::swap(mName, taken.mName);
    std::swap(mType, taken.mType);
    std::swap(mValue, taken.mValue);
    std::swap(mNumericKey, taken.mNumericKey);
    std::swap(mHasNumericKey, taken.mHasNumericKey);
    std::swap(mTemplate, taken.mTemplate);
    std::swap(mCount, taken.mCount);
    mChildren.Swap(taken.mChildren);
  }
  return *this;
}

Variable::~Variable() { Clear(); }

const Variable& Variable::Null() {
  static const Variable sNull;
  return sNull;
}

// Only a value whose every member matches a default-constructed Variable counts as null, so a
// named or keyed empty variable is not null.
bool Variable::IsNull() const noexcept {
  return mType == kVarAuto && mName.IsEmpty() && mValue.raw == 0 && !mHasNumericKey && mTemplate == nullptr &&
         mCount == nullptr && mChildren.IsEmpty();
}

// Only array types get a count child, typed UInt32 and named "#". Only arrays whose base type is a
// map get a template. Either allocation may fail and leave the pointer null, which every user
// checks.
void Variable::InitShape() {
  if (!IsArray()) return;
  mCount = new (std::nothrow) Variable(WString(u"#"), kVarUInt32);
  if (GetBaseType() == kVarMap) mTemplate = new (std::nothrow) Variable(WString(), kVarMap);
}

// Chooses what to free by mType, so mType must still describe the old value when this runs.
void Variable::FreeValue() noexcept {
  if (mType == kVarString)
    Free(mValue.string);
  else if (mType == kVarBytes)
    Free(mValue.bytes.data);
  std::memset(&mValue, 0, sizeof(mValue));
}

void Variable::Reset(const WString& name, _dword type) {
  // Clear resets mName, which would empty name if it refers to our own name.
  WString keep(name); // name may be our own
  Clear();
  mName = std::move(keep);
  mType = type;
  InitShape();
}

// Deletes owned children, count and template recursively through their destructors, then leaves
// every member as in a default-constructed Variable.
void Variable::Clear() {
  FreeValue();
  mName = WString();
  mType = kVarAuto;
  mNumericKey = 0;
  mHasNumericKey = false;
  delete mCount;
  mCount = nullptr;
  delete mTemplate;
  mTemplate = nullptr;
  for (Variable* child : mChildren) delete child;
  mChildren.Release();
}

// Like Clear but keeps mName, mNumericKey and mHasNumericKey, and sets the new type without
// creating a count child or template.
void Variable::Become(_dword type) {
  FreeValue();
  delete mCount;
  mCount = nullptr;
  delete mTemplate;
  mTemplate = nullptr;
  for (Variable* child : mChildren) delete child;
  mChildren.Release();
  mType = type;
}

void Variable::CopyContents(const Variable& other) {
  mName = other.mName;
  mType = other.mType;
  // The union is copied bit for bit. For strings and bytes the copied pointer is cleared before
  // SetString or SetBytes runs, because those free the current pointer, which would otherwise be
  // the other variable's buffer.
  mValue = other.mValue;
  if (mType == kVarString) {
    mValue.string = nullptr;
    SetString(other.mValue.string);
  } else if (mType == kVarBytes) {
    mValue.bytes.data = nullptr;
    mValue.bytes.length = 0;
    SetBytes(other.mValue.bytes.data, other.mValue.bytes.length);
  }
  mNumericKey = other.mNumericKey;
  mHasNumericKey = other.mHasNumericKey;
  if (other.mCount != nullptr) mCount = new (std::nothrow) Variable(*other.mCount);
  if (other.mTemplate != nullptr) mTemplate = new (std::nothrow) Variable(*other.mTemplate);
  // A child that fails to allocate or to be added is skipped, so a copy made under memory pressure
  // can have fewer children.
  mChildren.Reserve(other.mChildren.Number());
  for (const Variable* child : other.mChildren) {
    Variable* copy = new (std::nothrow) Variable(*child);
    if (copy != nullptr && mChildren.Add(copy) == Array<Variable*>::kInvalidIndex) delete copy;
  }
}

void Variable::CopyFrom(const Variable& other) {
  if (this == &other) return;
  // Copied aside first: other may be a part of this variable, which Clear would free.
  Variable copy(other);
  *this = std::move(copy);
}

// ---------------------------------------------------------------- values

void Variable::SetBool(bool value) {
  Become(kVarBool);
  // Bool, char and integer values fill all 8 bytes of raw, so AsBool can test raw directly.
  mValue.raw = value ? 1 : 0;
}

void Variable::SetChar(char16_t value) {
  Become(kVarChar);
  mValue.raw = value;
}

void Variable::SetInt(int value) {
  Become(kVarInt32);
  StoreInteger(value);
}

void Variable::SetUInt(_dword value) {
  Become(kVarUInt32);
  StoreInteger(value);
}

void Variable::SetInt64(_int64 value) {
  Become(kVarInt64);
  StoreInteger(value);
}

void Variable::SetUInt64(_qword value) {
  Become(kVarUInt64);
  mValue.raw = value;
}

void Variable::SetFloat(float value) {
  Become(kVarFloat);
  mValue.f32 = value;
}

void Variable::SetDouble(double value) {
  Become(kVarDouble);
  mValue.f64 = value;
}

void Variable::SetObject(void* object) {
  Become(kVarObject);
  mValue.object = object;
}

void Variable::SetFunction(int reference) {
  Become(kVarFunction);
  mValue.function = reference;
}

// Become first, because SetString refuses any type other than kVarString.
bool Variable::AssignString(const char16_t* text) {
  Become(kVarString);
  return SetString(text);
}

bool Variable::AssignBytes(const void* data, _dword length) {
  Become(kVarBytes);
  return SetBytes(data, length);
}

bool Variable::SetString(const char16_t* text) {
  if (mType != kVarString) return false;
  _dword length = TextLength(text);
  char16_t* copy = nullptr;
  if (length > 0) {
    // Keeps (length + 1) * 2 within a _dword. Allocation happens before the old text is freed, so
    // a failure keeps the old value, and text may even point at this variable's own string.
    if (length >= 0x3FFFFFFF) return false;
    copy = static_cast<char16_t*>(Allocate((length + 1) * _dword(sizeof(char16_t))));
    if (copy == nullptr) return false;
    CopyBytes(copy, text, (length + 1) * _dword(sizeof(char16_t)));
  }
  Free(mValue.string);
  mValue.string = copy;
  return true;
}

bool Variable::SetBytes(const void* data, _dword length) {
  if (mType != kVarBytes) return false;
  _byte* copy = nullptr;
  // A null data with a nonzero length stores an empty value, with no buffer and length 0.
  if (length > 0 && data != nullptr) {
    copy = static_cast<_byte*>(Allocate(length));
    if (copy == nullptr) return false;
    CopyBytes(copy, data, length);
  }
  Free(mValue.bytes.data);
  mValue.bytes.data = copy;
  mValue.bytes.length = copy != nullptr ? length : 0;
  return true;
}

// The 8-byte value always holds integers widened to 64 bits by their type's signedness,
// so "the first 32 bits" and "the full 64 bits" both read the number itself.
bool Variable::StoreInteger(_int64 value) {
  // Array types hold no scalar. Their count is stored in the count child instead.
  if (IsArray()) return false;
  switch (mType) {
    case kVarBool:
      mValue.raw = value != 0 ? 1 : 0;
      return true;
    case kVarChar:
      mValue.raw = _word(value);
      return true;
    case kVarInt8:
      // Narrowing then widening keeps the sign: 200 stored as Int8 becomes -56, held as
      // 0xFFFFFFFFFFFFFFC8.
      mValue.raw = _qword(_int64(std::int8_t(value)));
      return true;
    case kVarInt16:
      mValue.raw = _qword(_int64(std::int16_t(value)));
      return true;
    case kVarInt32:
      mValue.raw = _qword(_int64(std::int32_t(value)));
      return true;
    case kVarInt64:
      mValue.raw = _qword(value);
      return true;
    case kVarUInt8:
      mValue.raw = _byte(value);
      return true;
    case kVarUInt16:
      mValue.raw = _word(value);
      return true;
    case kVarUInt32:
      mValue.raw = _dword(value);
      return true;
    case kVarUInt64:
      mValue.raw = _qword(value);
      return true;
    case kVarFloat:
      // Zeroing raw first clears the 4 bytes that a float does not cover.
      mValue.raw = 0;
      mValue.f32 = float(value);
      return true;
    case kVarDouble:
      mValue.f64 = double(value);
      return true;
    default:
      return false;
  }
}

// Integer types take the number truncated through 64 bits (4294967295 fits a u32).
bool Variable::StoreNumber(double value) {
  if (IsArray()) return false;
  switch (mType) {
    case kVarBool:
      mValue.raw = value != 0 ? 1 : 0;
      return true;
    case kVarFloat:
      mValue.raw = 0;
      mValue.f32 = NarrowToFloat(value);
      return true;
    case kVarDouble:
      mValue.f64 = value;
      return true;
    default:
      // Covers Char through UInt64. A double of 4294967295.0 becomes the 64-bit integer 4294967295
      // and then fits a UInt32, and 3.7 stores 3.
      if (mType >= kVarChar && mType <= kVarUInt64) return StoreInteger(TruncateToInt64(value));
      return false;
  }
}

_dword Variable::First32() const noexcept {
  _dword first;
  std::memcpy(&first, &mValue, sizeof(first));
  return first;
}

double Variable::AsDouble() const noexcept {
  _dword base = GetBaseType();
  if (base == kVarFloat) return mValue.f32;
  if (base == kVarDouble) return mValue.f64;
  if (HasNoNumber(base)) return 0;
  // Integer types are read from the first 4 bytes as a signed 32-bit value.
  return double(std::int32_t(First32()));
}

int Variable::AsInt() const noexcept {
  _dword base = GetBaseType();
  // Float and double values truncate toward zero, and anything out of range or NaN gives INT_MIN,
  // so 1e10 reads as -2147483648.
  if (base == kVarFloat) return TruncateToInt32(mValue.f32);
  if (base == kVarDouble) return TruncateToInt32(mValue.f64);
  if (HasNoNumber(base)) return 0;
  return std::int32_t(First32());
}

_int64 Variable::AsInt64() const noexcept {
  _dword base = GetBaseType();
  if (base == kVarFloat) return TruncateToInt32(mValue.f32);
  if (base == kVarDouble) return TruncateToInt32(mValue.f64);
  if (HasNoNumber(base)) return 0;
  return _int64(mValue.raw);
}

_qword Variable::AsUInt64() const noexcept {
  _dword base = GetBaseType();
  if (base == kVarFloat) return _dword(TruncateToInt64(mValue.f32));
  if (base == kVarDouble) return _dword(TruncateToInt64(mValue.f64));
  if (HasNoNumber(base)) return 0;
  return mValue.raw;
}

bool Variable::AsBool() const noexcept {
  // An array or map is true even when it has no children.
  if (IsArray() || IsMap()) return true; // a table is true in scripts
  switch (mType) {
    case kVarAuto:
    case kVarNone:
      return false;
    case kVarFloat:
    case kVarDouble:
      return AsDouble() != 0;
    case kVarString:
      // An empty string is stored with no allocation, so "" is false here.
      return mValue.string != nullptr;
    case kVarBytes:
      return mValue.bytes.data != nullptr;
    case kVarObject:
      return mValue.object != nullptr;
    case kVarFunction:
      return mValue.function != 0;
    default:
      return mValue.raw != 0;
  }
}

const char16_t* Variable::GetString() const noexcept {
  // Never returns null, so callers can read the result directly.
  return mType == kVarString && mValue.string != nullptr ? mValue.string : u"";
}

const _byte* Variable::GetBytes() const noexcept { return mType == kVarBytes ? mValue.bytes.data : nullptr; }

_dword Variable::GetBytesLength() const noexcept { return mType == kVarBytes ? mValue.bytes.length : 0; }

void* Variable::AsObject() const noexcept { return mType == kVarObject ? mValue.object : nullptr; }

int Variable::GetFunction() const noexcept { return mType == kVarFunction ? mValue.function : 0; }

// ---------------------------------------------------------------- children

bool Variable::IsIndexValid(_dword index) const noexcept { return mChildren.IsIndexValid(index); }

// The child pointers are never expected to be null, but a null one is also mapped to the null
// Variable.
const Variable& Variable::GetChild(_dword index) const {
  // clang-format off
  if (!ZOLVA_ASSERT(IsIndexValid( index ))) return Null();
  // clang-format on
  const Variable* child = mChildren[index];
  return child != nullptr ? *child : Null();
}

Variable* Variable::ChildAt(_dword index) noexcept { return index < mChildren.Number() ? mChildren[index] : nullptr; }

Variable* Variable::AddChild(const WString& name, _dword type) {
  Variable* child = new (std::nothrow) Variable(name, type);
  if (child == nullptr) return nullptr;
  if (mChildren.Add(child) == Array<Variable*>::kInvalidIndex) {
    delete child;
    return nullptr;
  }
  // Map children do not change any count, so only arrays update the "#" child.
  if (IsArray()) UpdateCount();
  return child;
}

bool Variable::RemoveChild(_dword index) {
  // clang-format off
  if (!ZOLVA_ASSERT(IsIndexValid( index ))) return false;
  // clang-format on
  delete mChildren[index];
  mChildren.Remove(index);
  if (IsArray()) UpdateCount();
  return true;
}

void Variable::UpdateCount() {
  // The count child is typed UInt32, so StoreInteger keeps the low 32 bits of the number.
  if (mCount != nullptr) mCount->StoreInteger(mChildren.Number());
}

bool Variable::SetArrayLength(_dword count) {
  if (!IsArray()) return false;
  // Names continue from the current count: an array with 2 elements given count 3 appends "[2]",
  // "[3]" and "[4]". The loop stops at the first failed allocation, and the count child then
  // matches what was actually added.
  mChildren.Reserve(mChildren.Number() + count);
  for (_dword i = 0; i < count; i++) {
    WString name = ElementName(mChildren.Number());
    // A copy of the template carries the template's fields but its name, so the name is set
    // afterwards in both cases.
    Variable* element = mTemplate != nullptr ? new (std::nothrow) Variable(*mTemplate)
                                             : new (std::nothrow) Variable(name, GetBaseType());
    if (element == nullptr) break;
    element->mName = std::move(name);
    if (mChildren.Add(element) == Array<Variable*>::kInvalidIndex) {
      delete element;
      break;
    }
  }
  UpdateCount();
  return true;
}

Variable* Variable::ChildNamed(const char16_t* name, _dword length) const noexcept {
  for (Variable* child : mChildren) {
    // The lengths are compared first so the byte comparison never reads past either name. Among
    // duplicate names, the first child wins.
    if (child->mName.Length() == length && SameBytes(child->mName.CStr(), name, length * _dword(sizeof(char16_t))))
      return child;
  }
  return nullptr;
}

// ---------------------------------------------------------------- paths

template <typename Self>
Self* Variable::LookupIn(Self* variable, const char16_t* path) {
  // Both a null and an empty path return the starting variable itself.
  if (path == nullptr) return variable;
  while (*path != 0) {
    // The segment runs to the first ".", "[" or "#" after its first character.
    const char16_t* end = path + 1;
    while (*end != 0 && *end != u'.' && *end != u'[' && *end != u'#') end++;
    // The "." separator is skipped, while "[" and "#" start the next segment. So "list[2].name"
    // walks "list", "[2]" and then "name", and "list#" walks "list" and then "#".
    const char16_t* rest = *end == u'.' ? end + 1 : end;
    _dword length = _dword(end - path);

    Self* next = nullptr;
    if (*path == u'[' && variable->IsArray()) {
      // Only "[digits]" selects an element; anything else is looked up as a name.
      _dword index = 0;
      bool fits = true;
      const char16_t* c = path + 1;
      // Digits stop at the first non-digit. Once another digit could overflow 32 bits, fits is
      // cleared and further digits are ignored.
      for (; c < end && *c >= u'0' && *c <= u'9'; c++) {
        if (index > (0xFFFFFFFFu - 9) / 10)
          fits = false;
        else
          index = index * 10 + _dword(*c - u'0');
      }
      // It must be at least one digit followed by "]" that ends the segment and is in range: "[2]"
      // selects element 2, but "[2x]", "[]" and "[99]" on a short array fall through to the name
      // lookups.
      if (c > path + 1 && c + 1 == end && *c == u']' && fits && index < variable->mChildren.Number())
        next = variable->mChildren[index];
    }
    // Then come the named children, then the template's fields (the template's own field, not an
    // element's), and last the "#" count child.
    if (next == nullptr) next = variable->ChildNamed(path, length);
    if (next == nullptr && variable->mTemplate != nullptr) next = variable->mTemplate->ChildNamed(path, length);
    if (next == nullptr && variable->mCount != nullptr && variable->mCount->mName.Length() == length &&
        SameBytes(variable->mCount->mName.CStr(), path, length * _dword(sizeof(char16_t))))
      next = variable->mCount;
    if (next == nullptr) return nullptr;
    variable = next;
    path = rest;
  }
  return variable;
}

const Variable& Variable::Find(const char16_t* path) const {
  const Variable* found = LookupIn(this, path);
  return found != nullptr ? *found : Null();
}

Variable* Variable::Lookup(const char16_t* path) { return LookupIn(this, path); }

// Steps 3 and 4 of find-or-create, on this variable as the parent.
Variable* Variable::AddLeaf(const char16_t* leaf, _dword length, _dword type, bool append) {
  // Without append, an existing child of that name is reused, so repeated calls do not create
  // duplicates.
  auto findOrAppend = [leaf, length, type, append](Variable& parent) -> Variable* {
    if (!append) {
      Variable* existing = parent.ChildNamed(leaf, length);
      if (existing != nullptr) return existing;
    }
    return parent.AddChild(WString(leaf, int(length)), type);
  };

  Variable& subvar = *this;
  if (!subvar.IsArray()) return findOrAppend(subvar);
  // An array's fields live in its template; every element keeps the template's shape.
  if (!ZOLVA_ASSERT(subvar.mTemplate != _null)) return nullptr;
  // Adding the field to the template and to each existing element keeps them all the same shape.
  // Elements made later by SetArrayLength copy the template and so get it too. The template's
  // field is returned.
  Variable* field = findOrAppend(*subvar.mTemplate);
  for (Variable* element : subvar.mChildren) findOrAppend(*element);
  return field;
}

Variable* Variable::FindOrCreate(const char16_t* path, _dword type) {
  if (path == nullptr) path = u"";
  _dword length = TextLength(path);
  _dword parentLength = length;
  while (parentLength > 0 && path[parentLength - 1] != u'.') parentLength--;
  const char16_t* leaf = path + parentLength;
  _dword leafLength = length - parentLength;
  if (parentLength > 0) parentLength--; // drop the "."

  Variable* parent = this;
  if (parentLength > 0) {
    // The parent path uses the full lookup syntax, so a parent such as "list[2]" selects an
    // element.
    parent = Lookup(WString(path, int(parentLength)));
    if (parent == nullptr) {
      // Missing parents become maps. Find the deepest existing ancestor, trying the
      // parent path cut at each "." from the right, then create the pieces after it.
      parent = this;
      _dword start = 0;
      // For "a.b": if "a" exists, start becomes 2 and only "b" is created. Otherwise no "." is
      // left, parent stays this and start stays 0, so both "a" and "b" are created. A leading "."
      // (end 0) falls back to this.
      for (_dword end = parentLength; end-- > 0;) {
        if (path[end] != u'.') continue;
        Variable* ancestor = end > 0 ? Lookup(WString(path, int(end))) : this;
        if (ancestor != nullptr) {
          parent = ancestor;
          start = end + 1;
          break;
        }
      }
      // Each piece is created as a map, or reused if it exists. start passes parentLength after
      // the last piece and ends the loop.
      while (start <= parentLength) {
        _dword stop = start;
        while (stop < parentLength && path[stop] != u'.') stop++;
        parent = parent->AddLeaf(path + start, stop - start, kVarMap, false);
        if (parent == nullptr) return nullptr;
        start = stop + 1;
      }
    }
  }
  // An empty path always appends: script conversion adds unnamed children and names them
  // afterwards, so an earlier child that kept the name "" must not be taken again.
  return parent->AddLeaf(leaf, leafLength, type, length == 0);
}

} // namespace Zolva
