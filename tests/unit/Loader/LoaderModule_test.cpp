// The plug-in's life through the real dynamic-loading path, read back from the demo's record.
#include "launcher/loader/LoaderModule.h"

#include "DemoPlugin.h"
#include "Platform/Environment.h"

#include <gtest/gtest.h>

namespace {

using namespace Zolva;
using ZolvaTest::DemoPluginPath;
using ZolvaTest::DemoPluginRecord;

// A window id no window system hands out in these tests; the demo only records it.
const ZolvaWindow kWindow = reinterpret_cast<ZolvaWindow>(std::uintptr_t(0x5a17));

// Tests the loader module by loading the demo plug-in through the real dynamic loader and
// comparing the text record the plug-in writes with the expected calls. Each test opens a
// DemoPluginRecord on the plug-in path before loading, so the record holds everything done during
// Load, through the resolved entry points, and at Unload. While a module is loaded, the loader
// publishes its file path in an environment variable named after the module handle. VariableOf
// reads that variable back, so tests can check it is set after loading and emptied at unload.
// Failed loads, a second owner, the variable's name format and the micro-client flag read from the
// environment are checked separately.
WString VariableOf(ModuleHandle module) {
  WString value;
  GetEnvText(LoaderVariableName(module), value);
  return value;
}

TEST(LoaderModule, CreateThenEveryParameterInOrderThenDeleteAtUnload) {
  WString path = DemoPluginPath(u"zolva3d");
  DemoPluginRecord record(path);
  ASSERT_TRUE(record.Loaded());

  LoaderParams params;
  // A value holding '=' is stored under the text before it, so the record shows "setup server=7"
  // and not param1.
  params.Add(u"param1", u"server=7");
  // Outside micro-client mode the empty bar-separated pieces of foaparam are dropped and the
  // pluginver pair is appended, as the third setup line shows.
  params.Add(u"param2", u"foaparam=|lang|en|");
  params.Add(u"param3", u"cdnip=a.test|b.test");
  params.Add(u"param4", u"plain");
  // An empty name ends the setup calls, so neither this entry nor param6 after it reaches the
  // plug-in; the record holds only four setup lines.
  params.Add(u"", u"after an empty name");
  params.Add(u"param6", u"never passed");

  LoaderModule loader;
  // The last argument is false, so this is not a micro-client load and the foaparam rule above
  // applies.
  ASSERT_EQ(loader.Load(path, kWindow, params, false), LoaderLoadResult::Loaded);
  EXPECT_TRUE(loader.IsLoaded());
  EXPECT_EQ(VariableOf(loader.Handle()), path) << "the variable names the loaded file";
  EXPECT_EQ(record.Text(),
            "create 5a17 [] [] [] 1\n"
            "setup server=7\n"
            "setup foaparam=lang|en|pluginver|0x00010004\n"
            "setup cdnip=a.test|b.test\n"
            "setup param4=plain\n");

  // Driving through the resolved entry points reaches the same instance.
  EXPECT_NE(loader.Entry().update(kWindow, 16), 0);
  loader.Entry().render(kWindow);
  EXPECT_EQ(record.Frames(), 1u);
  // (20 << 16) | 10 packs 20 in the high half and 10 in the low half, giving 1310730; the record
  // logs it together with the message number 513.
  EXPECT_EQ(loader.Entry().message(kWindow, ZOLVA_WM_LBUTTONDOWN, 1, (20 << 16) | 10), 1);

  // Kept before Unload so the variable named after this handle can still be read once the loader
  // has let the module go.
  ModuleHandle handle = loader.Handle();
  loader.Unload();
  EXPECT_FALSE(loader.IsLoaded());
  EXPECT_EQ(loader.Entry().update, nullptr);
  EXPECT_EQ(VariableOf(handle), u"") << "emptied at unload";
  // Delete follows the last message directly, and it carries the same window id that create was
  // given.
  EXPECT_NE(record.Text().find("message 513 1 1310730\ndelete 5a17\n"), std::string::npos) << record.Text();
}

TEST(LoaderModule, MicroClientPassesFoaparamUnchanged) {
  WString path = DemoPluginPath(u"zolva3d");
  DemoPluginRecord record(path);
  LoaderParams params;
  params.Add(u"foaparam", u"|x|");
  LoaderModule loader;
  // In micro-client mode foaparam reaches the plug-in as given, and the null window prints as 0 in
  // the create line.
  ASSERT_EQ(loader.Load(path, nullptr, params, true), LoaderLoadResult::Loaded);
  EXPECT_EQ(record.Text(), "create 0 [] [] [] 1\nsetup foaparam=|x|\n");
}

TEST(LoaderModule, FailedLoadsLeaveNothingLoadedAndNothingCalled) {
  struct Case {
    const char16_t* plugin;
    LoaderLoadResult result;
    const char* record; // what the plug-in saw, "-" when it cannot be read
  };
  const Case cases[] = {
      {u"zolva3d-nodelete", LoaderLoadResult::MissingExport, ""},
      // create returned 0: unloaded like a missing export, without a delete call
      {u"zolva3d-nocreate", LoaderLoadResult::CreateFailed, "create 5a17 [] [] [] 1\n"},
      {u"no-such-plugin", LoaderLoadResult::OpenFailed, "-"},
  };
  for (const Case& c : cases) {
    WString path = DemoPluginPath(c.plugin);
    DemoPluginRecord record(path);
    LoaderParams params;
    params.Add(u"param1", u"value");
    LoaderModule loader;
    // Each case gets a fresh record and loader; whatever the failure, IsLoaded must be false
    // afterwards and the create entry cleared.
    EXPECT_EQ(loader.Load(path, kWindow, params, false), c.result);
    EXPECT_FALSE(loader.IsLoaded());
    EXPECT_EQ(loader.Entry().create, nullptr);
    // A plug-in that could not be opened has no readable record, so its "-" entry is never
    // compared.
    if (record.Loaded()) {
      EXPECT_EQ(record.Text(), c.record);
      EXPECT_EQ(VariableOf(OpenModule(path)), u""); // the handle is the same while held
      CloseModule(OpenModule(path));
    }
  }
}

TEST(LoaderModule, AModuleAnotherOwnerDrivesIsNotLoadedTwice) {
  WString path = DemoPluginPath(u"zolva3d");
  DemoPluginRecord record(path);
  LoaderModule first;
  ASSERT_EQ(first.Load(path, kWindow, LoaderParams{}, false), LoaderLoadResult::Loaded);
  LoaderModule second;
  // The second owner gets AlreadyLoaded, and the record still holds a single create line, so the
  // plug-in was not created again.
  EXPECT_EQ(second.Load(path, kWindow, LoaderParams{}, false), LoaderLoadResult::AlreadyLoaded);
  EXPECT_FALSE(second.IsLoaded());
  EXPECT_EQ(VariableOf(first.Handle()), path) << "the first owner keeps its variable";
  EXPECT_EQ(record.Text(), "create 5a17 [] [] [] 1\n");
  // The first owner still drives a live module: our reference was the only one dropped.
  EXPECT_NE(first.Entry().update(kWindow, 1), 0);
}

TEST(LoaderModule, VariableNameIsTheHandleInHexadecimal) {
  // The handle 0x7ff00010 appears as the digits 7ff00010 inside the bracketed name.
  EXPECT_EQ(LoaderVariableName(reinterpret_cast<ModuleHandle>(std::uintptr_t(0x7ff00010))), u"[ZolvaLoader-7ff00010]");
}

TEST(LoaderModule, MicroClientReadFromTheEnvironment) {
  struct Case {
    const char16_t* value;
    bool microClient;
  };
  // "00000001" counts as on and "zz" as off, so the value is read as a number rather than compared
  // with "1".
  const Case cases[] = {{u"1", true}, {u"0", false}, {u"00000001", true}, {u"zz", false}};
  for (const Case& c : cases) {
    SetEnvText(u"[MICRO-CLIENT]", c.value);
    EXPECT_EQ(RunningAsMicroClient(), c.microClient) << WString(c.value).ToUtf8();
  }
  // Cleared at the end so later tests run outside micro-client mode; an empty value reads as off.
  SetEnvText(u"[MICRO-CLIENT]", u"");
  EXPECT_FALSE(RunningAsMicroClient());
}

} // namespace
