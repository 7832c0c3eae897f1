// The native-call path of the script manager against plain lua_CFunctions doing the same work,
// measured in one run in the same VM state (compiler off, as the manager keeps it):
//   - a method call with two integer arguments and an integer result;
//   - a property read through the class record's handler;
//   - a method taking and returning a string.
// Prints nanoseconds per call and the ratio to the plain function, both for the whole loop
// iteration and with the empty loop's cost taken off ("net": the call alone).
#include "Script/LuaScriptManager.h"
#include "Common/Output.h"
#include "Common/StringEncoding.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <chrono>
#include <cstdio>
#include <string>

using namespace Zolva;

namespace {

class Counter : public ScriptObject {
public:
  Counter() : ScriptObject("_Counter") {}
  int value = 7;
};

char gAddKey, gValueKey, gEchoKey;

int AddThunk(lua_State*) {
  IScriptManager& m = *GetScriptManager();
  m.EnterNativeCall();
  if (m.GetSelf() == nullptr)
    return m.ReturnNothing();
  return m.ReturnInt(m.GetArgInt(0) + m.GetArgInt(1));
}

int ValueThunk(lua_State*) {
  IScriptManager& m = *GetScriptManager();
  m.EnterNativeCall();
  auto* self = static_cast<Counter*>(m.GetSelf());
  if (self == nullptr)
    return m.ReturnNothing();
  return m.ReturnInt(self->value);
}

int EchoThunk(lua_State*) {
  IScriptManager& m = *GetScriptManager();
  m.EnterNativeCall();
  if (m.GetSelf() == nullptr)
    return m.ReturnNothing();
  return m.ReturnString(m.GetArgString(0));
}

int Constructor(lua_State*) {
  IScriptManager& m = *GetScriptManager();
  m.EnterNativeCall(reinterpret_cast<void*>(&Constructor));
  return m.ReturnObject(new Counter);
}

// The references: plain functions on a table whose metatable indexes a method table.
int PlainAdd(lua_State* vm) {
  lua_pushinteger(vm, lua_tointeger(vm, 2) + lua_tointeger(vm, 3));
  return 1;
}

int PlainIndex(lua_State* vm) {   // "__index" function answering the property
  lua_pushinteger(vm, 7);
  return 1;
}

int PlainEcho(lua_State* vm) {
  size_t length = 0;
  const char* text = lua_tolstring(vm, 2, &length);
  lua_pushlstring(vm, text, length);
  return 1;
}

double Seconds(LuaScriptManager& manager, const std::string& code) {
  const WString text = WString::FromUtf8(code.c_str());
  const auto start = std::chrono::steady_clock::now();
  manager.RunString(text.CStr(), u"bench", cScriptDiscardResult);
  const auto end = std::chrono::steady_clock::now();
  if (manager.GetLastErrorText()[0] != 0)
    std::printf("script error: %s\n", WideToUtf8String(manager.GetLastErrorText()).c_str());
  return std::chrono::duration<double>(end - start).count();
}

} // namespace

int main(int argc, char** argv) {
  const long iterations = argc > 1 ? std::atol(argv[1]) : 2000000;
  LuaScriptManager manager;
  manager.BeginClass("_Counter", Constructor);
  manager.RegisterMethod("add", &gAddKey, AddThunk);
  manager.RegisterReadOnlyProperty("value", &gValueKey, ValueThunk);
  manager.RegisterMethod("echo", &gEchoKey, EchoThunk);
  manager.EndClass();

  lua_State* vm = manager.GetVM();
  lua_newtable(vm);                        // plain object
  lua_newtable(vm);                        // its metatable
  lua_newtable(vm);                        // method table
  lua_pushcfunction(vm, PlainAdd);
  lua_setfield(vm, -2, "add");
  lua_pushcfunction(vm, PlainEcho);
  lua_setfield(vm, -2, "echo");
  lua_setfield(vm, -2, "__index");
  lua_setmetatable(vm, -2);
  lua_setglobal(vm, "plain");
  lua_newtable(vm);                        // plain object with a property function
  lua_newtable(vm);
  lua_pushcfunction(vm, PlainIndex);
  lua_setfield(vm, -2, "__index");
  lua_setmetatable(vm, -2);
  lua_setglobal(vm, "plainProperty");

  manager.RunString(u"obj = _Counter.new() text = string.rep('x', 40)", u"setup", 0);
  const std::string n = std::to_string(iterations);
  auto loop = [&](const std::string& body) {
    return Seconds(manager, "local o, p, pp, s = obj, plain, plainProperty, text local r for i = 1, " + n +
                                " do " + body + " end");
  };
  // Warm up once, then measure.
  loop("r = o:add(1, 2)");
  const double empty = loop("r = i");
  struct Case {
    const char* name;
    const char* ours;
    const char* plain;
    double target;
  } cases[] = {
    { "method call, two integers", "r = o:add(1, 2)", "r = p:add(1, 2)", 2.0 },
    { "property read via handler", "r = o.value", "r = pp.value", 3.0 },
    { "string in, string out", "r = o:echo(s)", "r = p:echo(s)", 2.5 },
    { "(method lookup only)", "r = o.add", "r = p.add", 0 },
  };
  std::printf("iterations: %ld, empty loop %.2f ns/iteration\n", iterations, empty * 1e9 / iterations);
  std::printf("%-28s %12s %12s %8s %12s %12s %10s %8s\n", "case", "ours ns", "plain ns", "ratio",
              "ours net ns", "plain net ns", "net ratio", "target");
  bool met = true;
  for (const Case& c : cases) {
    const double ours = loop(c.ours);
    const double plain = loop(c.plain);
    const double ratio = ours / plain;
    const double net = (ours - empty) / (plain - empty);
    std::printf("%-28s %12.2f %12.2f %8.2f %12.2f %12.2f %10.2f %8.1f\n", c.name,
                ours * 1e9 / iterations, plain * 1e9 / iterations, ratio,
                (ours - empty) * 1e9 / iterations, (plain - empty) * 1e9 / iterations, net, c.target);
    met = met && (c.target == 0 || net <= c.target);
  }
  std::printf("targets %s (net ratios)\n", met ? "met" : "NOT met");
  return 0;
}
