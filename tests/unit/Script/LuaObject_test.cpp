// Native classes, bound objects, native call frames and object lifetimes.
#include "ScriptTestSupport.h"

#include "Common/MemoryBlock.h"
#include "Common/StringEncoding.h"

namespace ZolvaTest {
namespace {

using ScriptObjectTest = ScriptTest;

TEST_F(ScriptObjectTest, MethodsPropertiesAndClassValues) {
  Run("w = _Widget.new()");
  EXPECT_DOUBLE_EQ(Number("return w:add(2, 40)"), 42.0);
  EXPECT_DOUBLE_EQ(Number("return _Widget.typeid + w.typeid"), 62.0);
  EXPECT_DOUBLE_EQ(Number("w.value = 7 return w.value"), 7.0);
  EXPECT_EQ(Text("return w.kind"), u"widget");
  EXPECT_TRUE(Run("return getmetatable(w) == _Widget").AsBool());
  EXPECT_TRUE(Run("return w:same(w)").AsBool());
  EXPECT_FALSE(Run("return w:same({})").AsBool());
  EXPECT_DOUBLE_EQ(Number("return w:count(1, nil, 3)"), 3.0);
}

TEST_F(ScriptObjectTest, DotCallReachesNoMemberAndRaisesNothing) {
  Run("w = _Widget.new() w:setValue(5)");
  Variable result = Run("return w.setValue(9)");
  EXPECT_EQ(result.GetType(), kVarAuto);
  EXPECT_EQ(std::u16string(manager->GetLastErrorText()), u"");
  EXPECT_DOUBLE_EQ(Number("return w:getValue()"), 5.0);
}

TEST_F(ScriptObjectTest, MethodsWithoutResultChain) {
  EXPECT_DOUBLE_EQ(Number("local w = _Widget.new() return w:setValue(1):setValue(2):getValue()"), 2.0);
  EXPECT_TRUE(Run("local w = _Widget.new() return w:setValue(3) == w").AsBool());
}

TEST_F(ScriptObjectTest, UnhandledWritesAreStoredRawAndReadWithoutHandlers) {
  Run("w = _Widget.new() w.kind = 'mine'"); // read-only: no setter handles it
  TestWidget::sGetterCalls = 0;
  EXPECT_EQ(Text("return w.kind"), u"mine");
  EXPECT_EQ(Text("return rawget(w, 'kind')"), u"mine");
  // The default setter handles only "magic"; everything else lands in the table.
  EXPECT_DOUBLE_EQ(Number("w.magic = 12 return w:getValue()"), 12.0);
  EXPECT_EQ(Run("return rawget(w, 'magic')").GetType(), kVarAuto);
  EXPECT_EQ(Text("w.other = 'x' return rawget(w, 'other')"), u"x");
  EXPECT_EQ(Text("return w.unknownKey"), u"dyn:unknownKey") << "default getter gets the key";
  EXPECT_EQ(TestWidget::sGetterCalls, 0);
}

TEST_F(ScriptObjectTest, OwnStorageKeepsTheObjectTableEmpty) {
  auto* widget = new TestWidget(true);
  Variable object;
  object.SetObject(widget);
  manager->SetScriptValue(nullptr, "s", object);
  EXPECT_EQ(Text("s.note = 'kept' return s.note"), u"kept");
  EXPECT_EQ(Run("return rawget(s, 'note')").GetType(), kVarAuto);
  EXPECT_EQ(Run("return next(s)").GetType(), kVarAuto);
  EXPECT_DOUBLE_EQ(Number("s.value = 4 return s:getValue()"), 4.0);
}

TEST_F(ScriptObjectTest, ClassAssignmentReachesExistingObjects) {
  Run("w = _Widget.new()");
  Run("function _Widget.twice(self, x) return x * 2 end");
  EXPECT_DOUBLE_EQ(Number("return w:twice(21)"), 42.0);
  EXPECT_DOUBLE_EQ(Number("return _Widget.twice(nil, 2)"), 4.0);
}

TEST_F(ScriptObjectTest, LookupOrderRawLinksThenHandlers) {
  auto* stored = new TestWidget(true);
  Variable object;
  object.SetObject(stored);
  manager->SetScriptValue(nullptr, "s", object);
  Run("w = _Widget.new()");
  // Named getter, default getter with any key type, for plain and own-storage objects.
  EXPECT_EQ(Text("return w.kind"), u"widget");
  EXPECT_EQ(Text("return s.kind"), u"widget");
  EXPECT_EQ(Text("return w[5]"), u"dyn:5");
  EXPECT_EQ(Text("return s.other"), u"dyn:other");
  // Values in the class record and in the own storage come before any handler.
  Run("_Widget.kind = 'class value'");
  EXPECT_EQ(Text("return w.kind"), u"class value");
  EXPECT_EQ(Text("s.extra = 'own' return s.extra"), u"own");
  EXPECT_EQ(Text("return s.kind"), u"class value");
  Run("rawset(w, 'kind', 'raw')");
  EXPECT_EQ(Text("return w.kind"), u"raw");
}

// Objects with private storage change how a class looks keys up; objects made before and after
// (and a class defined after such an object exists) keep the order raw, link, link's link.
TEST_F(ScriptObjectTest, PrivateStorageArrivingLateKeepsTheLookupOrder) {
  Run("w = _Widget.new()");
  EXPECT_DOUBLE_EQ(Number("return w:add(1, 2)"), 3.0);
  EXPECT_EQ(Text("return w.kind"), u"widget");
  auto* stored = new TestWidget(true);
  Variable object;
  object.SetObject(stored);
  manager->SetScriptValue(nullptr, "s", object);
  EXPECT_DOUBLE_EQ(Number("s.add = 5 return s.add"), 5.0) << "private storage before the class";
  EXPECT_DOUBLE_EQ(Number("return w:add(1, 2) + s:getValue()"), 3.0);
  EXPECT_EQ(Text("return w.kind .. s.kind"), u"widgetwidget");
  EXPECT_DOUBLE_EQ(Number("local v = _Widget.new() return v:add(2, 2)"), 4.0);

  auto* late = new TestWidget; // bound again to a class that does not exist yet
  manager->UnbindObject(late);
  manager->BindObject("_Late", late, true);
  manager->BeginClass("_Late", nullptr);
  manager->RegisterMethod("add", &gAddMember, WidgetThunk);
  manager->EndClass();
  object.SetObject(late);
  manager->SetScriptValue(nullptr, "late", object);
  EXPECT_EQ(Text("late.note = 'own' return late.note"), u"own");
  EXPECT_EQ(Run("return rawget(late, 'note')").GetType(), kVarAuto);
  EXPECT_DOUBLE_EQ(Number("return late:add(20, 22)"), 42.0);
  EXPECT_DOUBLE_EQ(Number("late.add = 1 return late.add"), 1.0);
}

// Class records look keys up with the Lua walks built into the library (the fallback when their
// text fails to load is the native handler alone, which gives the same answers, only slower):
// the direct walk first, the general one once an object of the class has private storage.
TEST_F(ScriptObjectTest, ClassRecordsLookUpWithTheBuiltInWalks) {
  Run("w = _Widget.new()");
  const char* where = R"(local f = debug.getmetatable(w).__index
    local info = debug.getinfo(f, "S")
    return info.what .. " " .. info.source)";
  EXPECT_EQ(Text(where), u"Lua =(object index)");
  Run("direct = debug.getmetatable(w).__index");
  auto* stored = new TestWidget(true);
  Variable object;
  object.SetObject(stored);
  manager->SetScriptValue(nullptr, "s", object);
  EXPECT_EQ(Text(where), u"Lua =(object index)");
  EXPECT_FALSE(Run("return debug.getmetatable(w).__index == direct").AsBool()) << "general walk";
  EXPECT_EQ(Text("return w.kind .. s.kind"), u"widgetwidget");
}

// A text result that is one of the call's own argument texts comes back exactly as converting it
// would give it: cut at an embedded NUL, numbers as their text, every length and encoding.
TEST_F(ScriptObjectTest, ArgumentTextsHandedBackUnchanged) {
  Run("w = _Widget.new()");
  EXPECT_TRUE(Run("for _, s in ipairs({ '', 'a', string.rep('x', 15), string.rep('y', 16),"
                  " string.rep('z', 17), string.rep('q', 40), string.rep('r', 1023),"
                  " string.rep('s', 1024), string.rep('t', 3000), 'caf\\195\\169',"
                  " 'mixed ' .. string.rep('\\228\\184\\173', 7) .. ' end',"
                  " string.rep('a', 20) .. '\\195\\169' }) do"
                  " assert(w:echo(s) == s, #s) assert(w:result('string', s) == s, #s) end"
                  " return true")
                  .AsBool());
  EXPECT_EQ(std::u16string(manager->GetLastErrorText()), u"");
  EXPECT_TRUE(Run("return w:echo('ab\\0cd') == 'ab'").AsBool());
  EXPECT_TRUE(Run("return w:echo(string.rep('n', 20) .. '\\0' .. 'x') == string.rep('n', 20)").AsBool());
  EXPECT_TRUE(Run("return type(w:result('string', 12)) == 'string'").AsBool());
  EXPECT_TRUE(Run("return w:result('string', 12) == '12'").AsBool());
}

TEST_F(ScriptObjectTest, TextOfObjects) {
  auto* widget = new TestWidget;
  Variable object;
  object.SetObject(widget);
  manager->SetScriptValue(nullptr, "w", object);
  const std::u16string text = Text("return tostring(w)");
  EXPECT_EQ(text.rfind(u"table: 0x", 0), 0u) << std::string(text.begin(), text.end());
  Run("function _Widget.tostring(self) return 'widget#' .. self:getValue() end");
  EXPECT_EQ(Text("w:setValue(3) return tostring(w)"), u"widget#3");
}

TEST_F(ScriptObjectTest, ResultWritersAndArgumentReaders) {
  Run("w = _Widget.new()");
  struct Case {
    const char* code;
    double expected;
  } cases[] = {
      {"return w:result('uint', 0xFF000000)", -16777216.0},
      {"return w:result('uint', 4294967295)", -1.0},
      {"return w:result('int', 2147483647)", 2147483647.0},
      {"return w:result('int', '12')", 12.0},
      {"return w:result('int64', 4294967301)", 5.0},
      {"return w:result('uint64', 2^32 + 2^31)", -2147483648.0},
      {"return w:result('int8', 200)", -56.0},
      {"return w:result('uint8', 511)", 255.0},
      {"return w:result('int16', 40000)", -25536.0},
      {"return w:result('uint16', 65535)", 65535.0},
      {"return w:result('wchar', 0x4E2D)", 20013.0},
      {"return w:result('float', 0.5)", 0.5},
      {"return w:result('number', 1e300)", 1e300},
      {"return w:result('int')", 0.0},
      {"return w:result('number', 'text')", 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Number(c.code), c.expected) << c.code;
  EXPECT_FALSE(Run("return w:result('bool')").AsBool());
  EXPECT_TRUE(Run("return w:result('bool', 0)").AsBool());
  EXPECT_EQ(Text("return w:result('string')"), u"");
  EXPECT_EQ(Text("return w:result('string', 12)"), u"12");
  EXPECT_EQ(Text("return w:result('string', true)"), u"true");
  EXPECT_EQ(Text("return w:result('string', nil)"), u"nil");
  EXPECT_EQ(Text("return w:result('value', {1, 2, 3})[3]"), u"") << "arrays come back as tables";
  EXPECT_DOUBLE_EQ(Number("return w:result('value', {1, 2, 3})[3]"), 3.0);
}

TEST_F(ScriptObjectTest, LongStringArgumentsAndResults) {
  Run("w = _Widget.new()");
  Run("long = string.rep('\xE4\xB8\xAD', 1100) .. 'tail'");
  EXPECT_TRUE(Run("return w:echo(long) == long").AsBool());
  EXPECT_TRUE(Run("return w:echo('short') == 'short'").AsBool());
  // Many arguments in one frame each get their own buffer.
  EXPECT_TRUE(Run("for i = 1, 50 do assert(w:echo(long .. i) == long .. i) end return true").AsBool());
}

TEST_F(ScriptObjectTest, SetErrorRaisesInTheCallingScript) {
  Run("w = _Widget.new()");
  EXPECT_EQ(Text("local ok, message = pcall(w.fail, w, 'bad thing') return message"), u"bad thing");
  log->Clear();
  EXPECT_EQ(Run("w:fail('%s %d not a format')").GetType(), kVarAuto);
  const std::u16string error = manager->GetLastErrorText();
  EXPECT_EQ(error.rfind(u"%s %d not a format", 0), 0u);
  EXPECT_NE(error.find(u"stack traceback"), std::u16string::npos);
  EXPECT_TRUE(log->TraceHas(u"%s %d not a format"));
  EXPECT_DOUBLE_EQ(Number("return w:add(1, 1)"), 2.0) << "frames are balanced after the error";
}

TEST_F(ScriptObjectTest, MemberWithoutPointerReportsInternalError) {
  Run("w = _Widget.new()");
  Run("w:empty()");
  EXPECT_EQ(std::u16string(manager->GetLastErrorText()).rfind(u"Internal Error : function empty", 0), 0u);
}

TEST_F(ScriptObjectTest, ErrorInsideCallbackIsReportedAndGoesNoFurther) {
  Run("w = _Widget.new() w.onClick = function() error('in handler') end");
  log->Clear();
  Variable result = Run("return w:click()");
  EXPECT_EQ(result.GetType(), kVarAuto);
  EXPECT_TRUE(log->TraceHas(u"in handler"));
  EXPECT_TRUE(log->TraceHas(u"stack traceback"));
  EXPECT_EQ(std::u16string(manager->GetLastErrorText()), u"") << "the outer run succeeded";
  Run("w.onClick = function() return 'clicked' end");
  EXPECT_EQ(Text("return w:click()"), u"clicked");
  EXPECT_DOUBLE_EQ(Number("return w.onClick"), 0.0);
  Run("w.onClick = 'not a function'");
  EXPECT_EQ(Run("return w:click()").GetType(), kVarAuto);
}

TEST_F(ScriptObjectTest, NativeFunctionCanHandBackAScriptResult) {
  EXPECT_DOUBLE_EQ(Number("return eval('return 6 * 7')"), 42.0);
  // A failed inner buffer run is raised in the script that made the native call.
  EXPECT_EQ(Text("local ok, e = pcall(evalBuffer, 'error(\"inner failed\")') return e")
                .rfind(u"inner.lua:1: inner failed", 0),
            0u);
  EXPECT_DOUBLE_EQ(Number("return evalBuffer('return 5')"), 5.0);
  // A run from outside any native call leaves nothing pending for a later call.
  MemoryBlock block;
  block.Assign("error('outside')", 16, true);
  manager->RunBuffer(block, kScriptReturnResult);
  EXPECT_DOUBLE_EQ(Number("local w = _Widget.new() return w:add(1, 2)"), 3.0);
  // Nor does a result left on the stack by a run outside any native call.
  manager->RunString(u"return 'stale'", u"outside", kScriptLeaveResult);
  lua_pop(manager->GetVM(), 1);
  EXPECT_DOUBLE_EQ(Number("return select('#', nothing())"), 0.0);
}

TEST_F(ScriptObjectTest, CallsFromCoroutinesReadTheirOwnStack) {
  EXPECT_DOUBLE_EQ(Number(R"(
    local w = _Widget.new()
    local co = coroutine.wrap(function(a)
      local b = coroutine.yield(w:add(a, 1))
      return w:add(b, 100)
    end)
    local first = co(1)
    return first * 1000 + co(5))"),
                   2105.0);
}

// ---- lifetimes ----

TEST_F(ScriptObjectTest, HeldObjectSurvivesCollection) {
  auto* widget = new TestWidget;
  manager->CollectGarbage();
  manager->CollectGarbage();
  EXPECT_EQ(TestWidget::sDestroyed, 0);
  delete widget;
  EXPECT_EQ(TestWidget::sDestroyed, 1);
}

TEST_F(ScriptObjectTest, ScriptOwnedObjectIsDestroyedWhenCollected) {
  Run("local w = _Widget.new()");
  manager->CollectGarbage();
  EXPECT_EQ(TestWidget::sDestroyed, 1);
  Run("kept = _Widget.new() kept:make()");
  manager->CollectGarbage();
  EXPECT_EQ(TestWidget::sDestroyed, 2) << "only the unreferenced one";
  Run("kept = nil");
  manager->CollectGarbage();
  EXPECT_EQ(TestWidget::sDestroyed, 3);
}

// Native calls find their object by its table's address: once collected tables are freed, new
// tables (often at the same addresses) must stand for nothing.
TEST_F(ScriptObjectTest, TablesMadeAfterCollectionReachNoObject) {
  TestWidget::sDestroyed = 0;
  Run("local objects = {} for i = 1, 200 do objects[i] = _Widget.new() objects[i]:setValue(i) end"
      " getValue = objects[1].getValue");
  manager->CollectGarbage();
  manager->CollectGarbage();
  EXPECT_EQ(TestWidget::sDestroyed, 200);
  EXPECT_DOUBLE_EQ(Number("local hits = 0 for i = 1, 5000 do local t = {}"
                          " if getValue(t) ~= nil then hits = hits + 1 end end return hits"),
                   0.0);
  EXPECT_DOUBLE_EQ(Number("local w = _Widget.new() w:setValue(9) return getValue(w)"), 9.0);
  // The same while the collector works in steps: freed tables are reused before the objects
  // hear of their collection.
  EXPECT_DOUBLE_EQ(Number("local hits = 0 for i = 1, 20000 do local w = _Widget.new() w:setValue(1)"
                          " local t = {} if getValue(t) ~= nil then hits = hits + 1 end end"
                          " return hits"),
                   0.0);
}

TEST_F(ScriptObjectTest, LockRetainAndAttachKeepObjectsAlive) {
  auto* locked = new TestWidget;
  auto* retained = new TestWidget;
  auto* parent = new TestWidget;
  auto* child = new TestWidget;
  Variable v;
  for (TestWidget* w : {locked, retained, child}) {
    v.SetObject(w);
    manager->SetScriptValue(nullptr, "tmp", v); // hands it to the script: hold released
  }
  Run("tmp = nil");
  manager->LockObject(locked);
  manager->RetainObject(retained);
  EXPECT_EQ(manager->AttachObject(parent, child), child);
  manager->CollectGarbage();
  EXPECT_EQ(TestWidget::sDestroyed, 0);

  manager->ReleaseObject(retained);
  manager->CollectGarbage();
  EXPECT_EQ(TestWidget::sDestroyed, 1);

  manager->DetachObject(parent, child);
  manager->CollectGarbage();
  EXPECT_EQ(TestWidget::sDestroyed, 2);

  manager->UnlockObject(locked);
  manager->UnlockObject(locked); // never below 0
  delete locked; // its table went while locked: the owner destroys it
  delete parent;
  EXPECT_EQ(TestWidget::sDestroyed, 4);
  EXPECT_EQ(manager->AttachObject(nullptr, child), nullptr);
}

TEST_F(ScriptObjectTest, DestroyedObjectLeavesItsTableHarmless) {
  auto* widget = new TestWidget;
  Variable object;
  object.SetObject(widget);
  manager->SetScriptValue(nullptr, "w", object);
  manager->RetainObject(widget);
  delete widget; // while the script still holds the table
  EXPECT_EQ(Run("return w:getValue()").GetType(), kVarAuto);
  EXPECT_EQ(std::u16string(manager->GetLastErrorText()), u"");
  Run("w.value = 3");
  EXPECT_EQ(Text("return tostring(w)"), u"table: 0x" + std::u16string(sizeof(void*) * 2, u'0'));
  EXPECT_TRUE(Run("return _Widget.new():same(w) == false").AsBool());
  manager->CollectGarbage();
  EXPECT_EQ(TestWidget::sDestroyed, 2) << "the widget made for the comparison";
}

TEST_F(ScriptObjectTest, ConstructorErrorIsReportedLikeARunError) {
  EXPECT_TRUE(manager->CreateGlobalObject("theWidget", "_Widget"));
  EXPECT_DOUBLE_EQ(Number("return theWidget:add(1, 2)"), 3.0);
  Run("_Widget.new = function() error('no widgets today') end");
  log->Clear();
  EXPECT_FALSE(manager->CreateGlobalObject("another", "_Widget"));
  EXPECT_TRUE(log->TraceHas(u"no widgets today"));
  EXPECT_EQ(Run("return another").GetType(), kVarAuto);
  EXPECT_FALSE(manager->CreateGlobalObject("x", "_NoSuchClass"));
}

TEST_F(ScriptObjectTest, FunctionReferencesOnObjects) {
  auto* widget = new TestWidget;
  Variable object;
  object.SetObject(widget);
  manager->SetScriptValue(nullptr, "w", object);
  const int reference = manager->LoadString(u"return 'moved'");
  EXPECT_EQ(manager->MoveRefToObject(widget, 20, reference), 20);
  EXPECT_EQ(std::u16string(manager->CallObjectFunction(widget, 20).GetString()), u"moved");
  int key = 20;
  manager->ReleaseFunctionRef(widget, key);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(manager->CallObjectFunction(widget, 20).GetType(), kVarAuto);
  EXPECT_EQ(manager->StoreFunctionRef(widget, 16, 0), 0) << "no call frame";
  EXPECT_EQ(manager->RefFunctionArg(0), 0);
  delete widget;
}

TEST_F(ScriptObjectTest, ObjectsConvertBothWays) {
  Run("w = _Widget.new() w:setValue(8)");
  Variable value = manager->GetScriptValue(nullptr, "w");
  ASSERT_EQ(value.GetType(), kVarObject);
  auto* widget = static_cast<TestWidget*>(value.GetObject());
  EXPECT_EQ(widget->value, 8);
  widget->value = 9;
  manager->SetScriptValue(nullptr, "again", value);
  EXPECT_TRUE(Run("return again == w").AsBool());
  Variable field;
  field.SetDouble(2);
  manager->SetScriptValue(widget, "extra", field);
  EXPECT_DOUBLE_EQ(Number("return w.extra"), 2.0);
  EXPECT_DOUBLE_EQ(manager->GetScriptValue(widget, "value").AsDouble(), 9.0);
  EXPECT_EQ(std::u16string(manager->GetScriptValue(widget, "kind").GetString()), u"widget");
}

TEST_F(ScriptObjectTest, ManagerDestructionFreesScriptOwnedObjects) {
  Run("keep = _Widget.new()");
  auto* native = new TestWidget;
  delete manager;
  manager = nullptr;
  EXPECT_EQ(TestWidget::sDestroyed, 1);
  delete native; // unbound by then; destroying it later is safe
  EXPECT_EQ(TestWidget::sDestroyed, 2);
}

// A class without a default getter: its lookup runs named getters itself, on the frame a
// trampoline would give them. The order (raw, class record, getter) and the call's shape hold.
WidgetMember gPlainKind{[](IScriptManager& m, TestWidget*) {
  TestWidget::sGetterCalls++;
  return m.ReturnString(u"plain");
}};
WidgetMember gPlainArgs{
    [](IScriptManager& m, TestWidget*) { return m.ReturnInt(m.GetArgCount() * 10 + m.GetArgInt(0)); }};
WidgetMember gPlainBroken{[](IScriptManager& m, TestWidget*) {
  m.SetError(u"broken getter");
  return m.ReturnNothing();
}};
WidgetMember gPlainDefault{[](IScriptManager& m, TestWidget*) {
  std::u16string text = u"dyn:";
  text += m.GetArgString(0);
  return m.ReturnString(text.c_str());
}};

void RegisterPlainClass(IScriptManager& m, const char* name) {
  m.BeginClass(name, nullptr);
  m.RegisterMethod("add", &gAddMember, WidgetThunk);
  m.RegisterReadOnlyProperty("kind", &gPlainKind, WidgetThunk);
  m.RegisterReadOnlyProperty("args", &gPlainArgs, WidgetThunk);
  m.RegisterReadOnlyProperty("broken", &gPlainBroken, WidgetThunk);
  m.EndClass();
}

TestWidget* BindPlain(LuaScriptManager* manager, const char* className, const char* global) {
  auto* object = new TestWidget;
  manager->UnbindObject(object);
  manager->BindObject(className, object, false);
  Variable value;
  value.SetObject(object);
  manager->SetScriptValue(nullptr, global, value);
  return object;
}

TEST_F(ScriptObjectTest, NamedGettersWithoutDefaultKeepTheOrderAndTheCallShape) {
  RegisterPlainClass(*manager, "_Plain");
  BindPlain(manager, "_Plain", "p");
  struct Case {
    const char* expression;
    const char* expected; // as tostring gives it
  } cases[] = {
      {"p.kind", "plain"},
      {"p:add(20, 22)", "42"},
      {"p.args", "0"}, // no argument, not even the lookup's key
      {"p.missing", "nil"},
      {"p[1]", "nil"},
      {"p[true]", "nil"},
      {"p[p]", "nil"},
      {"select('#', p.kind)", "1"},
      {"select(2, pcall(function() return p.broken end))", "broken getter"},
      {"p.kind", "plain"}, // the failed getter left no frame behind
  };
  for (const Case& c : cases) {
    const std::string code = std::string("return tostring(") + c.expression + ")";
    EXPECT_EQ(Text(code.c_str()), Utf8ToWideString(c.expected).CStr()) << c.expression;
  }
  // Values that shadow the getter come first, and the getter is then not called.
  Run("_Plain.kind = 'class value'");
  TestWidget::sGetterCalls = 0;
  EXPECT_EQ(Text("return p.kind"), u"class value");
  Run("_Plain.kind = nil");
  EXPECT_EQ(Text("return p.kind"), u"plain");
  Run("rawset(p, 'kind', 'raw')");
  EXPECT_EQ(Text("return p.kind"), u"raw");
  EXPECT_EQ(TestWidget::sGetterCalls, 1);
  // A default getter added later (the class defined again) answers every other key.
  manager->BeginClass("_Plain", nullptr);
  manager->RegisterReadOnlyProperty("", &gPlainDefault, WidgetThunk);
  manager->EndClass();
  EXPECT_EQ(Text("return p.other"), u"dyn:other");
  EXPECT_EQ(Text("return p[7]"), u"dyn:7");
  EXPECT_DOUBLE_EQ(Number("return p.args"), 0.0);
  EXPECT_DOUBLE_EQ(Number("return p:add(1, 2)"), 3.0);
}

// More classes than the lookup has specialised functions for: the rest find their getters
// through the lookup's own upvalue, with the same answers.
TEST_F(ScriptObjectTest, ManyClassesAllFindTheirGetters) {
  constexpr int kClasses = 80;
  std::vector<std::string> names;
  for (int i = 0; i < kClasses; i++) names.push_back("_Many" + std::to_string(i));
  for (const std::string& name : names) RegisterPlainClass(*manager, name.c_str());
  for (int i : {0, 63, 64, kClasses - 1}) {
    BindPlain(manager, names[i].c_str(), "m");
    EXPECT_EQ(Text("return m.kind"), u"plain") << names[i];
    EXPECT_DOUBLE_EQ(Number("return m:add(2, 3) + m.args"), 5.0) << names[i];
    EXPECT_EQ(Run("return m.missing").GetType(), kVarAuto) << names[i];
  }
}

// Native functions made and dropped in numbers (more than have a specialised trampoline): each
// keeps calling its own member, the ones kept alive as much as the ones made after others were
// collected.
TEST_F(ScriptObjectTest, FunctionsMadeAndCollectedKeepTheirOwnMembers) {
  lua_State* vm = manager->GetVM();
  int keeper = manager->CreateFunction(&gAddMember, WidgetThunk);
  lua_rawgeti(vm, LUA_REGISTRYINDEX, keeper);
  lua_setglobal(vm, "keeper");
  Run("w = _Widget.new()");
  for (int round = 0; round < 3; round++) {
    std::vector<int> made;
    for (int i = 0; i < 300; i++) made.push_back(manager->CreateFunction(&gPlainKind, WidgetThunk));
    lua_rawgeti(vm, LUA_REGISTRYINDEX, made.front());
    lua_setglobal(vm, "first");
    lua_rawgeti(vm, LUA_REGISTRYINDEX, made.back());
    lua_setglobal(vm, "last");
    EXPECT_EQ(Text("return first(w) .. last(w)"), u"plainplain") << round;
    EXPECT_DOUBLE_EQ(Number("return keeper(w, 20, 22)"), 42.0) << round;
    for (int& reference : made) manager->ReleaseRef(reference);
    Run("first, last = nil, nil");
    manager->CollectGarbage();
    EXPECT_DOUBLE_EQ(Number("return keeper(w, 1, 2)"), 3.0) << round;
  }
  manager->ReleaseRef(keeper);
}

} // namespace
} // namespace ZolvaTest
