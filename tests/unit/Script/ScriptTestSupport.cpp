/*
 * Builds the shared fixture for the script tests. LogCapture points the output trace and error
 * hooks at two vectors of its own and puts the saved settings back when destroyed.
 * RegisterWidgetClass registers the native class "_Widget" on the manager. Each of its methods and
 * properties carries a WidgetMember pointer, which WidgetThunk gets back from EnterNativeCall and
 * calls with the bound self. ScriptTest::SetUp creates the log before the manager, and TearDown
 * deletes the manager before checking the log, so lines written during shutdown are still
 * captured. Run and Text execute a UTF-8 snippet and give back its first result.
 */
#include "ScriptTestSupport.h"

#include "Common/MemoryBlock.h"
#include "Common/StringEncoding.h"

namespace ZolvaTest {

namespace {

// The line-end flag is ignored, so each call's text becomes its own entry; 0 is returned to the
// output code.
int CaptureTrace(const char16_t* text, void* user, bool) {
  static_cast<LogCapture*>(user)->trace.emplace_back(text);
  return 0;
}

int CaptureError(const char16_t* text, void* user, bool) {
  static_cast<LogCapture*>(user)->errors.emplace_back(text);
  return 0;
}

// Substring match. An empty vector gives false, and an empty part matches any line, because find
// then returns 0.
bool Contains(const std::vector<std::u16string>& lines, const std::u16string& part) {
  for (const auto& line : lines)
    if (line.find(part) != std::u16string::npos) return true;
  return false;
}

// Reads argument 1 with the reader named by argument 0 and writes it back with the matching
// writer, so one member covers every reader/writer pair.
int ResultMember(IScriptManager& m, TestWidget*) {
  // Unknown kinds return nothing. For example, result("int", 5) reads 5 with GetArgInt(1) and
  // returns it with ReturnInt, so a script sees each type's round trip.
  const std::u16string kind = m.GetArgString(0);
  if (kind == u"int") return m.ReturnInt(m.GetArgInt(1));
  if (kind == u"uint") return m.ReturnUInt(m.GetArgUInt(1));
  if (kind == u"int64") return m.ReturnInt64(m.GetArgInt64(1));
  if (kind == u"uint64") return m.ReturnUInt64(m.GetArgUInt64(1));
  if (kind == u"int8") return m.ReturnInt8(m.GetArgInt8(1));
  if (kind == u"uint8") return m.ReturnUInt8(m.GetArgUInt8(1));
  if (kind == u"int16") return m.ReturnInt16(m.GetArgInt16(1));
  if (kind == u"uint16") return m.ReturnUInt16(m.GetArgUInt16(1));
  if (kind == u"wchar") return m.ReturnWChar(m.GetArgWChar(1));
  if (kind == u"bool") return m.ReturnBool(m.GetArgBool(1));
  if (kind == u"float") return m.ReturnFloat(m.GetArgFloat(1));
  if (kind == u"number") return m.ReturnNumber(m.GetArgNumber(1));
  if (kind == u"string") return m.ReturnString(m.GetArgString(1));
  // Any Variable passes through unchanged, whatever its type.
  if (kind == u"value") {
    Variable value;
    m.GetArgValue(1, value);
    return m.ReturnValue(value);
  }
  return m.ReturnNothing();
}

// Shared by the setValue method and the setter of the value property, so both write the same
// field.
WidgetMember gSetValue{[](IScriptManager& m, TestWidget* self) {
  self->value = m.GetArgInt(0);
  return m.ReturnNothing();
}};
WidgetMember gGetValue{[](IScriptManager& m, TestWidget* self) { return m.ReturnInt(self->value); }};
WidgetMember gEcho{[](IScriptManager& m, TestWidget*) { return m.ReturnString(m.GetArgString(0)); }};
// Records argument 0 as the script error through SetError, then returns like a normal call.
WidgetMember gFail{[](IScriptManager& m, TestWidget*) {
  m.SetError(m.GetArgString(0));
  return m.ReturnNothing();
}};
WidgetMember gResult{ResultMember};
WidgetMember gCount{[](IScriptManager& m, TestWidget*) { return m.ReturnInt(m.GetArgCount()); }};
// The new widget binds itself as "_Widget" in its constructor before ReturnObject hands it to the
// script.
WidgetMember gMake{[](IScriptManager& m, TestWidget*) { return m.ReturnObject(new TestWidget); }};
// Compares the native pointer behind argument 0 with the receiver, so a script can tell whether
// two handles are one widget.
WidgetMember gSame{[](IScriptManager& m, TestWidget* self) { return m.ReturnBool(m.GetArgObject(0) == self); }};
WidgetMember gClick{[](IScriptManager& m, TestWidget* self) {
  // Calls the function held under key 16 on this widget, the same key that the onClick setter
  // stores under.
  Variable result = m.CallObjectFunction(self, 16);
  return m.ReturnValue(result);
}};
WidgetMember gSetOnClick{[](IScriptManager& m, TestWidget* self) {
  // Whatever was held under key 16 is released before the new reference is stored under the same
  // key, which is the key gClick calls.
  int key = 16;
  m.ReleaseFunctionRef(self, key);
  m.StoreFunctionRef(self, 16, 0);
  return m.ReturnNothing();
}};
WidgetMember gGetOnClick{[](IScriptManager& m, TestWidget*) { return m.ReturnInt(0); }};
// Counts native getter calls so that a test can tell whether a read of value reached this getter.
WidgetMember gValueGet{[](IScriptManager& m, TestWidget* self) {
  TestWidget::sGetterCalls++;
  return m.ReturnInt(self->value);
}};
WidgetMember gKind{[](IScriptManager& m, TestWidget*) { return m.ReturnString(u"widget"); }};
// Registered as the property with an empty name. It prefixes its first argument with "dyn:", so an
// argument of foo gives "dyn:foo".
WidgetMember gDefaultGet{[](IScriptManager& m, TestWidget*) {
  std::u16string text = u"dyn:";
  text += m.GetArgString(0);
  return m.ReturnString(text.c_str());
}};
// Only the name "magic" is consumed, and its int in argument 1 lands in value. Any other name
// falls through to the nil return.
WidgetMember gDefaultSet{[](IScriptManager& m, TestWidget* self) {
  if (std::u16string(m.GetArgString(0)) == u"magic") {
    self->value = m.GetArgInt(1);
    return m.ReturnNothing(); // gives the object back: the write is handled
  }
  return m.ReturnValue(Variable()); // nil: not handled, stored raw
}};

// A global function (no self) that runs script text and leaves its result for ReturnNothing.
int EvalThunk(lua_State*) {
  // No member pointer was registered for this global, so EnterNativeCall's result is not used; the
  // call still has to be made before arguments are read.
  IScriptManager& m = *GetScriptManager();
  m.EnterNativeCall();
  // The code is copied into an owned string before RunString runs nested script on the same
  // manager.
  std::u16string code = m.GetArgString(0);
  m.RunString(code.c_str(), u"inner", kScriptLeaveResult);
  return m.ReturnNothing();
}

// The same with a buffer run, whose failure is handed to the calling script.
int EvalBufferThunk(lua_State*) {
  IScriptManager& m = *GetScriptManager();
  m.EnterNativeCall();
  // A buffer run takes bytes, so the argument is converted to UTF-8, and the block is named
  // inner.lua for the chunk it runs.
  const std::string code = WideToUtf8String(m.GetArgString(0));
  MemoryBlock block;
  block.Assign(code.data(), _dword(code.size()), true);
  block.SetName(WString(u"inner.lua"));
  m.RunBuffer(block, kScriptLeaveResult);
  return m.ReturnNothing();
}

int NothingThunk(lua_State*) {
  IScriptManager& m = *GetScriptManager();
  m.EnterNativeCall();
  return m.ReturnNothing();
}

} // namespace

// Kept outside the anonymous namespace because the header declares it extern. Adds the two int
// arguments, so add(2, 3) returns 5.
WidgetMember gAddMember{[](IScriptManager& m, TestWidget*) { return m.ReturnInt(m.GetArgInt(0) + m.GetArgInt(1)); }};

// Both counters are reset to 0 in ScriptTest::SetUp, so each test starts counting afresh.
int TestWidget::sDestroyed = 0;
int TestWidget::sGetterCalls = 0;

// Binds itself as "_Widget" only when a manager exists; a widget made without one stays unbound.
TestWidget::TestWidget(bool ownStorage) : ScriptObject() {
  if (IScriptManager* manager = GetScriptManager()) manager->BindObject("_Widget", this, ownStorage);
}

// Counts destructions so that tests can see when script-held widgets are released.
TestWidget::~TestWidget() { sDestroyed++; }

// Shared entry point for every widget member. EnterNativeCall returns the member pointer given to
// RegisterMethod or RegisterProperty. A null pointer, as registered for "empty", raises an
// internal error. A missing self returns nothing without an error. The invoke call is wrapped in
// ProfileEnter and ProfileLeave, and its result count goes back to Lua.
int WidgetThunk(lua_State*) {
  IScriptManager& m = *GetScriptManager();
  auto* member = static_cast<WidgetMember*>(m.EnterNativeCall());
  if (member == nullptr) {
    m.SetError(u"Internal Error : function empty");
    return m.ReturnNothing();
  }
  auto* self = static_cast<TestWidget*>(m.GetSelf());
  if (self == nullptr) return m.ReturnNothing();
  m.ProfileEnter(member);
  const int results = member->invoke(m, self);
  m.ProfileLeave();
  return results;
}

int WidgetConstructor(lua_State*) {
  IScriptManager& m = *GetScriptManager();
  // Passes its own address both as the member pointer and as the profiling key.
  m.EnterNativeCall(reinterpret_cast<void*>(&WidgetConstructor));
  m.ProfileEnter(reinterpret_cast<void*>(&WidgetConstructor));
  const int results = m.ReturnObject(new TestWidget);
  m.ProfileLeave();
  return results;
}

void RegisterWidgetClass(IScriptManager& m) {
  // Members go between BeginClass and EndClass. The type id is set through both forms of
  // SetClassValue.
  m.BeginClass("_Widget", WidgetConstructor);
  Variable typeId;
  typeId.SetInt(31);
  m.SetClassValue("typeid", typeId);
  m.SetClassValue("typeid", typeId, true);
  m.RegisterMethod("add", &gAddMember, WidgetThunk);
  m.RegisterMethod("setValue", &gSetValue, WidgetThunk);
  m.RegisterMethod("getValue", &gGetValue, WidgetThunk);
  m.RegisterMethod("echo", &gEcho, WidgetThunk);
  m.RegisterMethod("fail", &gFail, WidgetThunk);
  m.RegisterMethod("result", &gResult, WidgetThunk);
  m.RegisterMethod("count", &gCount, WidgetThunk);
  m.RegisterMethod("make", &gMake, WidgetThunk);
  m.RegisterMethod("same", &gSame, WidgetThunk);
  m.RegisterMethod("click", &gClick, WidgetThunk);
  // A null member, so that calling "empty" takes WidgetThunk's error path.
  m.RegisterMethod("empty", nullptr, WidgetThunk);
  m.RegisterProperty("onClick", &gGetOnClick, WidgetThunk, &gSetOnClick, WidgetThunk);
  m.RegisterProperty("value", &gValueGet, WidgetThunk, &gSetValue, WidgetThunk);
  m.RegisterReadOnlyProperty("kind", &gKind, WidgetThunk);
  // The empty name installs gDefaultGet and gDefaultSet as the fallback handlers.
  m.RegisterProperty("", &gDefaultGet, WidgetThunk, &gDefaultSet, WidgetThunk);
  m.EndClass();
  // Registered after EndClass, so these three are not members of "_Widget" and get no self.
  m.RegisterMethod("eval", nullptr, EvalThunk);
  m.RegisterMethod("evalBuffer", nullptr, EvalBufferThunk);
  m.RegisterMethod("nothing", nullptr, NothingThunk);
}

// Saves the settings and timestamp flag first, then turns timestamps off so that captured lines
// compare exactly. Both hooks get this object as their user pointer, so it must outlive any output
// written while it is installed.
LogCapture::LogCapture() {
  mSaved = GetOutputSettings();
  mSavedStamp = gOutputTimestamp;
  gOutputTimestamp = false;
  OutputSettings& settings = GetOutputSettings();
  settings.traceHook = CaptureTrace;
  settings.traceUser = this;
  settings.errorHook = CaptureError;
  settings.errorUser = this;
}

LogCapture::~LogCapture() {
  // The whole settings struct is restored, which removes both hooks together.
  GetOutputSettings() = mSaved;
  gOutputTimestamp = mSavedStamp;
}

bool LogCapture::TraceHas(const std::u16string& part) const { return Contains(trace, part); }
bool LogCapture::ErrorsHave(const std::u16string& part) const { return Contains(errors, part); }

// Each line counts once, even if it holds the part several times.
int LogCapture::TraceCount(const std::u16string& part) const {
  int count = 0;
  for (const auto& line : trace)
    if (line.find(part) != std::u16string::npos) count++;
  return count;
}

// The log comes first so that output from creating the manager and registering the class is
// captured. The counters are reset for each test.
void ScriptTest::SetUp() {
  log = new LogCapture;
  manager = new LuaScriptManager;
  TestWidget::sDestroyed = 0;
  TestWidget::sGetterCalls = 0;
  RegisterWidgetClass(*manager);
}

// Deleting the manager before the checks lets lines written during shutdown count. Deleting the
// log last restores the output settings.
void ScriptTest::TearDown() {
  delete manager;
  manager = nullptr;
  EXPECT_FALSE(log->ErrorsHave(u"Assertion Failed")) << "an internal check failed";
  EXPECT_FALSE(log->TraceHas(u"Assertion Failed")) << "an internal check failed";
  delete log;
}

Variable ScriptTest::Run(const char* code) {
  const WString text = Utf8ToWideString(code);
  // kScriptReturnResult makes RunString hand back the script's first result.
  return manager->RunString(text.CStr(), u"test", kScriptReturnResult);
}

// The first result read as a string, for tests that compare text.
std::u16string ScriptTest::Text(const char* code) {
  Variable result = Run(code);
  return result.GetString();
}

} // namespace ZolvaTest
