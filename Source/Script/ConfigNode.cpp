// Reading, writing and snapshotting configuration buffers.
#include "Script/ConfigNode.h"
#include "Common/Output.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Zolva {

namespace {

// Reads 32 bits little-endian. For example, bytes 01 02 00 00 give 0x0201 = 513.
_dword ReadU32(const _byte* p) {
  return _dword(p[0]) | (_dword(p[1]) << 8) | (_dword(p[2]) << 16) | (_dword(p[3]) << 24);
}

// Appends the low byte first, matching ReadU32.
void PutU32(std::vector<_byte>& out, _dword value) {
  for (int i = 0; i < 4; i++) out.push_back(_byte(value >> (8 * i)));
}

// Reads the low 32 bits first, then the high 32 bits.
_qword ReadU64(const _byte* p) { return _qword(ReadU32(p)) | (_qword(ReadU32(p + 4)) << 32); }

void StoreU64(_byte* p, _qword value) {
  for (int i = 0; i < 8; i++) p[i] = _byte(value >> (8 * i));
}

// pos counts the bytes consumed from data. Every read checks Left first, so pos never passes size.
struct Reader {
  const _byte* data;
  _dword size;
  _dword pos;
  _dword Left() const { return size - pos; }
};

// Reads one node in the layout EncodeNode writes. A node is a 24-byte header whose first two words
// are the slot and entry counts. Each slot follows as a tag byte and then either a nested node or
// 8 value bytes. Each 24-byte entry follows, with a nested node after it when its byte 21 is the
// table tag. A short read, a false count or depth beyond kMaxConfigDepth gives null, dropping the
// partial node.
std::unique_ptr<ConfigNode> ReadNode(Reader& in, int depth) {
  if (depth > kMaxConfigDepth || in.Left() < 24) return nullptr;
  auto node = std::make_unique<ConfigNode>();
  std::memcpy(node->header, in.data + in.pos, 24);
  in.pos += 24;
  const _dword slots = ReadU32(node->header);
  const _dword entries = ReadU32(node->header + 4);
  // Every slot takes at least one byte and every entry 24: counts beyond the data are false.
  if (slots > in.Left() || entries > in.Left() / 24) return nullptr;
  node->slots.resize(slots);
  for (auto& slot : node->slots) {
    if (in.Left() < 1) return nullptr;
    slot.tag = in.data[in.pos++];
    if (slot.tag == kConfigTable) {
      slot.child = ReadNode(in, depth + 1);
      if (!slot.child) return nullptr;
    } else {
      if (in.Left() < 8) return nullptr;
      std::memcpy(slot.value, in.data + in.pos, 8);
      in.pos += 8;
    }
  }
  node->entries.resize(entries);
  for (auto& entry : node->entries) {
    if (in.Left() < 24) return nullptr;
    std::memcpy(entry.raw, in.data + in.pos, 24);
    in.pos += 24;
    // Byte 21 of an entry holds its value's tag, as SnapshotNode sets it.
    if (entry.raw[21] == kConfigTable) {
      entry.child = ReadNode(in, depth + 1);
      if (!entry.child) return nullptr;
    }
  }
  return node;
}

// Replaces the string map at index 1 by the userdata that names the root.
void SealStrings(ConfigRoot& root) {
  // The 12 zeroed bytes receive the root's address at their start. Once that userdata takes index
  // 1, the string-to-number map is unreferenced and the collection frees it. Only the strings at
  // indices 2 onward remain.
  void* block = lua_newuserdata(root.strings, 12);
  std::memset(block, 0, 12);
  std::memcpy(block, &root, std::min(sizeof(void*), size_t(12)));
  lua_replace(root.strings, 1);
  lua_gc(root.strings, LUA_GCCOLLECT, 0);
}

// ---- writing ----

void EncodeNode(const ConfigNode& node, std::vector<_byte>& out) {
  // Writes the exact byte order that ReadNode expects. A table slot or entry without a child
  // writes nothing after its tag.
  out.insert(out.end(), node.header, node.header + 24);
  for (const auto& slot : node.slots) {
    out.push_back(slot.tag);
    if (slot.tag == kConfigTable) {
      if (slot.child) EncodeNode(*slot.child, out);
    } else {
      out.insert(out.end(), slot.value, slot.value + 8);
    }
  }
  for (const auto& entry : node.entries) {
    out.insert(out.end(), entry.raw, entry.raw + 24);
    if (entry.raw[21] == kConfigTable && entry.child) EncodeNode(*entry.child, out);
  }
}

// ---- snapshot ----

struct Snapshot {
  // path holds the identities of the tables currently being walked, from the root down. failed is
  // set when a limit is hit and stops the walk.
  lua_State* vm;
  ConfigRoot* root;
  std::vector<const void*> path;
  bool failed = false;
};

// The number of the string at index of vm in the root, adding it when new; 0 on overflow.
_qword InternString(Snapshot& s, int index) {
  // The map at index 1 of the strings state gives each string its number. A new string gets the
  // next number and stays on the stack, so string n sits at index n + 1, where PushScalar and
  // EncodeConfig read it. For example, the first new string gets 1 and sits at index 2.
  size_t length = 0;
  const char* text = lua_tolstring(s.vm, index, &length);
  lua_State* strings = s.root->strings;
  lua_pushlstring(strings, text, length);
  lua_pushvalue(strings, -1);
  lua_rawget(strings, 1);
  // A known string: the pops remove its number and the pushed copy, so the stack keeps one entry
  // per number.
  if (lua_isnumber(strings, -1)) {
    const _qword number = _qword(lua_tonumber(strings, -1));
    lua_pop(strings, 2);
    return number;
  }
  lua_pop(strings, 1);
  // On overflow the pushed string is removed, so it takes no stack position.
  if (s.root->stringCount >= kMaxConfigStrings || !lua_checkstack(strings, 4)) {
    lua_pop(strings, 1);
    s.failed = true;
    return 0;
  }
  const int number = ++s.root->stringCount;
  lua_pushvalue(strings, -1);
  lua_pushnumber(strings, number);
  lua_rawset(strings, 1); // the string itself stays on the stack at index number + 1
  return _qword(number);
}

// Encodes the scalar at index; false for values a configuration cannot hold.
bool EncodeScalar(Snapshot& s, int index, _byte& tag, _byte* value) {
  // The bytes are zeroed so that nil and boolean values leave no stray bytes.
  std::memset(value, 0, 8);
  switch (lua_type(s.vm, index)) {
    case LUA_TNIL:
      tag = kConfigNil;
      return true;
    case LUA_TBOOLEAN:
      tag = kConfigBool;
      StoreU64(value, lua_toboolean(s.vm, index) ? 1 : 0);
      return true;
    case LUA_TNUMBER: {
      tag = kConfigNumber;
      const double number = lua_tonumber(s.vm, index);
      _qword bits;
      // The double's bits are stored unchanged as 8 little-endian bytes.
      std::memcpy(&bits, &number, 8);
      StoreU64(value, bits);
      return true;
    }
    case LUA_TSTRING: {
      tag = kConfigString;
      const _qword number = InternString(s, index);
      StoreU64(value, number);
      // A number of 0 means interning failed.
      return number != 0;
    }
    default:
      return false;
  }
}

std::unique_ptr<ConfigNode> SnapshotNode(Snapshot& s, int index);

// Encodes the value at index into a tag, value bytes and possibly a child node.
bool EncodeValue(Snapshot& s, int index, _byte& tag, _byte* value, std::unique_ptr<ConfigNode>& child) {
  if (lua_type(s.vm, index) == LUA_TTABLE) {
    const void* identity = lua_topointer(s.vm, index);
    // Only tables open above this one are checked. A table that contains itself fails, while a
    // table reached through two different branches is written twice.
    if (std::find(s.path.begin(), s.path.end(), identity) != s.path.end()) return false; // a cycle cannot be written
    std::memset(value, 0, 8);
    tag = kConfigTable;
    child = SnapshotNode(s, index);
    return child != nullptr;
  }
  return EncodeScalar(s, index, tag, value);
}

std::unique_ptr<ConfigNode> SnapshotNode(Snapshot& s, int index) {
  if (int(s.path.size()) >= kMaxConfigDepth || !lua_checkstack(s.vm, 6)) {
    s.failed = true;
    return nullptr;
  }
  // A relative index is made absolute, since the pushes below would shift it.
  if (index < 0) index = lua_gettop(s.vm) + index + 1;
  s.path.push_back(lua_topointer(s.vm, index));
  auto node = std::make_unique<ConfigNode>();
  // The array part: t[1], t[2], ... up to the first nil.
  _dword count = 0;
  for (;;) {
    lua_rawgeti(s.vm, index, int(count + 1));
    const bool present = !lua_isnil(s.vm, -1);
    if (present) {
      ConfigNode::Slot slot;
      // An array value that cannot be encoded becomes nil, so later values keep their positions.
      // For example, {1, print, 3} gives the slots number, nil, number.
      if (!EncodeValue(s, -1, slot.tag, slot.value, slot.child)) {
        slot.tag = kConfigNil;
        std::memset(slot.value, 0, 8);
        slot.child.reset();
      }
      node->slots.push_back(std::move(slot));
      count++;
    }
    lua_pop(s.vm, 1);
    if (!present || s.failed) break;
  }
  lua_pushnil(s.vm);
  while (!s.failed && lua_next(s.vm, index) != 0) {
    const int keyType = lua_type(s.vm, -2);
    // Keys other than strings, numbers and booleans are left out.
    bool skip = keyType != LUA_TSTRING && keyType != LUA_TNUMBER && keyType != LUA_TBOOLEAN;
    if (keyType == LUA_TNUMBER) {
      const double key = lua_tonumber(s.vm, -2);
      // With count 3, the keys 1, 2 and 3 are skipped, while 4, 2.5 or 0 become entries.
      if (key >= 1 && key <= double(count) && std::floor(key) == key) skip = true; // already in the array part
    }
    if (!skip) {
      ConfigNode::Entry entry;
      _byte valueTag = 0, keyTag = 0;
      std::unique_ptr<ConfigNode> child;
      // Entry layout: bytes 0 to 7 hold the value, 8 to 15 the key, 20 the key's tag and 21 the
      // value's tag. Unlike array slots, an entry whose key or value fails is dropped entirely.
      if (EncodeScalar(s, -2, keyTag, entry.raw + 8) && EncodeValue(s, -1, valueTag, entry.raw, child)) {
        entry.raw[20] = keyTag;
        entry.raw[21] = valueTag;
        entry.child = std::move(child);
        node->entries.push_back(std::move(entry));
      }
    }
    // Only the value is popped; lua_next needs the key to continue.
    lua_pop(s.vm, 1);
  }
  s.path.pop_back();
  if (s.failed) return nullptr;
  const _dword slots = _dword(node->slots.size());
  const _dword entries = _dword(node->entries.size());
  // Both counts are written little-endian into the first eight header bytes, where ReadNode reads
  // them.
  for (int i = 0; i < 4; i++) {
    node->header[i] = _byte(slots >> (8 * i));
    node->header[4 + i] = _byte(entries >> (8 * i));
  }
  return node;
}

// ---- expansion into a script table ----

// Pushes the value of a tag and its 8 bytes; false (nothing pushed) for nil and unknown tags.
bool PushScalar(lua_State* vm, const ConfigRoot& root, _byte tag, const _byte* value) {
  switch (tag) {
    case kConfigBool:
      lua_pushboolean(vm, ReadU64(value) != 0);
      return true;
    case kConfigNumber: {
      const _qword bits = ReadU64(value);
      double number;
      std::memcpy(&number, &bits, 8);
      lua_pushnumber(vm, number);
      return true;
    }
    case kConfigString: {
      const _qword number = ReadU64(value);
      // String numbers run from 1 to stringCount, and string n is at stack index n + 1.
      if (number < 1 || number > _qword(root.stringCount)) return false;
      size_t length = 0;
      const char* text = lua_tolstring(root.strings, int(number) + 1, &length);
      if (text == nullptr) return false;
      lua_pushlstring(vm, text, length);
      return true;
    }
    default:
      return false;
  }
}

// Builds a script table from the node and leaves it on the stack. If the depth is too great or
// stack space is short, nil is pushed in its place.
void PushNode(lua_State* vm, const ConfigRoot& root, const ConfigNode& node, int depth) {
  if (depth > kMaxConfigDepth || !lua_checkstack(vm, 6)) {
    lua_pushnil(vm);
    return;
  }
  // The size hints are capped at 65536 each.
  lua_createtable(vm, int(std::min<size_t>(node.slots.size(), 1u << 16)),
                  int(std::min<size_t>(node.entries.size(), 1u << 16)));
  int index = 0;
  for (const auto& slot : node.slots) {
    ++index;
    if (slot.tag == kConfigTable && slot.child)
      PushNode(vm, root, *slot.child, depth + 1);
    else if (!PushScalar(vm, root, slot.tag, slot.value))
      continue;
    lua_rawseti(vm, -2, index);
  }
  for (const auto& entry : node.entries) {
    if (!PushScalar(vm, root, entry.raw[20], entry.raw + 8)) continue;
    // NaN is recognised as the only number that differs from itself.
    if (lua_type(vm, -1) == LUA_TNUMBER && lua_tonumber(vm, -1) != lua_tonumber(vm, -1)) {
      lua_pop(vm, 1); // NaN cannot be a key
      continue;
    }
    if (entry.raw[21] == kConfigTable && entry.child)
      PushNode(vm, root, *entry.child, depth + 1);
    else if (!PushScalar(vm, root, entry.raw[21], entry.raw)) {
      lua_pop(vm, 1);
      continue;
    }
    // The stack now holds the table, the key and the value.
    lua_rawset(vm, -3);
  }
}

} // namespace

ConfigRoot::~ConfigRoot() {
  if (strings != nullptr) lua_close(strings);
}

// Accepts dot-separated segments that each start with a letter or underscore, followed by letters,
// digits or underscores. For example, "ui.main_2" is accepted, while "", "a..b", ".a", "a." and
// "2a" are refused.
bool IsConfigName(const std::string& name) {
  bool segmentStart = true;
  for (char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (c == '.') {
      if (segmentStart) return false;
      segmentStart = true;
    } else if (letter || (digit && !segmentStart)) {
      segmentStart = false;
    } else {
      return false;
    }
  }
  return !segmentStart;
}

// Buffer layout: the magic word, the name length, the name bytes, then length-prefixed strings
// closed by 0xFFFFFFFF, then the root node. The Reader starts at 4, just past the magic word.
std::unique_ptr<ConfigRoot> ReadConfigBuffer(const _byte* data, _dword size, std::string& name) {
  name.clear();
  if (data == nullptr || size < 8 || ReadU32(data) != kConfigMagic) {
    OutputTrace(u"[LS] Load config nodes failed");
    return nullptr;
  }
  Reader in{data, size, 4};
  const _dword nameLength = ReadU32(data + in.pos);
  in.pos += 4;
  // Names of kConfigNameLimit bytes or more, or longer than the data, are refused.
  if (nameLength >= kConfigNameLimit || nameLength > in.Left()) {
    OutputTrace(u"[LS] Load config nodes failed");
    return nullptr;
  }
  name.assign(reinterpret_cast<const char*>(data + in.pos), nameLength);
  in.pos += nameLength;

  auto root = std::make_unique<ConfigRoot>();
  root->strings = luaL_newstate();
  if (root->strings == nullptr) {
    OutputTrace(u"[LS] Can't open new lua state");
    return nullptr;
  }
  lua_State* strings = root->strings;
  lua_newtable(strings); // index 1: string -> number while reading
  bool ok = true;
  while (in.Left() >= 4) { // a table without its end mark at the end of the data is accepted
    const _dword length = ReadU32(data + in.pos);
    in.pos += 4;
    // 0xFFFFFFFF marks the end of the strings.
    if (length == 0xFFFFFFFF) break;
    if (length > in.Left()) {
      ok = false;
      break;
    }
    lua_pushlstring(strings, reinterpret_cast<const char*>(data + in.pos), length);
    in.pos += length;
    lua_pushvalue(strings, -1);
    lua_rawget(strings, 1);
    if (!lua_isnil(strings, -1)) {
      lua_pop(strings, 2); // a repeated string keeps its first number
      continue;
    }
    lua_pop(strings, 1);
    if (root->stringCount >= kMaxConfigStrings || !lua_checkstack(strings, 4)) {
      ok = false;
      break;
    }
    root->stringCount++;
    lua_pushvalue(strings, -1);
    lua_pushnumber(strings, root->stringCount);
    lua_rawset(strings, 1);
  }
  // The nodes are read only after the strings, so string numbers in them can already be resolved.
  if (ok) root->root = ReadNode(in, 0);
  if (!ok || !root->root) {
    OutputTrace(u"[LS] Load config nodes failed");
    return nullptr;
  }
  // On every failure path above, the unique_ptr frees the root, and the destructor closes its
  // strings state.
  SealStrings(*root);
  return root;
}

void EncodeConfig(const ConfigRoot& root, const std::string& name, std::vector<_byte>& out) {
  PutU32(out, kConfigMagic);
  PutU32(out, _dword(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  if (root.strings != nullptr) {
    const int top = lua_gettop(root.strings);
    // The strings go out in number order from index 2. After SealStrings, index 1 is the userdata,
    // so numbering survives a reread.
    for (int i = 2; i <= top; i++) {
      size_t length = 0;
      const char* text = lua_tolstring(root.strings, i, &length);
      PutU32(out, _dword(length));
      if (text != nullptr) out.insert(out.end(), text, text + length);
    }
  }
  PutU32(out, 0xFFFFFFFF);
  if (root.root) EncodeNode(*root.root, out);
}

std::unique_ptr<ConfigRoot> SnapshotTable(lua_State* vm, int index) {
  if (!lua_istable(vm, index)) return nullptr;
  auto root = std::make_unique<ConfigRoot>();
  root->strings = luaL_newstate();
  if (root->strings == nullptr) return nullptr;
  lua_newtable(root->strings);
  // failed starts false and path starts empty.
  Snapshot s{vm, root.get(), {}};
  root->root = SnapshotNode(s, index);
  // Any failure anywhere in the walk discards the whole snapshot.
  if (!root->root || s.failed) return nullptr;
  SealStrings(*root);
  return root;
}

void PushConfigTable(lua_State* vm, const ConfigRoot& root) {
  // A root without nodes pushes nil, so the caller always gets exactly one value.
  if (!root.root) {
    lua_pushnil(vm);
    return;
  }
  PushNode(vm, root, *root.root, 0);
}

} // namespace Zolva
