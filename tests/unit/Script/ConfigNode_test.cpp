// Configuration buffers: snapshot, SaveConfig, loading through RunBuffer, the reader's limits.
#include "ScriptTestSupport.h"
#include "unit/Platform/TempFolder.h"

#include "Common/MemoryBlock.h"
#include "Platform/FileSystem.h"
#include "Script/ConfigNode.h"

#include <filesystem>

namespace ZolvaTest {
namespace {

// Writes the value little-endian, low byte first: 3 gives 03 00 00 00, and 0xFFFFFFFF gives four
// FF bytes.
void PutU32(std::string& out, _dword value) {
  for (int i = 0; i < 4; i++) out.push_back(char(value >> (8 * i)));
}

MemoryBlock Block(const std::string& bytes) {
  MemoryBlock block;
  block.Assign(bytes.data(), _dword(bytes.size()), true);
  block.SetName(WString(u"config.luc"));
  return block;
}

// "LUC1", a name, strings and an optional empty root node.
std::string Buffer(const std::string& name, const std::vector<std::string>& strings, bool endMark, bool node) {
  // For example, Buffer("cfg", {}, true, true) is 4 magic + 4 length + 3 name + 4 end mark + 24
  // node bytes = 39 bytes.
  std::string out = "LUC1";
  PutU32(out, _dword(name.size()));
  out += name;
  for (const auto& s : strings) {
    PutU32(out, _dword(s.size()));
    out += s;
  }
  if (endMark) PutU32(out, 0xFFFFFFFF);
  // An all-zero node is a root with no entries, since byte 4 of a node header holds its entry
  // count.
  if (node) out += std::string(24, '\0');
  return out;
}

// Each test writes into a folder of its own, so tests run side by side (as CI runs them) never
// see or remove each other's files.
class ConfigTest : public ScriptTest {
protected:
  std::u16string PathOf(const char* file) { return (folder / file).u16string(); }
  TempFolder folder;
};

TEST_F(ConfigTest, NestedTableSurvivesSaveAndLoad) {
  Run(R"(cfg = {
    title = "Zolva", width = 1024, ratio = 0.75, fullscreen = false, enabled = true,
    servers = { "alpha", "beta", { host = "gamma", port = 8080 } },
    [7] = "seven", [true] = "yes",
    nested = { deeper = { deepest = { value = -1.5, name = "alpha" } } },
    empty = {},
  })");
  ConfigRoot* root = manager->SnapshotConfig("cfg");
  ASSERT_NE(root, nullptr);
  const std::u16string path = PathOf("cfg.luc");
  // The name is passed with a "_G." prefix, and the checks below show that only "cfg" is stored.
  manager->SaveConfig(root, u"_G.cfg", path.c_str());

  // A fresh manager loads the file: the table comes back as a read-only global.
  delete manager;
  manager = new LuaScriptManager;
  log->Clear();
  // A loaded config returns nothing, so kVarAuto with an empty error text means the load
  // succeeded.
  Variable result = manager->RunFile(path.c_str(), kScriptReturnResult);
  EXPECT_EQ(result.GetType(), kVarAuto);
  EXPECT_EQ(std::u16string(manager->GetLastErrorText()), u"");
  EXPECT_EQ(Text("return cfg.title"), u"Zolva");
  EXPECT_DOUBLE_EQ(Number("return cfg.width"), 1024.0);
  EXPECT_DOUBLE_EQ(Number("return cfg.ratio"), 0.75);
  EXPECT_EQ(Text("return tostring(cfg.fullscreen) .. tostring(cfg.enabled)"), u"falsetrue");
  EXPECT_EQ(Text("return cfg.servers[2] .. cfg.servers[3].host .. cfg.servers[3].port"), u"betagamma8080");
  EXPECT_EQ(Text("return cfg[7] .. cfg[true]"), u"sevenyes");
  EXPECT_DOUBLE_EQ(Number("return cfg.nested.deeper.deepest.value"), -1.5);
  EXPECT_EQ(Text("return cfg.nested.deeper.deepest.name"), u"alpha");
  EXPECT_DOUBLE_EQ(Number("return __luaconf.len(cfg.servers)"), 3.0);
  // The root has ten keys: title, width, ratio, fullscreen, enabled, servers, nested, empty, [7]
  // and [true].
  EXPECT_DOUBLE_EQ(Number("local n = 0 for k, v in __luaconf.pairs(cfg) do n = n + 1 end return n"), 10.0);
  // The indices 1 + 2 + 3 sum to 6, so ipairs visited all three servers in order.
  EXPECT_DOUBLE_EQ(Number("local n = 0 for i, v in __luaconf.ipairs(cfg.servers) do n = n + i end return n"), 6.0);
  // Writes to the loaded view raise an error at every depth, and the read after them shows nothing
  // changed.
  EXPECT_EQ(Text("local ok, e = pcall(function() cfg.title = 'x' end) return tostring(ok)"), u"false");
  EXPECT_EQ(Text("local ok, e = pcall(function() cfg.nested.new = 1 end) return tostring(ok)"), u"false");
  EXPECT_EQ(Text("return cfg.title"), u"Zolva");

  const std::string first = ReadBytes(folder / "cfg.luc");
  // Eleven bytes covers the 4-byte magic, the 4-byte name length and the 3-byte name.
  ASSERT_GE(first.size(), 11u);
  EXPECT_EQ(first.substr(0, 4), "LUC1");
  // Byte 4 is the low byte of the name length, which is 3 for "cfg" and would be 6 for "_G.cfg".
  EXPECT_EQ(first[4], 3) << "the name was written without \"_G.\"";
  EXPECT_EQ(first.substr(8, 3), "cfg");

  // Saving the loaded root again gives the same bytes. (The global is a read-only view; the
  // root it was made from is the host the loader published.)
  lua_State* vm = manager->GetVM();
  // The loader publishes the root under the config's name with "_host" appended.
  lua_getglobal(vm, "cfg_host");
  auto* loaded = static_cast<ConfigRoot*>(lua_touserdata(vm, -1));
  lua_pop(vm, 1);
  ASSERT_NE(loaded, nullptr);
  const std::u16string again = PathOf("again.luc");
  // This save uses the plain name "cfg", so equal bytes show that the "_G." prefix was dropped on
  // the first save.
  manager->SaveConfig(loaded, u"cfg", again.c_str());
  EXPECT_EQ(ReadBytes(folder / "again.luc"), first);
}

TEST_F(ConfigTest, SaveConfigFailures) {
  log->Clear();
  // A null root is reported on the trace channel and nothing is written.
  manager->SaveConfig(nullptr, u"cfg", PathOf("x.luc").c_str());
  EXPECT_TRUE(log->TraceHas(u"[LS] Convert config needs a conf object"));
  EXPECT_TRUE(log->errors.empty()) << "trace channel only";
  Run("cfg = {1}");
  ConfigRoot* root = manager->SnapshotConfig("cfg");
  ASSERT_NE(root, nullptr);
  const std::u16string blocked = PathOf("file");
  // A plain file named "file" stands where a folder is needed, so "file/below.luc" cannot be
  // created.
  ASSERT_TRUE(WriteBlockToFile("x", 1, blocked.c_str()));
  manager->SaveConfig(root, u"cfg", (blocked + u"/below.luc").c_str());
  EXPECT_TRUE(log->TraceHas(u"[LS] Can't create file for saving config"));
  EXPECT_EQ(manager->SnapshotConfig("missing"), nullptr);
  EXPECT_EQ(manager->SnapshotConfig("cfg.1.x"), nullptr);
}

TEST_F(ConfigTest, ReaderRejectsBadBuffers) {
  // Each buffer is cut inside a length-prefixed field. At 9 bytes only one of the name's three
  // bytes remains. At 18 bytes the header and name take 11, the string length takes 4, and only 3
  // of "abcdef"'s 6 bytes remain.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"name of 1024 bytes", Buffer(std::string(1024, 'n'), {}, true, true)},
      {"name longer than the data", Buffer("cfg", {}, true, true).substr(0, 9)},
      {"string longer than the data", Buffer("cfg", {"abcdef"}, true, true).substr(0, 18)},
      {"no end mark, no nodes", Buffer("cfg", {"a", "b"}, false, false)},
      {"end mark, node cut short", Buffer("cfg", {"a"}, true, false) + std::string(10, '\0')},
      {"code in the name", Buffer("x = 1 os = nil --", {}, true, true)},
  };
  for (const Case& c : cases) {
    log->Clear();
    // Every bad buffer gives no result and logs the loader failure, including the one whose name
    // is Lua code.
    EXPECT_EQ(manager->RunBuffer(Block(c.bytes), kScriptReturnResult).GetType(), kVarAuto) << c.what;
    EXPECT_TRUE(log->TraceHas(u"[LS] Load config nodes failed")) << c.what;
    EXPECT_FALSE(log->TraceHas(u"unexpected symbol")) << c.what << ": never compiled as Lua";
  }
  // x stays unset, which shows the name "x = 1 os = nil --" was never run.
  EXPECT_EQ(Run("return x").GetType(), kVarAuto);
  // The longest accepted name.
  const std::string name(1023, 'n');
  log->Clear();
  manager->RunBuffer(Block(Buffer(name, {}, true, true)), kScriptReturnResult);
  EXPECT_FALSE(log->TraceHas(u"[LS] Load config nodes failed"));
  // The accepted name becomes a global holding the (empty) table.
  EXPECT_TRUE(Run(("return type(" + name + ")").c_str()).GetString() == std::u16string(u"table"));
}

TEST_F(ConfigTest, RepeatedStringsKeepTheirFirstNumber) {
  // strings "a", "b", "a", "c": numbers 1, 2, -, 3. One entry: key string 3 ("c") = string 2.
  std::string bytes = Buffer("dup", {"a", "b", "a", "c"}, true, false);
  // The root node header is 24 bytes, with the entry count in byte 4.
  std::string header(24, '\0');
  header[4] = 1; // one entry
  bytes += header;
  // Each entry is 24 bytes: the value's string number at byte 0, the key's at byte 8, and the type
  // tags at bytes 20 and 21.
  std::string entry(24, '\0');
  entry[0] = 2; // value: string 2
  entry[8] = 3; // key: string 3
  entry[20] = kConfigString;
  entry[21] = kConfigString;
  bytes += entry;
  manager->RunBuffer(Block(bytes), kScriptReturnResult);
  // Key string 3 is "c" because the repeated "a" took no new number, and value string 2 is "b".
  EXPECT_EQ(Text("return dup.c"), u"b");
}

TEST_F(ConfigTest, ForgedHostsAreRefused) {
  manager->RunBuffer(Block(Buffer("ok", {}, true, true)), kScriptReturnResult);
  // The host the loader published is accepted by box.
  EXPECT_EQ(Text("local p, e = pcall(__luaconf.box, ok_host) return tostring(p)"), u"true");
  lua_State* vm = manager->GetVM();
  // A light userdata at an arbitrary address is no root the loader published, so box must raise.
  lua_pushlightuserdata(vm, reinterpret_cast<void*>(0x1234));
  lua_setglobal(vm, "forged");
  EXPECT_EQ(Text("local p, e = pcall(__luaconf.box, forged) return tostring(p)"), u"false");
}

TEST_F(ConfigTest, SnapshotLeavesOutWhatCannotBeWritten) {
  // The table holds a function and a reference to itself next to plain values.
  Run("cyc = {1, f = print, name = 'n'} cyc.self = cyc");
  ConfigRoot* root = manager->SnapshotConfig("cyc");
  ASSERT_NE(root, nullptr);
  manager->SaveConfig(root, u"cyc2", PathOf("c.luc").c_str());
  manager->RunFile(PathOf("c.luc").c_str(), kScriptReturnResult);
  // "nnilnil1" shows that the function and the cycle were dropped while the name and the array
  // item were kept.
  EXPECT_EQ(Text("return cyc2.name .. tostring(cyc2.self) .. tostring(cyc2.f) .. cyc2[1]"), u"nnilnil1");
}

} // namespace
} // namespace ZolvaTest
