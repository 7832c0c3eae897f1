#pragma once
// The few operating-system primitives the portable file functions are built on. Each platform
// folder (posix/, win32/) implements them; nothing outside Source/Platform includes this.
#include "Common/WString.h"
#include <vector>

namespace Zolva::FileBackend {

#ifdef ZOLVA_WINDOWS
inline constexpr char16_t kSeparator = u'\\';
inline constexpr bool kNamesIgnoreCase = true;
inline constexpr bool kHasDrives = true; // "C:" names a volume
#else
inline constexpr char16_t kSeparator = u'/';
inline constexpr bool kNamesIgnoreCase = false;
inline constexpr bool kHasDrives = false;
#endif

struct DirectoryEntry {
  WString name;
  bool isDirectory = false;
  bool isLink = false; // a symbolic link or junction: never walked into, removed as itself
};

// Entries of one directory without "." and ".."; false when it cannot be listed.
bool ListDirectory(const char16_t* directory, std::vector<DirectoryEntry>& entries);

bool MakeDirectory(const char16_t* path); // one level
bool RemoveEmptyDirectory(const char16_t* path);
bool RemoveLink(const char16_t* path, bool toDirectory); // the link itself, not its target
bool SetNormalAttributes(const char16_t* path); // clears read-only (and hidden/system on Windows)
bool CopyOverwriting(const char16_t* from, const char16_t* to);
bool MoveReplacing(const char16_t* from, const char16_t* to);
bool QueryFreeSpace(const char16_t* directory, _qword& bytes);
bool SetCurrentDir(const char16_t* path);

// Portable helpers shared by both backends (FileSystem.cpp).
inline bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }
// The text before the last "\" or "/" (either kind, whichever comes last); empty if none.
WString ParentDirectory(const char16_t* path);
// What File::Create does before it opens: make the parent folders, clear a read-only flag.
void PrepareForCreate(const char16_t* path);

} // namespace Zolva::FileBackend
