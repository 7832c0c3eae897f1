#include "Platform/Registry.h"

#include "Platform/FileSystem.h"
#include "Platform/SystemInfo.h"
#include "Platform/posix/PosixText.h"

#include <cstdio>
#include <string>

namespace Zolva {

namespace {

// One key or value name as one file name: ASCII letters lower-cased (the registry ignores
// their case), everything outside a safe set spelled %XXXX, so no name climbs out of its key
// and a subkey folder never meets a value file (those end in ".value", and "." is escaped).
bool AppendEncoded(WString& path, const char16_t* begin, const char16_t* end) {
  if (begin == end) return false;
  for (const char16_t* c = begin; c != end; c++) {
    char16_t ch = *c;
    if (ch >= u'A' && ch <= u'Z') ch = char16_t(ch - u'A' + u'a');
    const bool plain = (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9') || ch == u'_' || ch == u'-' ||
                       ch == u'@' || ch == u',' || ch == u'+' || ch == u' ';
    if (plain) {
      path += ch;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "%%%04X", unsigned(ch));
      for (const char* e = escaped; *e != 0; e++) path += char16_t(*e);
    }
  }
  return true;
}

// The store's folder of a key; empty when the path is empty or has an empty component.
WString KeyFolder(RegistryRoot root, const char16_t* path) {
  if (path == nullptr || *path == 0) return WString();
  const WString base = GetSpecialFolder(SpecialFolder::AppData);
  if (base.IsEmpty()) return WString();
  WString folder = base + (root == RegistryRoot::ClassesRoot ? u"/zolva-registry/classes" : u"/zolva-registry/user");
  const char16_t* begin = path;
  for (const char16_t* c = path;; c++) {
    if (*c == u'\\' || *c == 0) {
      folder += u'/';
      if (!AppendEncoded(folder, begin, c)) return WString();
      if (*c == 0) break;
      begin = c + 1;
    }
  }
  return folder;
}

} // namespace

bool RegistryKeyExists(RegistryRoot root, const char16_t* path) {
  const WString folder = KeyFolder(root, path);
  return !folder.IsEmpty() && DirectoryExists(folder.CStr());
}

bool RegistryCreateKey(RegistryRoot root, const char16_t* path) {
  const WString folder = KeyFolder(root, path);
  return !folder.IsEmpty() && CreateDirectoryTree(folder.CStr());
}

bool RegistrySetString(RegistryRoot root, const char16_t* path, const char16_t* name, const char16_t* value) {
  const WString folder = KeyFolder(root, path);
  if (folder.IsEmpty() || !CreateDirectoryTree(folder.CStr())) return false;
  // The unnamed default value is stored as "=.value", a name no encoded value name produces.
  WString file = folder + u"/";
  if (name == nullptr || *name == 0) {
    file += u"=";
  } else {
    const char16_t* end = name;
    while (*end != 0) end++;
    AppendEncoded(file, name, end);
  }
  file += u".value";
  const std::string bytes = Posix::ToUtf8(value ? value : u"");
  return WriteBlockToFile(bytes.data(), _dword(bytes.size()), file.CStr());
}

} // namespace Zolva
