#pragma once
// Configuration buffers ("LUC1"): a snapshot of one script table, its strings and its tree of
// nodes, kept outside the script heap.
//
// Container (little-endian):
//   u32 0x3143554C ("LUC1") | u32 n, n bytes of the global name |
//   strings: (u32 L, L bytes)* ending with L = 0xFFFFFFFF | the root node, depth first.
// Node: 24-byte header (u32 array slot count A, u32 entry count H, 16 bytes zero), then A slots
// (1 tag byte; tag 4: a child node follows, any other tag: 8 value bytes follow), then H
// entries of 24 bytes, each followed by its child node when its byte 21 is 4.
//
// Our encoding of the 8-byte values (slot values, entry values and entry keys), by tag:
//   0 nil (all zero) | 1 boolean (u64 0 or 1) | 3 number (IEEE-754 double) |
//   4 table (a child node follows; the 8 bytes of an entry value are zero) |
//   5 string (u64 number of the string, counted from 1 over the distinct strings in order)
// Entry (24 bytes): [0..7] value, [8..15] key, [16..19] zero, [20] key tag, [21] value tag,
// [22..23] zero. Keys are booleans, numbers or strings. Other tags read as nil.
//
// A root keeps its strings on the stack of a VM state of its own: index 1 holds a small
// userdata naming the root, string number k sits at index k + 1. The VM's C stack limit bounds
// a root to kMaxConfigStrings distinct strings.
#include "Common/Types.h"

#include <memory>
#include <string>
#include <vector>

struct lua_State;

namespace Zolva {

inline constexpr _dword kConfigMagic = 0x3143554C;
inline constexpr _dword kConfigNameLimit = 1024; // names of this many bytes or more are refused
inline constexpr int kMaxConfigStrings = 7900;
inline constexpr int kMaxConfigDepth = 200;

enum ConfigTag : _byte {
  kConfigNil = 0,
  kConfigBool = 1,
  kConfigNumber = 3,
  kConfigTable = 4,
  kConfigString = 5,
};

struct ConfigNode {
  struct Slot {
    _byte tag = kConfigNil;
    _byte value[8] = {};
    std::unique_ptr<ConfigNode> child;
  };
  struct Entry {
    _byte raw[24] = {};
    std::unique_ptr<ConfigNode> child;
  };
  _byte header[24] = {};
  std::vector<Slot> slots;
  std::vector<Entry> entries;
};

struct ConfigRoot {
  ConfigRoot() = default;
  ConfigRoot(const ConfigRoot&) = delete;
  ConfigRoot& operator=(const ConfigRoot&) = delete;
  ~ConfigRoot();

  lua_State* strings = nullptr;
  int stringCount = 0;
  std::unique_ptr<ConfigNode> root;
};

// Reads a whole "LUC1" buffer. On failure logs "[LS] Can't open new lua state" or
// "[LS] Load config nodes failed" and gives null. name receives the buffer's global name.
std::unique_ptr<ConfigRoot> ReadConfigBuffer(const _byte* data, _dword size, std::string& name);

// The bytes SaveConfig writes for root under name.
void EncodeConfig(const ConfigRoot& root, const std::string& name, std::vector<_byte>& out);

// Snapshots the table at index into a new root; null when it is not a table or has more
// distinct strings than a root can hold. Cycles and values other than tables, numbers,
// strings and booleans are left out.
std::unique_ptr<ConfigRoot> SnapshotTable(lua_State* vm, int index);

// Pushes a plain nested table with the root's contents (always pushes one value).
void PushConfigTable(lua_State* vm, const ConfigRoot& root);

// Whether name is a dotted chain of identifiers (the loader writes it into script text).
bool IsConfigName(const std::string& name);

} // namespace Zolva
