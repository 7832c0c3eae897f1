// The native-call path of the script manager against plain lua_CFunctions doing the same work,
// measured in one run in the same VM state (compiler off, as the manager keeps it):
//   - a method call with two integer arguments and an integer result;
//   - a property read through the class record's handler;
//   - a method taking and returning a string.
// Prints nanoseconds per call and the ratio to the plain function, both for the whole loop
// iteration and with the empty loop's cost taken off ("net": the call alone), as medians over
// interleaved rounds. Arguments: iterations per loop (1000000), rounds (9).
#include "Script/LuaScriptManager.h"
#include "Common/Output.h"
#include "Common/StringEncoding.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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
  if (m.GetSelf() == nullptr) return m.ReturnNothing();
  return m.ReturnInt(m.GetArgInt(0) + m.GetArgInt(1));
}

int ValueThunk(lua_State*) {
  IScriptManager& m = *GetScriptManager();
  m.EnterNativeCall();
  auto* self = static_cast<Counter*>(m.GetSelf());
  if (self == nullptr) return m.ReturnNothing();
  return m.ReturnInt(self->value);
}

int EchoThunk(lua_State*) {
  IScriptManager& m = *GetScriptManager();
  m.EnterNativeCall();
  if (m.GetSelf() == nullptr) return m.ReturnNothing();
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

int PlainIndex(lua_State* vm) { // "__index" function answering the property
  lua_pushinteger(vm, 7);
  return 1;
}

int PlainEcho(lua_State* vm) {
  size_t length = 0;
  const char* text = lua_tolstring(vm, 2, &length);
  lua_pushlstring(vm, text, length);
  return 1;
}

// Processor time of this (single-threaded) process: time spent waiting for a core that other
// programs hold does not count, so a busy machine disturbs the figures much less.
double Seconds(LuaScriptManager& manager, const std::string& code) {
  const WString text = WString::FromUtf8(code.c_str());
  const std::clock_t start = std::clock();
  manager.RunString(text.CStr(), u"bench", kScriptDiscardResult);
  const std::clock_t end = std::clock();
  if (manager.GetLastErrorText()[0] != 0)
    std::printf("script error: %s\n", WideToUtf8String(manager.GetLastErrorText()).c_str());
  return double(end - start) / CLOCKS_PER_SEC;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char** argv) {
  const long iterations = argc > 1 ? std::atol(argv[1]) : 1000000;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
  LuaScriptManager manager;
  manager.BeginClass("_Counter", Constructor);
  manager.RegisterMethod("add", &gAddKey, AddThunk);
  manager.RegisterReadOnlyProperty("value", &gValueKey, ValueThunk);
  manager.RegisterMethod("echo", &gEchoKey, EchoThunk);
  manager.EndClass();

  lua_State* vm = manager.GetVM();
  lua_newtable(vm); // plain object
  lua_newtable(vm); // its metatable
  lua_newtable(vm); // method table
  lua_pushcfunction(vm, PlainAdd);
  lua_setfield(vm, -2, "add");
  lua_pushcfunction(vm, PlainEcho);
  lua_setfield(vm, -2, "echo");
  lua_setfield(vm, -2, "__index");
  lua_setmetatable(vm, -2);
  lua_setglobal(vm, "plain");
  lua_newtable(vm); // plain object with a property function
  lua_newtable(vm);
  lua_pushcfunction(vm, PlainIndex);
  lua_setfield(vm, -2, "__index");
  lua_setmetatable(vm, -2);
  lua_setglobal(vm, "plainProperty");

  manager.RunString(u"obj = _Counter.new() text = string.rep('x', 40)", u"setup", 0);
  const std::string n = std::to_string(iterations);
  auto loop = [&](const std::string& body) {
    return Seconds(manager, "local o, p, pp, s = obj, plain, plainProperty, text local r for i = 1, " + n + " do " +
                                body + " end");
  };
  // Warm up once, then measure in rounds. Each round times the empty loop and both sides of
  // every case back to back, alternating which side goes first, so a slow spell of a shared
  // machine hits both sides alike; the figures are medians over the rounds, and the ratios
  // medians of each round's own ratio.
  loop("r = o:add(1, 2)");
  struct Case {
    const char* name;
    const char* ours;
    const char* plain;
    std::vector<double> oursTimes, plainTimes, ratios, netRatios;
  } cases[] = {
      {"method call, two integers", "r = o:add(1, 2)", "r = p:add(1, 2)", {}, {}, {}, {}},
      {"property read via handler", "r = o.value", "r = pp.value", {}, {}, {}, {}},
      {"string in, string out", "r = o:echo(s)", "r = p:echo(s)", {}, {}, {}, {}},
      {"(method lookup only)", "r = o.add", "r = p.add", {}, {}, {}, {}},
  };
  std::vector<double> empties;
  for (int round = 0; round < rounds; round++) {
    const double empty = loop("r = i");
    empties.push_back(empty);
    for (Case& c : cases) {
      double ours, plain;
      if (round % 2 == 0) {
        ours = loop(c.ours);
        plain = loop(c.plain);
      } else {
        plain = loop(c.plain);
        ours = loop(c.ours);
      }
      c.oursTimes.push_back(ours);
      c.plainTimes.push_back(plain);
      c.ratios.push_back(ours / plain);
      c.netRatios.push_back((ours - empty) / (plain - empty));
    }
  }
  const double perCall = 1e9 / iterations;
  const double empty = Median(empties);
  std::printf("iterations: %ld, rounds: %d, empty loop %.2f ns/iteration (medians over rounds)\n", iterations, rounds,
              empty * perCall);
  std::printf("%-28s %10s %10s %7s %10s %10s %9s %15s\n", "case", "ours ns", "plain ns", "ratio", "ours net",
              "plain net", "net ratio", "net ratio range");
  for (const Case& c : cases) {
    const double ours = Median(c.oursTimes), plain = Median(c.plainTimes);
    const double net = Median(c.netRatios);
    const auto [low, high] = std::minmax_element(c.netRatios.begin(), c.netRatios.end());
    std::printf("%-28s %10.2f %10.2f %7.2f %10.2f %10.2f %9.2f %7.2f-%-7.2f\n", c.name, ours * perCall, plain * perCall,
                Median(c.ratios), (ours - empty) * perCall, (plain - empty) * perCall, net, *low, *high);
  }
  return 0;
}
