// States, running, the error path and conversions between script values and Variables.
#include "ScriptTestSupport.h"
#include "unit/Platform/TempFolder.h"

#include "Common/MemoryBlock.h"
#include "Platform/FileSystem.h"

#include <filesystem>

namespace ZolvaTest {
namespace {

std::u16string gListenerText;
int gListenerCalls = 0;
// Records the last text passed in and how many times it was called, so a test can compare it with
// GetLastErrorText.
void Listener(const char16_t* text) {
  gListenerText = text;
  gListenerCalls++;
}

using ScriptManagerTest = ScriptTest;

// Discard mode returns kVarAuto and leaves the stack empty. Leave mode also returns kVarAuto but
// keeps the value on the Lua stack, so the test pops it to bring the stack back to zero.
TEST_F(ScriptManagerTest, ResultModesAndLanguage) {
  EXPECT_EQ(manager->GetLanguage(), 2);
  EXPECT_EQ(manager->GetVM(), manager->GetLuaState());
  Variable discarded = manager->RunString(u"return 5", u"m0", kScriptDiscardResult);
  EXPECT_EQ(discarded.GetType(), kVarAuto);
  EXPECT_EQ(lua_gettop(manager->GetVM()), 0);
  EXPECT_DOUBLE_EQ(Number("return 2 + 3"), 5.0);
  Variable left = manager->RunString(u"return 'kept'", u"m2", kScriptLeaveResult);
  EXPECT_EQ(left.GetType(), kVarAuto);
  lua_State* vm = manager->GetVM();
  ASSERT_EQ(lua_gettop(vm), 1);
  EXPECT_STREQ(lua_tostring(vm, -1), "kept");
  lua_pop(vm, 1);
}

TEST_F(ScriptManagerTest, OnlyTheChosenLibrariesAreOpen) {
  // io, os, package and ffi are not opened, while string, table, math, bit and debug are.
  EXPECT_EQ(Text("return type(io) .. type(os) .. type(package) .. type(ffi)"), u"nilnilnilnil");
  EXPECT_EQ(Text("return type(string) .. type(table) .. type(math) .. type(bit) .. type(debug)"),
            u"tabletabletabletabletable");
  // jit.status() returns the compiler state as its first result, which is false here.
  EXPECT_FALSE(Run("return jit.status()").AsBool()) << "the compiler stays off";
}

TEST_F(ScriptManagerTest, TableConversions) {
  // A pure sequence becomes an array whose children are indexed from 0, so GetChild(2) is the
  // third element, 30.
  Variable array = Run("return {10, 20, 30}");
  ASSERT_TRUE(array.IsArray());
  ASSERT_EQ(array.GetChildCount(), 3u);
  EXPECT_EQ(array.GetChild(1).GetType(), kVarDouble);
  EXPECT_DOUBLE_EQ(array.GetChild(2).AsDouble(), 30.0);

  // Mixing sequence entries with a named key gives a map with three children. The numeric ones
  // keep their key both as a number and as the name "1" or "2".
  Variable map = Run("return {10, 20, x = 1}");
  ASSERT_TRUE(map.IsMap());
  ASSERT_EQ(map.GetChildCount(), 3u);
  int numeric = 0;
  for (_dword i = 0; i < map.GetChildCount(); i++) {
    const Variable& child = map.GetChild(i);
    if (child.GetName() == u"x") {
      EXPECT_FALSE(child.HasNumericKey());
      EXPECT_DOUBLE_EQ(child.AsDouble(), 1.0);
    } else {
      ASSERT_TRUE(child.HasNumericKey());
      EXPECT_EQ(child.GetName(), child.GetNumericKey() == 1 ? u"1" : u"2");
      numeric++;
    }
  }
  EXPECT_EQ(numeric, 2);

  Variable nested = Run("return {name = 'n', flag = true, inner = {1, 2}}");
  EXPECT_EQ(std::u16string(nested.Find(u"name").GetString()), u"n");
  EXPECT_TRUE(nested.Find(u"flag").AsBool());
  // The path index is 0-based, so inner[1] is the second element, 2.
  EXPECT_DOUBLE_EQ(nested.Find(u"inner[1]").AsDouble(), 2.0);
}

TEST_F(ScriptManagerTest, CyclicTableDoesNotRecurseForever) {
  Variable cyclic = Run("local t = {a = 1} t.self = t return t");
  ASSERT_TRUE(cyclic.IsMap());
  EXPECT_DOUBLE_EQ(cyclic.Find(u"a").AsDouble(), 1.0);
  // The table reached again through self turns into a child with no children, so the conversion
  // stops instead of recursing.
  EXPECT_EQ(cyclic.Find(u"self").GetChildCount(), 0u);
}

// Integers of every width reach scripts as the low 32 bits read as signed. For example, 4294967295
// becomes -1 and 0x100000005 becomes 5, while 16-bit 65535 fits and stays 65535.
TEST_F(ScriptManagerTest, VariableToScriptKeepsLow32BitsSigned) {
  struct Case {
    _dword type;
    _qword value;
    double expected;
  } cases[] = {
      {kVarUInt32, 4294967295u, -1.0},  {kVarUInt32, 0x80000000u, -2147483648.0},
      {kVarInt64, 0x100000005ull, 5.0}, {kVarUInt64, 0xFFFFFFFFFFFFFFFFull, -1.0},
      {kVarUInt16, 65535, 65535.0},     {kVarInt8, _qword(-3), -3.0},
  };
  for (const Case& c : cases) {
    Variable v(WString(u""), c.type);
    v.StoreInteger(_int64(c.value));
    manager->SetScriptValue(nullptr, "probe", v);
    EXPECT_DOUBLE_EQ(Number("return probe"), c.expected) << "type " << c.type;
  }
}

// A child with numeric key 7 becomes the integer key m[7], and array children become 1-based, so
// m.list[2] is 2.5. Bytes keep an embedded NUL, so #m.raw is 3, and the result joins "zolva",
// "true", "2.5" and "3".
TEST_F(ScriptManagerTest, MapsArraysBytesAndFunctionsReachScripts) {
  Variable map(WString(u""), kVarMap);
  map.AddChild(WString(u"name"))->AssignString(u"zolva");
  Variable* numbered = map.AddChild(WString(u"7"));
  numbered->SetNumericKey(7);
  numbered->SetBool(true);
  Variable* list = map.AddChild(WString(u"list"), kVarArray | kVarDouble);
  list->SetArrayLength(2);
  list->ChildAt(0)->SetDouble(1.5);
  list->ChildAt(1)->SetDouble(2.5);
  map.AddChild(WString(u"raw"))->AssignBytes("a\0b", 3);
  manager->SetScriptValue(nullptr, "m", map);
  EXPECT_EQ(Text("return m.name .. tostring(m[7]) .. m.list[2] .. #m.raw"), u"zolvatrue2.53");

  Variable function = Run("return function(a) return a * 2 end");
  ASSERT_EQ(function.GetType(), kVarFunction);
  Variable arg;
  arg.SetDouble(21);
  EXPECT_DOUBLE_EQ(manager->CallObjectFunctionArg(nullptr, function.GetFunction(), arg).AsDouble(), 42.0);
  int reference = function.GetFunction();
  // ReleaseRef takes the reference by reference and zeroes it.
  manager->ReleaseRef(reference);
  EXPECT_EQ(reference, 0);
}

TEST_F(ScriptManagerTest, LongStringsConvertWhole) {
  // Each é is two UTF-8 bytes, so 3003 bytes must come back whole as 1500 + 3 = 1503 UTF-16 units.
  Run("long = string.rep('\xC3\xA9', 1500) .. 'end'");
  Variable text = manager->GetScriptValue(nullptr, "long");
  const std::u16string value = text.GetString();
  ASSERT_EQ(value.size(), 1503u);
  EXPECT_EQ(value[0], u'\u00E9');
  EXPECT_EQ(value.substr(1500), u"end");

  Variable back;
  back.AssignString(std::u16string(1200, u'\u4E2D').c_str());
  manager->SetScriptValueW(nullptr, u"wide", back);
  // Each of the 1200 copies of U+4E2D takes three UTF-8 bytes, so the Lua length is 3600.
  EXPECT_DOUBLE_EQ(Number("return #wide"), 3600.0);
}

// A runtime error in a called function returns kVarAuto. The error text carries the message and a
// traceback, the listener is called once with that same text, the trace and error logs get it, and
// the stack is left empty.
TEST_F(ScriptManagerTest, ErrorInCalledFunctionIsLoggedWithTraceback) {
  manager->SetErrorListener(Listener);
  gListenerCalls = 0;
  Variable function = Run("return function() local x = nil; return x.field end");
  log->Clear();
  Variable result = manager->CallObjectFunction(nullptr, function.GetFunction());
  EXPECT_EQ(result.GetType(), kVarAuto);
  const std::u16string error = manager->GetLastErrorText();
  EXPECT_NE(error.find(u"attempt to index"), std::u16string::npos);
  EXPECT_NE(error.find(u"stack traceback"), std::u16string::npos);
  EXPECT_EQ(gListenerCalls, 1);
  EXPECT_EQ(gListenerText, error);
  EXPECT_TRUE(log->TraceHas(u"stack traceback"));
  EXPECT_TRUE(log->ErrorsHave(u"attempt to index"));
  EXPECT_EQ(lua_gettop(manager->GetVM()), 0);

  EXPECT_DOUBLE_EQ(Number("return 1"), 1.0);
  // A successful run clears the last error text.
  EXPECT_EQ(std::u16string(manager->GetLastErrorText()), u"");
}

TEST_F(ScriptManagerTest, CompileErrorsAndNonTextErrors) {
  Variable broken = Run("return +");
  EXPECT_EQ(broken.GetType(), kVarAuto);
  // The error text names the chunk "test" that Run uses.
  EXPECT_NE(std::u16string(manager->GetLastErrorText()).find(u"test"), std::u16string::npos);
  EXPECT_EQ(manager->LoadString(u"this is not lua"), 0);

  // An error value that is not text leaves the error text empty, but the stack is still cleaned
  // up.
  Run("error({code = 1})");
  EXPECT_EQ(std::u16string(manager->GetLastErrorText()), u"");
  EXPECT_EQ(lua_gettop(manager->GetVM()), 0);
}

TEST_F(ScriptManagerTest, LoadStringThenCall) {
  // LoadString compiles without running and returns a reference, or 0 when compiling fails. Each
  // call runs the chunk again, so the counter goes 1, then 2, and calling reference 0 gives
  // kVarAuto.
  const int reference = manager->LoadString(u"counter = (counter or 0) + 1 return counter");
  ASSERT_NE(reference, 0);
  EXPECT_EQ(Number("return counter or 0"), 0.0) << "loading does not run";
  EXPECT_DOUBLE_EQ(manager->CallObjectFunction(nullptr, reference).AsDouble(), 1.0);
  EXPECT_DOUBLE_EQ(manager->CallObjectFunction(nullptr, reference).AsDouble(), 2.0);
  EXPECT_EQ(manager->CallObjectFunction(nullptr, 0).GetType(), kVarAuto);
}

TEST_F(ScriptManagerTest, RunBufferNamesTheChunkAfterTheBlock) {
  MemoryBlock block;
  const char code[] = "local a = 1\nerror('boom')";
  // sizeof - 1 leaves out the terminating NUL.
  block.Assign(code, sizeof(code) - 1, true);
  block.SetName(WString(u"scripts/launcher.lua"));
  EXPECT_EQ(manager->RunBuffer(block, kScriptReturnResult).GetType(), kVarAuto);
  // The block's name becomes the chunk name, so the error on the second line reads launcher.lua:2.
  EXPECT_NE(std::u16string(manager->GetLastErrorText()).find(u"scripts/launcher.lua:2: boom"), std::u16string::npos);
}

TEST_F(ScriptManagerTest, RunAndLoadFiles) {
  const TempFolder folder;
  const std::u16string path = (folder / "script.lua").u16string();
  const char code[] = "return 40 + 2";
  ASSERT_TRUE(WriteBlockToFile(code, sizeof(code) - 1, path.c_str()));
  EXPECT_DOUBLE_EQ(manager->RunFile(path.c_str(), kScriptReturnResult).AsDouble(), 42.0);
  const int reference = manager->LoadFile(path.c_str());
  ASSERT_NE(reference, 0);
  EXPECT_DOUBLE_EQ(manager->CallObjectFunction(nullptr, reference).AsDouble(), 42.0);

  const std::u16string missing = (folder / "missing.lua").u16string();
  // A missing file gives kVarAuto from RunFile and 0 from LoadFile.
  EXPECT_EQ(manager->RunFile(missing.c_str(), kScriptReturnResult).GetType(), kVarAuto);
  EXPECT_EQ(manager->LoadFile(missing.c_str()), 0);
}

TEST_F(ScriptManagerTest, SwitchStateRejectsBadIndexAndKeepsStatesApart) {
  log->Clear();
  // An invalid index logs a message and returns false. Index -1 is also refused, and the current
  // state stays usable.
  EXPECT_FALSE(manager->SwitchState(5));
  EXPECT_TRUE(log->TraceHas(u"[LS] Failed to switch script state to invalid index 5"));
  EXPECT_FALSE(manager->SwitchState(-1));
  EXPECT_DOUBLE_EQ(Number("return 1"), 1.0) << "the current state is unchanged";

  Run("where = 'first'");
  // The second state gets index 1 and has its own globals, so where is nil there until it is set.
  const int second = manager->CreateState();
  ASSERT_EQ(second, 1);
  ASSERT_TRUE(manager->SwitchState(second));
  EXPECT_EQ(Run("return where").GetType(), kVarAuto);
  Run("where = 'second'");
  ASSERT_TRUE(manager->SwitchState(0));
  EXPECT_EQ(Text("return where"), u"first");

  lua_State* foreign = luaL_newstate();
  const int adopted = manager->CreateState(foreign);
  ASSERT_TRUE(manager->SwitchState(adopted));
  EXPECT_EQ(manager->GetVM(), foreign);
  ASSERT_TRUE(manager->SwitchState(0));
  // Because the manager does not close an adopted state, the test closes foreign itself, after the
  // manager is gone.
  delete manager; // an adopted state is not closed by the manager
  manager = nullptr;
  lua_close(foreign);
}

TEST_F(ScriptManagerTest, ScriptValuesOfGlobals) {
  Variable number;
  number.SetDouble(3.5);
  manager->SetScriptValue(nullptr, "g", number);
  EXPECT_DOUBLE_EQ(manager->GetScriptValue(nullptr, "g").AsDouble(), 3.5);
  // The narrow and wide getters read the same global.
  EXPECT_DOUBLE_EQ(manager->GetScriptValueW(nullptr, u"g").AsDouble(), 3.5);
}

} // namespace
} // namespace ZolvaTest
