/*
 * Tests Variable, a named tree node whose type code selects a scalar, string, byte or child
 * payload. Adding kVarArray to a type gives the node a "#" count child; when the elements are maps
 * it also gets a template whose fields are copied into every element. Dotted paths with "[n]"
 * indices are resolved by Find, which returns Variable::Null() on a miss, by Lookup, which returns
 * a null pointer, and by FindOrCreate, which builds missing parts. The fixture derives from
 * AssertionCapture so tests can check that misuse is reported once or not at all.
 */
#include "Common/Memory.h"
#include "Common/Output.h"
#include "Common/Variable.h"
#include "AssertionCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace Zolva;

namespace {

// Copies the name into a u16string so gtest can compare and print it.
std::u16string Name(const Variable& v) { return v.GetName().CStr(); }

// Collects assertion reports while a test runs.
class VariableTest : public Test::AssertionCapture {
protected:
  // root { title: string, list: array of maps { name, score } with 3 elements, "#": 3 }
  static Variable MakeTree() {
    Variable root(WString(), kVarMap);
    root.FindOrCreate(u"title", kVarString)->SetString(u"scores");
    // Fields go into the template before SetArrayLength, so all three elements are created with
    // name and score.
    Variable* list = root.AddChild(WString(u"list"), kVarArray | kVarMap);
    list->GetTemplate()->AddChild(WString(u"name"), kVarString);
    list->GetTemplate()->AddChild(WString(u"score"), kVarInt32);
    list->SetArrayLength(3);
    return root;
  }
};

TEST_F(VariableTest, ArrayOfMapsHasCountChildTemplateAndShapedElements) {
  Variable list(WString(u"list"), kVarArray | kVarMap);
  EXPECT_TRUE(list.IsArray());
  EXPECT_TRUE(list.IsMap()); // low byte 128
  ASSERT_NE(list.GetCountChild(), nullptr);
  EXPECT_EQ(Name(*list.GetCountChild()), u"#");
  // The count child is an unsigned 32-bit integer named "#".
  EXPECT_EQ(list.GetCountChild()->GetType(), _dword(kVarUInt32));
  ASSERT_NE(list.GetTemplate(), nullptr);
  EXPECT_TRUE(list.GetTemplate()->IsMap());
  EXPECT_EQ(list.GetTemplate()->GetChildCount(), 0u);

  // A value set in the template is copied into each new element as its default.
  list.GetTemplate()->AddChild(WString(u"name"), kVarString)->SetString(u"default");
  ASSERT_TRUE(list.SetArrayLength(3));
  ASSERT_EQ(list.GetChildCount(), 3u);
  for (_dword i = 0; i < 3; i++) {
    const Variable& element = list.GetChild(i);
    // Elements are named by their index in brackets: "[0]", "[1]", "[2]".
    const char16_t expected[] = {u'[', char16_t(u'0' + i), u']', 0};
    EXPECT_EQ(Name(element), std::u16string(expected));
    EXPECT_TRUE(element.IsMap());
    EXPECT_EQ(std::u16string(element.Find(u"name").GetString()), u"default");
  }
  EXPECT_EQ(list.GetCountChild()->AsInt(), 3);

  // Arrays of plain types have a count child but no template.
  Variable numbers(WString(), kVarArray | kVarDouble);
  EXPECT_EQ(numbers.GetTemplate(), nullptr);
  numbers.SetArrayLength(2);
  EXPECT_EQ(numbers.GetChild(1).GetType(), _dword(kVarDouble));
  EXPECT_EQ(numbers.Find(u"#").AsInt(), 2);
  // SetArrayLength fails on a variable that is not an array.
  EXPECT_FALSE(Variable(WString(), kVarMap).SetArrayLength(1));
  EXPECT_TRUE(NothingReported());
}

TEST_F(VariableTest, FindFollowsPaths) {
  Variable root = MakeTree();
  // Lookup returns a writable pointer, while Find returns a const reference.
  root.Lookup(u"list[1].name")->SetString(u"second");
  struct Case {
    const char16_t* path;
    const char16_t* name; // null: expect the null Variable
  };
  const Case cases[] = {
      {u"", u""},
      {u"title", u"title"},
      {u"list[1].name", u"name"},
      {u"list.[2]", u"[2]"},
      {u"list[3]", nullptr}, // past the end
      {u"list[99999999999]", nullptr},
      {u"list.#", u"#"},
      {u"list#", u"#"},
      {u"list.name", u"name"}, // a field of the template
      {u"list[0].missing", nullptr},
      {u"Title", nullptr}, // case-sensitive
      {u"title.x", nullptr},
      {u"list[1]name", nullptr}, // not "[digits]": a name, and there is none
      {u"list[1.5]", nullptr},
      {u"#", nullptr}, // a map has no count child
  };
  for (const Case& c : cases) {
    const Variable& found = root.Find(c.path);
    if (c.name == nullptr) {
      EXPECT_EQ(&found, &Variable::Null()) << std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path));
    } else {
      EXPECT_NE(&found, &Variable::Null());
      EXPECT_EQ(Name(found), c.name);
    }
  }
  EXPECT_EQ(std::u16string(root.Find(u"list[1].name").GetString()), u"second");
  // "list[1]" and "list.[1]" resolve to the same element object.
  EXPECT_EQ(&root.Find(u"list[1].name"), &root.Find(u"list.[1].name"));
  EXPECT_EQ(root.Find(u"list").Find(u"#").AsInt(), 3);
  // A null path resolves to the variable itself.
  EXPECT_EQ(&root.Find(nullptr), &root);
  EXPECT_EQ(root.Lookup(u"nothing"), nullptr);
  EXPECT_TRUE(NothingReported());
}

// Every missing component along the path is created as a map, and only the last one gets the
// requested type.
TEST_F(VariableTest, FindOrCreateMakesMissingParentsAsMaps) {
  Variable root(WString(), kVarMap);
  Variable* leaf = root.FindOrCreate(u"a.b.c", kVarInt32);
  ASSERT_NE(leaf, nullptr);
  leaf->StoreInteger(5);
  EXPECT_TRUE(root.Find(u"a").IsMap());
  EXPECT_TRUE(root.Find(u"a.b").IsMap());
  EXPECT_EQ(root.Find(u"a.b.c").AsInt(), 5);
  EXPECT_EQ(root.FindOrCreate(u"a.b.c", kVarString), leaf); // existing: same child, type kept
  EXPECT_EQ(leaf->GetType(), _dword(kVarInt32));
  root.FindOrCreate(u"a.x.y", kVarBool);
  // "a" now holds b and x, and the root still has only a.
  EXPECT_EQ(root.Find(u"a").GetChildCount(), 2u);
  EXPECT_EQ(root.GetChildCount(), 1u);
}

// Creating a field through an array adds it to the template and to every existing element.
TEST_F(VariableTest, FindOrCreateUnderAnArrayShapesTemplateAndEveryElement) {
  Variable root = MakeTree();
  Variable* field = root.FindOrCreate(u"list.rank", kVarInt32);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field, root.Lookup(u"list")->GetTemplate()->Lookup(u"rank"));
  for (const char16_t* path : {u"list[0].rank", u"list[1].rank", u"list[2].rank"})
    EXPECT_EQ(root.Find(path).GetType(), _dword(kVarInt32));
  // Here SetArrayLength(1) on the three-element list leaves four elements, and the new "[3]"
  // already has the rank field.
  root.Lookup(u"list")->SetArrayLength(1);
  EXPECT_EQ(root.Find(u"list[3].rank").GetType(), _dword(kVarInt32));
  EXPECT_EQ(root.Find(u"list.#").AsInt(), 4);

  // An array without a template cannot take fields.
  root.AddChild(WString(u"plain"), kVarArray | kVarInt32);
  // A plain-typed array has no template to take fields, so creation fails and is reported.
  EXPECT_EQ(root.FindOrCreate(u"plain.x", kVarInt32), nullptr);
  EXPECT_TRUE(ReportedOnce(u"subvar.mTemplate != _null"));
}

// An empty or null path appends a new unnamed child on every call; naming it later makes it
// findable.
TEST_F(VariableTest, EmptyPathAppendsUnnamedChildren) {
  Variable root(WString(), kVarMap);
  Variable* first = root.FindOrCreate(u"", kVarDouble);
  Variable* second = root.FindOrCreate(nullptr, kVarDouble);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(root.GetChildCount(), 2u);
  first->SetName(WString(u"x"));
  EXPECT_EQ(&root.Find(u"x"), first);
}

// Each row lists what the four readers return. Doubles that do not fit 32 bits read as INT32_MIN
// through AsInt. A 32-bit unsigned maximum reads as -1 through AsDouble. Strings, bytes, objects,
// maps and empty variables read as zero.
TEST_F(VariableTest, NumberConversions) {
  struct Case {
    const char* what;
    Variable value;
    double asDouble;
    int asInt;
    _int64 asInt64;
    _qword asUInt64;
  };
  // Builds each row's Variable through a setter lambda so the table can be a const array.
  auto make = [](auto setter) {
    Variable v;
    setter(v);
    return v;
  };
  const _qword minus1 = 0xFFFFFFFFFFFFFFFFull;
  const Case cases[] = {
      {"float 2.9", make([](Variable& v) { v.SetFloat(2.9f); }), double(2.9f), 2, 2, 2},
      {"double -1", make([](Variable& v) { v.SetDouble(-1.0); }), -1, -1, -1, 4294967295ull},
      {"double -2.5", make([](Variable& v) { v.SetDouble(-2.5); }), -2.5, -2, -2, 4294967294ull},
      {"double 3e9", make([](Variable& v) { v.SetDouble(3e9); }), 3e9, INT32_MIN, INT32_MIN, 3000000000ull},
      {"double nan", make([](Variable& v) { v.SetDouble(std::nan("")); }), 0, INT32_MIN, INT32_MIN, 0},
      {"double 1e300", make([](Variable& v) { v.SetDouble(1e300); }), 1e300, INT32_MIN, INT32_MIN, 0},
      {"bool", make([](Variable& v) { v.SetBool(true); }), 1, 1, 1, 1},
      {"i32 -7", make([](Variable& v) { v.SetInt(-7); }), -7, -7, -7, minus1 - 6},
      {"u32 max", make([](Variable& v) { v.SetUInt(0xFFFFFFFF); }), -1, -1, 4294967295ll, 4294967295ull},
      {"i64 2^40", make([](Variable& v) { v.SetInt64(1ll << 40); }), 0, 0, 1ll << 40, 1ull << 40},
      {"u64 max", make([](Variable& v) { v.SetUInt64(minus1); }), -1, -1, -1, minus1},
      {"char", make([](Variable& v) { v.SetChar(u'A'); }), 65, 65, 65, 65},
      {"function ref", make([](Variable& v) { v.SetFunction(12); }), 12, 12, 12, 12},
      {"string", make([](Variable& v) { v.AssignString(u"42"); }), 0, 0, 0, 0},
      {"bytes", make([](Variable& v) { v.AssignBytes("ab", 2); }), 0, 0, 0, 0},
      {"object", make([](Variable& v) { v.SetObject(&v); }), 0, 0, 0, 0},
      {"map", Variable(WString(), kVarMap), 0, 0, 0, 0},
      {"empty", Variable(), 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // NaN never compares equal, so only the NaN row may produce it.
    if (std::isnan(c.value.AsDouble()))
      EXPECT_STREQ(c.what, "double nan");
    else
      EXPECT_EQ(c.value.AsDouble(), c.asDouble) << c.what;
    EXPECT_EQ(c.value.AsInt(), c.asInt) << c.what;
    EXPECT_EQ(c.value.AsInt64(), c.asInt64) << c.what;
    EXPECT_EQ(c.value.AsUInt64(), c.asUInt64) << c.what;
  }
}

// StoreNumber keeps the variable's type and wraps the value into its width: 200 in Int8 is 200-256
// = -56, 65537 in UInt16 is 1. -5e12 in Int64 reads as -658067456 through AsInt, which is its low
// 32 bits.
TEST_F(VariableTest, StoreIntoTypedVariables) {
  struct Case {
    _dword type;
    double stored;
    _int64 asInt64;
    int asInt;
  };
  const Case cases[] = {
      {kVarInt8, -1, -1, -1},
      {kVarInt8, 200, -56, -56},
      {kVarUInt8, -1, 255, 255},
      {kVarInt16, 40000, -25536, -25536},
      {kVarUInt16, 65537, 1, 1},
      {kVarUInt32, 4294967295.0, 4294967295ll, -1},
      {kVarInt32, 2147483648.0, INT32_MIN, INT32_MIN},
      {kVarInt64, -5e12, -5000000000000ll, -658067456},
      {kVarBool, 0.5, 1, 1},
      {kVarFloat, 1.5, 1, 1},
      {kVarDouble, -0.5, 0, 0},
  };
  for (const Case& c : cases) {
    Variable v(WString(u"v"), c.type);
    ASSERT_TRUE(v.StoreNumber(c.stored)) << c.type;
    EXPECT_EQ(v.AsInt64(), c.asInt64) << c.type << " " << c.stored;
    EXPECT_EQ(v.AsInt(), c.asInt) << c.type << " " << c.stored;
    EXPECT_EQ(v.GetType(), c.type);
  }
  Variable text(WString(), kVarString);
  // A string variable rejects numbers, and an array rejects integers.
  EXPECT_FALSE(text.StoreNumber(1));
  EXPECT_FALSE(Variable(WString(), kVarArray | kVarInt32).StoreInteger(1));
  Variable f(WString(), kVarFloat);
  // 1e300 does not fit a float, so the stored value becomes infinity.
  f.StoreNumber(1e300);
  EXPECT_TRUE(std::isinf(f.AsDouble()));
}

TEST_F(VariableTest, StringsAndBytesAreOwnedCopies) {
  static int allocations;
  allocations = 0;
  // A counting allocator shows when a setter allocates; the previous allocator is put back at the
  // end of the test.
  HeapAllocateFunc previous = SetHeapAllocate([](std::size_t size) -> void* {
    allocations++;
    return std::malloc(size);
  });

  Variable text(WString(u"t"), kVarString);
  allocations = 0; // the name may have allocated
  EXPECT_TRUE(text.SetString(u""));
  EXPECT_EQ(allocations, 0); // an empty text stores nothing
  EXPECT_EQ(std::u16string(text.GetString()), u"");
  char16_t source[] = u"hello";
  EXPECT_TRUE(text.SetString(source));
  // Changing the source after SetString leaves the stored text alone, because the variable keeps
  // its own copy.
  source[0] = u'J';
  EXPECT_EQ(std::u16string(text.GetString()), u"hello");

  Variable copy;
  // CopyFrom copies the name as well as the value.
  copy.CopyFrom(text);
  EXPECT_NE(copy.GetString(), text.GetString());
  text.Clear();
  EXPECT_TRUE(text.IsNull());
  EXPECT_EQ(std::u16string(copy.GetString()), u"hello");
  EXPECT_EQ(Name(copy), u"t");

  Variable bytes(WString(), kVarBytes);
  EXPECT_TRUE(bytes.SetBytes("abc", 3));
  EXPECT_EQ(bytes.GetBytesLength(), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.GetBytes()), 3), "abc");
  Variable bytesCopy(bytes);
  EXPECT_NE(bytesCopy.GetBytes(), bytes.GetBytes());
  allocations = 0;
  // A zero-length SetBytes leaves a null pointer and allocates nothing.
  EXPECT_TRUE(bytes.SetBytes("x", 0));
  EXPECT_EQ(bytes.GetBytes(), nullptr);
  EXPECT_EQ(allocations, 0);

  // Only a variable of that type takes a string or bytes.
  Variable number(WString(), kVarInt32);
  EXPECT_FALSE(number.SetString(u"no"));
  EXPECT_FALSE(number.SetBytes("no", 2));
  EXPECT_EQ(std::u16string(number.GetString()), u"");
  // Unlike SetString, AssignString changes the variable's type to string.
  EXPECT_TRUE(number.AssignString(u"yes"));
  EXPECT_EQ(number.GetType(), _dword(kVarString));

  SetHeapAllocate(previous);
}

TEST_F(VariableTest, CopyAndMoveAreDeepAndSafeWithinOneTree) {
  Variable root = MakeTree();
  root.Lookup(u"list[2].name")->SetString(u"third");
  root.Lookup(u"title")->SetNumericKey(7);

  // The copy is deep: it gets its own strings and template, and numeric keys are copied too.
  Variable copy(root);
  root.Lookup(u"list[2].name")->SetString(u"changed");
  EXPECT_EQ(std::u16string(copy.Find(u"list[2].name").GetString()), u"third");
  EXPECT_EQ(copy.Find(u"list.#").AsInt(), 3);
  EXPECT_NE(copy.Find(u"list").GetTemplate(), root.Find(u"list").GetTemplate());
  EXPECT_TRUE(copy.Find(u"title").HasNumericKey());
  EXPECT_EQ(copy.Find(u"title").GetNumericKey(), 7);

  // Copying or moving a part of itself into a variable.
  copy.CopyFrom(copy.Find(u"list[2]"));
  EXPECT_EQ(Name(copy), u"[2]");
  EXPECT_EQ(std::u16string(copy.Find(u"name").GetString()), u"third");
  // Moving a child of root into root itself must take the subtree before the old root contents are
  // released.
  root = std::move(*root.Lookup(u"list"));
  EXPECT_TRUE(root.IsArray());
  EXPECT_EQ(root.GetChildCount(), 3u);
  EXPECT_EQ(std::u16string(root.Find(u"[2].name").GetString()), u"changed");

  Variable moved(std::move(root));
  EXPECT_TRUE(root.IsNull());
  EXPECT_EQ(moved.Find(u"#").AsInt(), 3);
  Variable& alias = moved;
  // Self-assignment must leave the children in place.
  moved = alias; // self-assignment keeps the value
  EXPECT_EQ(moved.GetChildCount(), 3u);
}

TEST_F(VariableTest, ResetClearAndTheNullVariable) {
  Variable v = MakeTree();
  // Reset replaces the name and type and drops all children, but an array-of-maps type again gets
  // a template and a zero count.
  v.Reset(WString(u"fresh"), kVarArray | kVarMap);
  EXPECT_EQ(Name(v), u"fresh");
  EXPECT_EQ(v.GetChildCount(), 0u);
  EXPECT_NE(v.GetTemplate(), nullptr);
  EXPECT_EQ(v.Find(u"#").AsInt(), 0);
  // Resetting to a non-array type removes the count child.
  v.Reset(v.GetName(), kVarString);
  EXPECT_EQ(Name(v), u"fresh");
  EXPECT_EQ(v.GetCountChild(), nullptr);

  v.Clear();
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(v.GetType(), 0u);

  const Variable& null = Variable::Null();
  EXPECT_TRUE(null.IsNull());
  // A copy of the shared null Variable can be changed without affecting Variable::Null() itself.
  Variable copy = v.Find(u"missing"); // lookups hand out the null Variable by copy
  EXPECT_TRUE(copy.IsNull());
  copy.SetInt(3);
  EXPECT_TRUE(Variable::Null().IsNull());
}

TEST_F(VariableTest, ChildAccessOutOfRangeIsReportedAndGivesNull) {
  Variable root = MakeTree();
  // GetChild and RemoveChild report a bad index, while ChildAt quietly returns a null pointer.
  EXPECT_EQ(&root.GetChild(2), &Variable::Null());
  EXPECT_TRUE(ReportedOnce(u"IsIndexValid( index )"));
  EXPECT_FALSE(root.RemoveChild(5));
  EXPECT_TRUE(ReportedOnce(u"IsIndexValid( index )"));
  EXPECT_EQ(root.ChildAt(2), nullptr);
  EXPECT_TRUE(NothingReported());

  Variable* list = root.Lookup(u"list");
  // Removing an array element lowers the "#" count to match.
  EXPECT_TRUE(list->RemoveChild(0));
  EXPECT_EQ(list->Find(u"#").AsInt(), 2);
}

// A scalar setter drops children and payload but keeps the name and numeric key. SetFunction
// replaces a stored object, so AsObject then returns null.
TEST_F(VariableTest, ScalarSettersReplaceWhatTheVariableHeld) {
  Variable v = MakeTree();
  v.SetName(WString(u"keep"));
  v.SetNumericKey(2);
  v.SetDouble(0.25);
  EXPECT_EQ(v.GetChildCount(), 0u);
  EXPECT_EQ(v.AsDouble(), 0.25);
  EXPECT_EQ(Name(v), u"keep");
  EXPECT_TRUE(v.HasNumericKey());

  int object = 0;
  v.SetObject(&object);
  EXPECT_EQ(v.AsObject(), &object);
  EXPECT_TRUE(v.AsBool());
  v.SetFunction(9);
  EXPECT_EQ(v.GetFunction(), 9);
  EXPECT_EQ(v.AsObject(), nullptr);
  v.SetBool(false);
  EXPECT_FALSE(v.AsBool());
}

} // namespace
