#pragma once
// Variable: the engine's self-describing value. A named, typed scalar, string or byte
// string, or a map of named children, or an array of elements ("[0]", "[1]", ...) with a
// count child "#" and, for arrays of maps, a template map every element is made from.
// It is what crosses between native code and scripts.
//
// Lookups that fail give the process-wide null Variable (Variable::Null()): a const
// reference, so it can be copied and read but never changed by accident. References and
// pointers into a tree stay valid until that part of the tree is removed or cleared.
#include "Common/WString.h"
#include "Common/Array.h"

namespace Zolva {

// Type codes: the low byte is the base type; bit 8 marks an array.
enum VariableType : _dword {
  kVarAuto = 0, // a conversion picks the type
  kVarNone = 1,
  kVarBool = 2,
  kVarChar = 3, // UTF-16 code unit
  kVarInt8 = 4,
  kVarInt16 = 5,
  kVarInt32 = 6,
  kVarInt64 = 7,
  kVarUInt8 = 8,
  kVarUInt16 = 9,
  kVarUInt32 = 10,
  kVarUInt64 = 11,
  kVarFloat = 12,
  kVarDouble = 13,
  kVarBytes = 14,
  kVarString = 15,
  kVarObject = 16,
  kVarFunction = 17, // registry reference of a script function
  kVarMap = 128,
  kVarArray = 0x100, // flag: combine with a base type, e.g. kVarArray | kVarMap
};

class Variable {
public:
  Variable() noexcept = default;
  explicit Variable(const WString& name, _dword type = kVarAuto);
  Variable(const Variable& other); // deep copy
  Variable(Variable&& other) noexcept;
  Variable& operator=(const Variable& other); // deep copy
  Variable& operator=(Variable&& other) noexcept;
  ~Variable();

  // The process-wide null Variable: type 0, empty name, no children.
  static const Variable& Null();

  // Clears, then sets name and type; arrays get their count child (and template).
  void Reset(const WString& name, _dword type);
  // Frees everything and returns to the null value (empty name, type 0).
  void Clear();
  // Deep copy; safe even when other lives inside this variable.
  void CopyFrom(const Variable& other);

  const WString& GetName() const noexcept { return mName; }
  void SetName(const WString& name) { mName = name; }
  _dword GetType() const noexcept { return mType; }
  _dword GetBaseType() const noexcept { return mType & 0xFF; }
  bool IsArray() const noexcept { return (mType & 0x100) != 0 || (mType & 0xFFFF0000) != 0; }
  bool IsMap() const noexcept { return (mType & 0xFF) == kVarMap; }
  // Same value as the null Variable (also true for copies of it and fresh Variables).
  bool IsNull() const noexcept;

  // Numeric key: the child came from a numeric script table key.
  bool HasNumericKey() const noexcept { return mHasNumericKey; }
  double GetNumericKey() const noexcept { return mNumericKey; }
  void SetNumericKey(double key) noexcept {
    mNumericKey = key;
    mHasNumericKey = true;
  }

  // Scalar setters: the variable becomes that type (children, text or bytes it held are
  // freed; name and numeric key stay).
  void SetBool(bool value);
  void SetChar(char16_t value);
  void SetInt(int value);
  void SetUInt(_dword value);
  void SetInt64(_int64 value);
  void SetUInt64(_qword value);
  void SetFloat(float value);
  void SetDouble(double value);
  void SetObject(void* object); // not owned
  void SetFunction(int reference); // not owned: released through the script manager
  // Become a string or bytes variable holding a copy.
  bool AssignString(const char16_t* text);
  bool AssignBytes(const void* data, _dword length);

  // Only for a variable already of string (bytes) type: replaces the value with a copy.
  // An empty text (length 0) stores no allocation.
  bool SetString(const char16_t* text);
  bool SetBytes(const void* data, _dword length);

  // Converts into the variable's current scalar type (bool by truth, integers by width,
  // float and double by value); false for other types.
  bool StoreInteger(_int64 value);
  bool StoreNumber(double value);

  double AsDouble() const noexcept;
  int AsInt() const noexcept;
  _int64 AsInt64() const noexcept;
  _qword AsUInt64() const noexcept;
  bool AsBool() const noexcept;
  const char16_t* GetString() const noexcept; // "" unless a string with text
  const _byte* GetBytes() const noexcept; // null unless bytes with data
  _dword GetBytesLength() const noexcept;
  void* AsObject() const noexcept; // null unless an object
  // Inline on purpose: <windows.h> may rename it to GetObjectW, consistently per file.
  void* GetObject() const noexcept { return AsObject(); }
  int GetFunction() const noexcept; // 0 unless a function reference

  // Children: map entries or array elements.
  _dword GetChildCount() const noexcept { return mChildren.Number(); }
  // The child at index; out of range is reported and gives the null Variable.
  const Variable& GetChild(_dword index) const;
  Variable* ChildAt(_dword index) noexcept; // null when out of range, no report
  Variable* AddChild(const WString& name, _dword type = kVarAuto);
  bool RemoveChild(_dword index);
  Variable* GetTemplate() const noexcept { return mTemplate; }
  Variable* GetCountChild() const noexcept { return mCount; }

  // Appends count elements named "[i]" (copies of the template, or of the base type) and
  // updates the count child. False for a variable that is not an array.
  bool SetArrayLength(_dword count);

  // Path lookup: "a.b", "list[2].name", "list.#" / "list#" (the count child).
  // Gives the null Variable when nothing matches.
  const Variable& Find(const char16_t* path) const;
  Variable* Lookup(const char16_t* path); // the same, mutable; null when nothing matches
  // Finds the leaf of path or creates it (missing parents become maps; a leaf under an
  // array goes into its template and into every element). Null when it cannot be created.
  // An empty path always appends a new unnamed child.
  Variable* FindOrCreate(const char16_t* path, _dword type = kVarAuto);

private:
  union Value {
    _qword raw; // the full 8 bytes; numbers are kept widened to 64 bits
    bool boolean;
    char16_t character;
    float f32;
    double f64;
    struct {
      _byte* data;
      _dword length;
    } bytes;
    char16_t* string;
    void* object;
    int function;
  };

  void InitShape(); // count child and template for array types
  void FreeValue() noexcept; // owned text or bytes
  void Become(_dword type);
  void CopyContents(const Variable& other);
  _dword First32() const noexcept;
  Variable* ChildNamed(const char16_t* name, _dword length) const noexcept;
  bool IsIndexValid(_dword index) const noexcept;
  Variable* AddLeaf(const char16_t* leaf, _dword length, _dword type, bool append);
  void UpdateCount();
  template <typename Self>
  static Self* LookupIn(Self* variable, const char16_t* path);

  WString mName;
  _dword mType = kVarAuto;
  Value mValue{};
  double mNumericKey = 0;
  bool mHasNumericKey = false;
  Variable* mTemplate = nullptr;
  Variable* mCount = nullptr;
  Array<Variable*> mChildren;
};

} // namespace Zolva
