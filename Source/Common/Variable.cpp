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
  if (!(value > -2147483649.0 && value < 2147483648.0))
    return std::numeric_limits<std::int32_t>::min();
  return int(value);
}

_int64 TruncateToInt64(double value) {
  if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
    return std::numeric_limits<_int64>::min();
  return _int64(value);
}

float NarrowToFloat(double value) {
  if (value > std::numeric_limits<float>::max())
    return std::numeric_limits<float>::infinity();
  if (value < -std::numeric_limits<float>::max())
    return -std::numeric_limits<float>::infinity();
  return float(value);
}

// Text, objects and maps have no number; neither do byte strings here, whose first bits
// would be a pointer.
bool HasNoNumber(_dword base) {
  return base == cVarString || base == cVarObject || base == cVarMap || base == cVarBytes;
}

_dword TextLength(const char16_t* text) {
  _dword length = 0;
  if (text != _null) {
    while (text[length] != 0)
      length++;
  }
  return length;
}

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
  while (count > 0)
    name[length++] = digits[--count];
  name[length++] = u']';
  return WString(name, length);
}

} // namespace

// ---------------------------------------------------------------- life cycle

Variable::Variable(const WString& name, _dword type) : mName(name), mType(type) {
  InitShape();
}

Variable::Variable(const Variable& other) {
  CopyContents(other);
}

Variable::Variable(Variable&& other) noexcept
    : mName(std::move(other.mName)), mType(other.mType), mValue(other.mValue),
      mNumericKey(other.mNumericKey), mHasNumericKey(other.mHasNumericKey),
      mTemplate(other.mTemplate), mCount(other.mCount), mChildren(std::move(other.mChildren)) {
  other.mType = cVarAuto;
  std::memset(&other.mValue, 0, sizeof(other.mValue));
  other.mNumericKey = 0;
  other.mHasNumericKey = false;
  other.mTemplate = _null;
  other.mCount = _null;
}

Variable& Variable::operator=(const Variable& other) {
  CopyFrom(other);
  return *this;
}

Variable& Variable::operator=(Variable&& other) noexcept {
  if (this != &other) {
    // Taken out first: other may live inside this tree, which the swap hands to taken.
    Variable taken(std::move(other));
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

Variable::~Variable() {
  Clear();
}

const Variable& Variable::Null() {
  static const Variable sNull;
  return sNull;
}

bool Variable::IsNull() const noexcept {
  return mType == cVarAuto && mName.IsEmpty() && mValue.raw == 0 && !mHasNumericKey &&
         mTemplate == _null && mCount == _null && mChildren.IsEmpty();
}

void Variable::InitShape() {
  if (!IsArray())
    return;
  mCount = new (std::nothrow) Variable(WString(u"#"), cVarUInt32);
  if (GetBaseType() == cVarMap)
    mTemplate = new (std::nothrow) Variable(WString(), cVarMap);
}

void Variable::FreeValue() noexcept {
  if (mType == cVarString)
    Free(mValue.string);
  else if (mType == cVarBytes)
    Free(mValue.bytes.data);
  std::memset(&mValue, 0, sizeof(mValue));
}

void Variable::Reset(const WString& name, _dword type) {
  WString keep(name); // name may be our own
  Clear();
  mName = std::move(keep);
  mType = type;
  InitShape();
}

void Variable::Clear() {
  FreeValue();
  mName = WString();
  mType = cVarAuto;
  mNumericKey = 0;
  mHasNumericKey = false;
  delete mCount;
  mCount = _null;
  delete mTemplate;
  mTemplate = _null;
  for (Variable* child : mChildren)
    delete child;
  mChildren.Release();
}

void Variable::Become(_dword type) {
  FreeValue();
  delete mCount;
  mCount = _null;
  delete mTemplate;
  mTemplate = _null;
  for (Variable* child : mChildren)
    delete child;
  mChildren.Release();
  mType = type;
}

void Variable::CopyContents(const Variable& other) {
  mName = other.mName;
  mType = other.mType;
  mValue = other.mValue;
  if (mType == cVarString) {
    mValue.string = _null;
    SetString(other.mValue.string);
  } else if (mType == cVarBytes) {
    mValue.bytes.data = _null;
    mValue.bytes.length = 0;
    SetBytes(other.mValue.bytes.data, other.mValue.bytes.length);
  }
  mNumericKey = other.mNumericKey;
  mHasNumericKey = other.mHasNumericKey;
  if (other.mCount != _null)
    mCount = new (std::nothrow) Variable(*other.mCount);
  if (other.mTemplate != _null)
    mTemplate = new (std::nothrow) Variable(*other.mTemplate);
  mChildren.Reserve(other.mChildren.Number());
  for (const Variable* child : other.mChildren) {
    Variable* copy = new (std::nothrow) Variable(*child);
    if (copy != _null && mChildren.Add(copy) == Array<Variable*>::cInvalidIndex)
      delete copy;
  }
}

void Variable::CopyFrom(const Variable& other) {
  if (this == &other)
    return;
  // Copied aside first: other may be a part of this variable, which Clear would free.
  Variable copy(other);
  *this = std::move(copy);
}

// ---------------------------------------------------------------- values

void Variable::SetBool(bool value) {
  Become(cVarBool);
  mValue.raw = value ? 1 : 0;
}

void Variable::SetChar(char16_t value) {
  Become(cVarChar);
  mValue.raw = value;
}

void Variable::SetInt(int value) {
  Become(cVarInt32);
  StoreInteger(value);
}

void Variable::SetUInt(_dword value) {
  Become(cVarUInt32);
  StoreInteger(value);
}

void Variable::SetInt64(_int64 value) {
  Become(cVarInt64);
  StoreInteger(value);
}

void Variable::SetUInt64(_qword value) {
  Become(cVarUInt64);
  mValue.raw = value;
}

void Variable::SetFloat(float value) {
  Become(cVarFloat);
  mValue.f32 = value;
}

void Variable::SetDouble(double value) {
  Become(cVarDouble);
  mValue.f64 = value;
}

void Variable::SetObject(void* object) {
  Become(cVarObject);
  mValue.object = object;
}

void Variable::SetFunction(int reference) {
  Become(cVarFunction);
  mValue.function = reference;
}

bool Variable::AssignString(const char16_t* text) {
  Become(cVarString);
  return SetString(text);
}

bool Variable::AssignBytes(const void* data, _dword length) {
  Become(cVarBytes);
  return SetBytes(data, length);
}

bool Variable::SetString(const char16_t* text) {
  if (mType != cVarString)
    return false;
  _dword length = TextLength(text);
  char16_t* copy = _null;
  if (length > 0) {
    if (length >= 0x3FFFFFFF)
      return false;
    copy = static_cast<char16_t*>(Allocate((length + 1) * _dword(sizeof(char16_t))));
    if (copy == _null)
      return false;
    CopyBytes(copy, text, (length + 1) * _dword(sizeof(char16_t)));
  }
  Free(mValue.string);
  mValue.string = copy;
  return true;
}

bool Variable::SetBytes(const void* data, _dword length) {
  if (mType != cVarBytes)
    return false;
  _byte* copy = _null;
  if (length > 0 && data != _null) {
    copy = static_cast<_byte*>(Allocate(length));
    if (copy == _null)
      return false;
    CopyBytes(copy, data, length);
  }
  Free(mValue.bytes.data);
  mValue.bytes.data = copy;
  mValue.bytes.length = copy != _null ? length : 0;
  return true;
}

// The 8-byte value always holds integers widened to 64 bits by their type's signedness,
// so "the first 32 bits" and "the full 64 bits" both read the number itself.
bool Variable::StoreInteger(_int64 value) {
  if (IsArray())
    return false;
  switch (mType) {
  case cVarBool: mValue.raw = value != 0 ? 1 : 0; return true;
  case cVarChar: mValue.raw = _word(value); return true;
  case cVarInt8: mValue.raw = _qword(_int64(std::int8_t(value))); return true;
  case cVarInt16: mValue.raw = _qword(_int64(std::int16_t(value))); return true;
  case cVarInt32: mValue.raw = _qword(_int64(std::int32_t(value))); return true;
  case cVarInt64: mValue.raw = _qword(value); return true;
  case cVarUInt8: mValue.raw = _byte(value); return true;
  case cVarUInt16: mValue.raw = _word(value); return true;
  case cVarUInt32: mValue.raw = _dword(value); return true;
  case cVarUInt64: mValue.raw = _qword(value); return true;
  case cVarFloat:
    mValue.raw = 0;
    mValue.f32 = float(value);
    return true;
  case cVarDouble: mValue.f64 = double(value); return true;
  default: return false;
  }
}

// Integer types take the number truncated through 64 bits (4294967295 fits a u32).
bool Variable::StoreNumber(double value) {
  if (IsArray())
    return false;
  switch (mType) {
  case cVarBool: mValue.raw = value != 0 ? 1 : 0; return true;
  case cVarFloat:
    mValue.raw = 0;
    mValue.f32 = NarrowToFloat(value);
    return true;
  case cVarDouble: mValue.f64 = value; return true;
  default:
    if (mType >= cVarChar && mType <= cVarUInt64)
      return StoreInteger(TruncateToInt64(value));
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
  if (base == cVarFloat)
    return mValue.f32;
  if (base == cVarDouble)
    return mValue.f64;
  if (HasNoNumber(base))
    return 0;
  return double(std::int32_t(First32()));
}

int Variable::AsInt() const noexcept {
  _dword base = GetBaseType();
  if (base == cVarFloat)
    return TruncateToInt32(mValue.f32);
  if (base == cVarDouble)
    return TruncateToInt32(mValue.f64);
  if (HasNoNumber(base))
    return 0;
  return std::int32_t(First32());
}

_int64 Variable::AsInt64() const noexcept {
  _dword base = GetBaseType();
  if (base == cVarFloat)
    return TruncateToInt32(mValue.f32);
  if (base == cVarDouble)
    return TruncateToInt32(mValue.f64);
  if (HasNoNumber(base))
    return 0;
  return _int64(mValue.raw);
}

_qword Variable::AsUInt64() const noexcept {
  _dword base = GetBaseType();
  if (base == cVarFloat)
    return _dword(TruncateToInt64(mValue.f32));
  if (base == cVarDouble)
    return _dword(TruncateToInt64(mValue.f64));
  if (HasNoNumber(base))
    return 0;
  return mValue.raw;
}

bool Variable::AsBool() const noexcept {
  if (IsArray() || IsMap())
    return true; // a table is true in scripts
  switch (mType) {
  case cVarAuto:
  case cVarNone: return false;
  case cVarFloat:
  case cVarDouble: return AsDouble() != 0;
  case cVarString: return mValue.string != _null;
  case cVarBytes: return mValue.bytes.data != _null;
  case cVarObject: return mValue.object != _null;
  case cVarFunction: return mValue.function != 0;
  default: return mValue.raw != 0;
  }
}

const char16_t* Variable::GetString() const noexcept {
  return mType == cVarString && mValue.string != _null ? mValue.string : u"";
}

const _byte* Variable::GetBytes() const noexcept {
  return mType == cVarBytes ? mValue.bytes.data : _null;
}

_dword Variable::GetBytesLength() const noexcept {
  return mType == cVarBytes ? mValue.bytes.length : 0;
}

void* Variable::AsObject() const noexcept {
  return mType == cVarObject ? mValue.object : _null;
}

int Variable::GetFunction() const noexcept {
  return mType == cVarFunction ? mValue.function : 0;
}

// ---------------------------------------------------------------- children

bool Variable::IsIndexValid(_dword index) const noexcept {
  return mChildren.IsIndexValid(index);
}

const Variable& Variable::GetChild(_dword index) const {
  if (!ZOLVA_ASSERT(IsIndexValid( index )))
    return Null();
  const Variable* child = mChildren[index];
  return child != _null ? *child : Null();
}

Variable* Variable::ChildAt(_dword index) noexcept {
  return index < mChildren.Number() ? mChildren[index] : _null;
}

Variable* Variable::AddChild(const WString& name, _dword type) {
  Variable* child = new (std::nothrow) Variable(name, type);
  if (child == _null)
    return _null;
  if (mChildren.Add(child) == Array<Variable*>::cInvalidIndex) {
    delete child;
    return _null;
  }
  if (IsArray())
    UpdateCount();
  return child;
}

bool Variable::RemoveChild(_dword index) {
  if (!ZOLVA_ASSERT(IsIndexValid( index )))
    return false;
  delete mChildren[index];
  mChildren.Remove(index);
  if (IsArray())
    UpdateCount();
  return true;
}

void Variable::UpdateCount() {
  if (mCount != _null)
    mCount->StoreInteger(mChildren.Number());
}

bool Variable::SetArrayLength(_dword count) {
  if (!IsArray())
    return false;
  mChildren.Reserve(mChildren.Number() + count);
  for (_dword i = 0; i < count; i++) {
    WString name = ElementName(mChildren.Number());
    Variable* element = mTemplate != _null ? new (std::nothrow) Variable(*mTemplate)
                                           : new (std::nothrow) Variable(name, GetBaseType());
    if (element == _null)
      break;
    element->mName = std::move(name);
    if (mChildren.Add(element) == Array<Variable*>::cInvalidIndex) {
      delete element;
      break;
    }
  }
  UpdateCount();
  return true;
}

Variable* Variable::ChildNamed(const char16_t* name, _dword length) const noexcept {
  for (Variable* child : mChildren) {
    if (child->mName.Length() == length &&
        SameBytes(child->mName.CStr(), name, length * _dword(sizeof(char16_t))))
      return child;
  }
  return _null;
}

// ---------------------------------------------------------------- paths

template <typename Self>
Self* Variable::LookupIn(Self* variable, const char16_t* path) {
  if (path == _null)
    return variable;
  while (*path != 0) {
    // The segment runs to the first ".", "[" or "#" after its first character.
    const char16_t* end = path + 1;
    while (*end != 0 && *end != u'.' && *end != u'[' && *end != u'#')
      end++;
    const char16_t* rest = *end == u'.' ? end + 1 : end;
    _dword length = _dword(end - path);

    Self* next = _null;
    if (*path == u'[' && variable->IsArray()) {
      // Only "[digits]" selects an element; anything else is looked up as a name.
      _dword index = 0;
      bool fits = true;
      const char16_t* c = path + 1;
      for (; c < end && *c >= u'0' && *c <= u'9'; c++) {
        if (index > (0xFFFFFFFFu - 9) / 10)
          fits = false;
        else
          index = index * 10 + _dword(*c - u'0');
      }
      if (c > path + 1 && c + 1 == end && *c == u']' && fits && index < variable->mChildren.Number())
        next = variable->mChildren[index];
    }
    if (next == _null)
      next = variable->ChildNamed(path, length);
    if (next == _null && variable->mTemplate != _null)
      next = variable->mTemplate->ChildNamed(path, length);
    if (next == _null && variable->mCount != _null && variable->mCount->mName.Length() == length &&
        SameBytes(variable->mCount->mName.CStr(), path, length * _dword(sizeof(char16_t))))
      next = variable->mCount;
    if (next == _null)
      return _null;
    variable = next;
    path = rest;
  }
  return variable;
}

const Variable& Variable::Find(const char16_t* path) const {
  const Variable* found = LookupIn(this, path);
  return found != _null ? *found : Null();
}

Variable* Variable::Lookup(const char16_t* path) {
  return LookupIn(this, path);
}

// Steps 3 and 4 of find-or-create, on this variable as the parent.
Variable* Variable::AddLeaf(const char16_t* leaf, _dword length, _dword type, bool append) {
  auto findOrAppend = [leaf, length, type, append](Variable& parent) -> Variable* {
    if (!append) {
      Variable* existing = parent.ChildNamed(leaf, length);
      if (existing != _null)
        return existing;
    }
    return parent.AddChild(WString(leaf, int(length)), type);
  };

  Variable& subvar = *this;
  if (!subvar.IsArray())
    return findOrAppend(subvar);
  // An array's fields live in its template; every element keeps the template's shape.
  if (!ZOLVA_ASSERT(subvar.mTemplate != _null))
    return _null;
  Variable* field = findOrAppend(*subvar.mTemplate);
  for (Variable* element : subvar.mChildren)
    findOrAppend(*element);
  return field;
}

Variable* Variable::FindOrCreate(const char16_t* path, _dword type) {
  if (path == _null)
    path = u"";
  _dword length = TextLength(path);
  _dword parentLength = length;
  while (parentLength > 0 && path[parentLength - 1] != u'.')
    parentLength--;
  const char16_t* leaf = path + parentLength;
  _dword leafLength = length - parentLength;
  if (parentLength > 0)
    parentLength--; // drop the "."

  Variable* parent = this;
  if (parentLength > 0) {
    parent = Lookup(WString(path, int(parentLength)));
    if (parent == _null) {
      // Missing parents become maps. Find the deepest existing ancestor, trying the
      // parent path cut at each "." from the right, then create the pieces after it.
      parent = this;
      _dword start = 0;
      for (_dword end = parentLength; end-- > 0;) {
        if (path[end] != u'.')
          continue;
        Variable* ancestor = end > 0 ? Lookup(WString(path, int(end))) : this;
        if (ancestor != _null) {
          parent = ancestor;
          start = end + 1;
          break;
        }
      }
      while (start <= parentLength) {
        _dword stop = start;
        while (stop < parentLength && path[stop] != u'.')
          stop++;
        parent = parent->AddLeaf(path + start, stop - start, cVarMap, false);
        if (parent == _null)
          return _null;
        start = stop + 1;
      }
    }
  }
  // An empty path always appends: script conversion adds unnamed children and names them
  // afterwards, so an earlier child that kept the name "" must not be taken again.
  return parent->AddLeaf(leaf, leafLength, type, length == 0);
}

} // namespace Zolva
