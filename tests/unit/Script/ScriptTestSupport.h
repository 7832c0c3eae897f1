#pragma once
// Shared fixture of the script tests: a manager, captured log lines and a small native class
// "_Widget" registered the way the launcher binding registers its classes.
#include "Script/LuaScriptManager.h"
#include "Common/Output.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <string>
#include <vector>

namespace ZolvaTest {

using namespace Zolva;

// Collects every trace and error line while alive.
class LogCapture {
public:
  LogCapture();
  ~LogCapture();
  std::vector<std::u16string> trace;
  std::vector<std::u16string> errors;
  bool TraceHas(const std::u16string& part) const;
  int TraceCount(const std::u16string& part) const;
  bool ErrorsHave(const std::u16string& part) const;
  void Clear() {
    trace.clear();
    errors.clear();
  }

private:
  OutputSettings mSaved;
  bool mSavedStamp;
};

class TestWidget : public ScriptObject {
public:
  explicit TestWidget(bool ownStorage = false);
  ~TestWidget() override;
  int value = 0;
  static int sDestroyed;
  static int sGetterCalls;
};

// One native member: what a registered closure carries as its member pointer.
struct WidgetMember {
  int (*invoke)(IScriptManager& manager, TestWidget* self);
};

int WidgetThunk(lua_State* vm);
int WidgetConstructor(lua_State* vm);
// Registers "_Widget" (see ScriptTestSupport.cpp for its members).
void RegisterWidgetClass(IScriptManager& manager);
extern WidgetMember gAddMember;

class ScriptTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  // Runs code and gives its first result.
  Variable Run(const char* code);
  double Number(const char* code) { return Run(code).AsDouble(); }
  std::u16string Text(const char* code);

  LogCapture* log = nullptr;
  LuaScriptManager* manager = nullptr;
};

} // namespace ZolvaTest
