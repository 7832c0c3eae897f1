// fuzz-links: zolva_script
// The format: docs/formats/luc1.md
// fuzz-reaches: ReadConfigBuffer( PushConfigTable( EncodeConfig(
// The configuration buffer reader on outside bytes: reading must never crash, a tree it accepts
// must expand into a script table, and writing it back must read again to the same bytes.
#include "Common/Output.h"
#include "Script/ConfigNode.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Zolva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static lua_State* vm = luaL_newstate();
  gOutputEnabled = false;
  if (size > (1u << 20)) return 0;
  // Most inputs get the magic in front, so the fuzzer spends its time past it.
  std::vector<_byte> buffer;
  if (size > 0 && (data[0] & 1)) {
    buffer.assign(data + 1, data + size);
  } else {
    buffer.assign({'L', 'U', 'C', '1'});
    if (size > 1) buffer.insert(buffer.end(), data + 1, data + size);
  }
  std::string name;
  std::unique_ptr<ConfigRoot> root = ReadConfigBuffer(buffer.data(), _dword(buffer.size()), name);
  if (!root) return 0;
  PushConfigTable(vm, *root);
  lua_settop(vm, 0);
  std::vector<_byte> first;
  EncodeConfig(*root, name, first);
  std::string again;
  std::unique_ptr<ConfigRoot> reread = ReadConfigBuffer(first.data(), _dword(first.size()), again);
  if (!reread || again != name) std::abort();
  std::vector<_byte> second;
  EncodeConfig(*reread, again, second);
  if (second != first) std::abort();
  lua_gc(vm, LUA_GCSTEP, 0);
  return 0;
}
