// The platform module API against the real demo plug-in.
#include "DemoPlugin.h"
#include "unit/Platform/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace Zolva;
using ZolvaTest::DemoPluginPath;

TEST(Module, FindsExactlyTheExportsThePluginHas) {
  struct Case {
    const char16_t* plugin;
    const char* name;
    bool present;
  };
  // Export names match exactly: without the leading underscore, in lower case, or empty, the
  // lookup fails. The nodelete build lacks only the delete export and still has the message
  // export.
  const Case cases[] = {
      {u"zolva3d", "_ZolvaCreate", true},           {u"zolva3d", "_ZolvaDelete", true},
      {u"zolva3d", "_ZolvaProgress", true},         {u"zolva3d", "ZolvaCreate", false},
      {u"zolva3d", "_zolvacreate", false},          {u"zolva3d", "", false},
      {u"zolva3d-nodelete", "_ZolvaDelete", false}, {u"zolva3d-nodelete", "_ZolvaMessage", true},
  };
  for (const Case& c : cases) {
    // Each case opens and closes its own handle, so no case depends on a reference left by
    // another.
    ModuleHandle module = OpenModule(DemoPluginPath(c.plugin));
    ASSERT_NE(module, nullptr) << DemoPluginPath(c.plugin).ToUtf8();
    EXPECT_EQ(FindModuleExport(module, c.name) != nullptr, c.present) << c.name;
    CloseModule(module);
  }
}

TEST(Module, RefusesWhatIsNotALoadableModule) {
  ZolvaTest::TempFolder folder;
  ZolvaTest::WriteBytes(folder / "text.lod", "not a module at all");
  // An empty path, a missing file, a text file and a folder are all refused by both open calls.
  const WString paths[] = {WString(), folder.Text("missing.lod"), folder.Text("text.lod"), folder.Text()};
  for (const WString& path : paths) {
    EXPECT_EQ(OpenModule(path), nullptr) << path.ToUtf8();
    EXPECT_EQ(OpenModuleSafeSearch(path), nullptr) << path.ToUtf8();
  }
  // Null inputs give null results rather than failing.
  EXPECT_EQ(OpenModule(nullptr), nullptr);
  EXPECT_EQ(FindModuleExport(nullptr, "_ZolvaCreate"), nullptr);
  CloseModule(nullptr); // ignored
}

TEST(Module, SafeSearchNeverTakesAFileFromTheCurrentDirectory) {
  ZolvaTest::TempFolder folder;
  std::filesystem::copy_file(std::filesystem::path(DemoPluginPath(u"zolva3d").ToUtf8()), folder / "planted-module.lod");
  // From here on the current directory is the folder holding the planted copy.
  ZolvaTest::CurrentDirectory inside(folder.Path());

  ModuleHandle planted = OpenModuleSafeSearch(u"planted-module.lod");
  EXPECT_EQ(planted, nullptr) << "a bare name must not be found in the current directory";
  // Closing a null handle is ignored, so this line is harmless whether or not the open failed.
  CloseModule(planted);

  // The same file is loaded when asked for by its full path, or by the plain open.
  ModuleHandle byPath = OpenModuleSafeSearch(folder.Text("planted-module.lod"));
  EXPECT_NE(byPath, nullptr);
  // The plain open does search the current directory, so the bare name finds the planted file.
  ModuleHandle plain = OpenModule(u"planted-module.lod");
  EXPECT_NE(plain, nullptr);
  // Each successful open is matched by one close.
  CloseModule(plain);
  CloseModule(byPath);
}

} // namespace
