#pragma once
// Resource names as archives key them: the normalized name, the archive root rule, the 128-bit
// name key with its text form, and the containment test for names that reach a disk folder.
#include "Storage/StorageTypes.h"

namespace Zolva {

// ASCII-lowered, slashes turned to backslashes, "." and ".." segments resolved; a name that
// begins with "http://" becomes a flat name.
WString NormalizeResourceName(const char16_t* name);

// Backslash, slash and space trimmed from both ends, slashes turned to backslashes, "." → "".
WString NormalizeArchiveRoot(const char16_t* root);

// The key of a normalized name; a name that begins with "<" is read as a key text.
NameKey ComputeNameKey(const char16_t* normalizedName);
// ComputeNameKey(NormalizeResourceName(name)) without building the normalized text: lookups
// by name are hot. Common names are hashed in one pass; names whose canonical form differs
// by more than case and slashes ("." segments, URLs, key texts with other units) take the
// full path.
NameKey ResourceKeyOf(const char16_t* name);
// "%.8x%.8x%.8x%.8x" of words 3, 2, 1, 0.
WString NameKeyToText(const NameKey& key);
// Digits read from the right, eight per word, starting with word 0.
NameKey NameKeyFromText(const char16_t* digits);
inline bool IsKeyName(const char16_t* name) { return name != nullptr && name[0] == u'<'; }

// True when a normalized name would leave the folder it is joined to: a ".." segment
// survived canonicalization, or the name is absolute (drive letter, "\\" or a leading "\").
bool NameClimbsOut(const char16_t* normalizedName);

// The extension of a name (text after the last "."), as used to route by archive name.
WString NameExtension(const char16_t* name);

} // namespace Zolva
