/*
 * A registry, embedded-file store and program launcher kept entirely in memory, used in place of
 * the machine's plug-in platform. A test sets the public switches and stores (usesPlugins,
 * signatureValid, elevationAccepted, the folders, embedded, keys) before it drives the launcher.
 * Afterwards it reads started, verified and elevated to see what the launcher asked for, in call
 * order. Registry paths are stored lowercased per root, so every lookup ignores ASCII case.
 */
#pragma once
// A plug-in platform whose registry, embedded files and program starts the tests set and
// read. Files stay real: the folders are a test's temporary folders.
#include "launcher/plugins/PluginPlatform.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ZolvaTest {

using namespace Zolva;

class WatchedPluginPlatform : public IPluginPlatform {
public:
  using Key = std::pair<RegistryRoot, std::u16string>;

  bool BrowsersUsePlugins() override { return usesPlugins; }
  bool LoadEmbeddedFile(const char16_t* name, MemoryBlock& block) override {
    auto found = embedded.find(name);
    // An unknown name returns false and leaves the block as it was.
    if (found == embedded.end()) return false;
    return block.Assign(found->second.data(), _dword(found->second.size()), true);
  }
  WString LocalAppDataFolder() override { return localAppData; }
  WString CurrentDirectory() override { return currentDirectory; }
  // The path is lowercased as CreateKey stores it, so "Software\X" finds a key created as
  // "SOFTWARE\x".
  bool KeyExists(RegistryRoot root, const WString& path) override { return keys.count({root, Lower(path)}) != 0; }
  bool CreateKey(RegistryRoot root, const WString& path) override {
    // Like the registry: the keys above come with it.
    std::u16string lower = Lower(path);
    // For "A\B\C" this loop inserts "a" and then "a\b", and the next line adds "a\b\c".
    for (std::size_t cut = lower.find(u'\\'); cut != std::u16string::npos; cut = lower.find(u'\\', cut + 1))
      keys.insert({root, lower.substr(0, cut)});
    keys.insert({root, lower});
    return true;
  }
  bool SetString(RegistryRoot root, const WString& path, const char16_t* name, const WString& value) override {
    // The key is created first so that KeyExists sees any key that has a value. The value name
    // itself keeps its case.
    CreateKey(root, path);
    values[{root, Lower(path)}][name] = value.CStr();
    return true;
  }
  bool StartProgram(const WString& commandLine) override {
    // Always succeeds; the command line is kept so a test can check its text.
    started.push_back(commandLine.CStr());
    return true;
  }
  bool VerifySignature(const WString& path) override {
    // The path is recorded even when signatureValid makes the check fail.
    verified.push_back(path.CStr());
    return signatureValid;
  }
  bool RunElevated(const WString& file, const WString& parameters) override {
    // The request is recorded even when elevationAccepted refuses it.
    elevated.push_back({file.CStr(), parameters.CStr()});
    return elevationAccepted;
  }

  // Only A–Z are folded; every other character, including non-ASCII letters, is kept as is.
  static std::u16string Lower(const WString& text) {
    std::u16string lower(text.CStr(), text.Length());
    for (char16_t& c : lower)
      if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    return lower;
  }

  bool usesPlugins = true;
  bool signatureValid = true;
  bool elevationAccepted = true;
  WString localAppData, currentDirectory;
  std::map<std::u16string, std::string> embedded;
  std::set<Key> keys;
  std::map<Key, std::map<std::u16string, std::u16string>> values;
  std::vector<std::u16string> started, verified;
  std::vector<std::pair<std::u16string, std::u16string>> elevated;
};

} // namespace ZolvaTest
