/*
 * Checks the Registry functions on both platforms. Off Windows, RegistryStoreTest points
 * XDG_CONFIG_HOME at a fresh temporary folder, so the file-backed store lands there and is
 * discarded after each test. On Windows the real registry is used, under a key named by the
 * process id. Keys are found again in any letter case, the roots are kept apart, and key names
 * stay inside the store.
 */
#include "Platform/Registry.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <string>
#else
#include "ScopedVariable.h"
#include "TempFolder.h"
#endif

namespace ZolvaTest {
namespace {

using namespace Zolva;

#ifndef _WIN32
// Off Windows the registry is a store of folders and files under the user's settings folder.
class RegistryStoreTest : public ::testing::Test {
protected:
  TempFolder folder;
  // Members are built in declaration order, so the folder exists before XDG_CONFIG_HOME points at
  // it, and the variable is restored before the folder goes away.
  ScopedVariable config{"XDG_CONFIG_HOME", folder.Path().string().c_str()};
};

TEST_F(RegistryStoreTest, KeysAndValuesAreFoundAgainWhateverTheLetterCase) {
  const char16_t* key = u"SOFTWARE\\MozillaPlugins\\@games.example/ZolvaGame,version=1.0.0.1";
  EXPECT_FALSE(RegistryKeyExists(RegistryRoot::CurrentUser, key));
  // Setting a value creates every level of the key, as the lookup of its first two levels in other
  // letter case shows.
  ASSERT_TRUE(RegistrySetString(RegistryRoot::CurrentUser, key, u"Path", u"C:\\plug-in.dll"));
  EXPECT_TRUE(RegistryKeyExists(RegistryRoot::CurrentUser, key));
  EXPECT_TRUE(RegistryKeyExists(RegistryRoot::CurrentUser, u"software\\MOZILLAPLUGINS"));
  // The roots are separate stores.
  EXPECT_FALSE(RegistryKeyExists(RegistryRoot::ClassesRoot, key));
  EXPECT_TRUE(RegistryCreateKey(RegistryRoot::ClassesRoot, u"CLSID\\{AAAA-1}\\InprocServer32"));
  EXPECT_TRUE(RegistryKeyExists(RegistryRoot::ClassesRoot, u"clsid\\{aaaa-1}\\inprocserver32"));
  EXPECT_FALSE(RegistryKeyExists(RegistryRoot::ClassesRoot, u"CLSID\\{AAAA-2}\\InprocServer32"));
}

TEST_F(RegistryStoreTest, NoNameLeavesTheStoreAndEmptyNamesAreRefused) {
  const char16_t* tricky[] = {u"..\\..\\..\\escape", u"a/../../../escape", u"..", u"MimeTypes\\application/x-a"};
  for (const char16_t* key : tricky) {
    // Names containing '..' or '/', and a value named "..", are accepted. Yet every path created
    // lies under zolva-registry in the temporary folder, and nothing appears beside that folder.
    EXPECT_TRUE(RegistryCreateKey(RegistryRoot::CurrentUser, key));
    EXPECT_TRUE(RegistrySetString(RegistryRoot::CurrentUser, key, u"..", u"v"));
    EXPECT_TRUE(RegistryKeyExists(RegistryRoot::CurrentUser, key));
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path())) {
    const std::string path = entry.path().string();
    EXPECT_EQ(path.rfind((folder.Path() / "zolva-registry").string(), 0), 0u) << path;
  }
  EXPECT_FALSE(std::filesystem::exists(folder.Path().parent_path() / "escape"));
  // An empty name, an empty part between two backslashes, and a trailing or leading backslash are
  // refused both when creating and when looking up.
  for (const char16_t* key : {u"", u"a\\\\b", u"a\\", u"\\a"}) {
    EXPECT_FALSE(RegistryCreateKey(RegistryRoot::CurrentUser, key));
    EXPECT_FALSE(RegistryKeyExists(RegistryRoot::CurrentUser, key));
  }
}
#else
// The real registry (Wine's under test): a key written through these calls opens again.
TEST(Registry, WrittenKeysOpenForReading) {
  // The process id keeps separate test runs from sharing a key.
  const std::string process = std::to_string(GetCurrentProcessId());
  const WString key = WString(u"Software\\Zolva Registry Test\\") + WString::FromUtf8(process.c_str()) +
                      u"\\@games.example/ZolvaGame,version=1.0.0.1";
  EXPECT_FALSE(RegistryKeyExists(RegistryRoot::CurrentUser, key.CStr()));
  ASSERT_TRUE(RegistrySetString(RegistryRoot::CurrentUser, key.CStr(), u"Path", u"C:\\plug-in.dll"));
  EXPECT_TRUE(RegistryKeyExists(RegistryRoot::CurrentUser, key.CStr()));
  // The subkey name holds a '/' and is found again in different letter case.
  EXPECT_TRUE(RegistryCreateKey(RegistryRoot::CurrentUser, (key + u"\\MimeTypes\\application/x-a").CStr()));
  EXPECT_TRUE(RegistryKeyExists(RegistryRoot::CurrentUser, (key + u"\\mimetypes\\APPLICATION/X-A").CStr()));
}
#endif

TEST(Registry, AMissingKeyDoesNotOpen) {
  // Runs on both platforms: a never-written key and an empty name both report absent.
  EXPECT_FALSE(RegistryKeyExists(RegistryRoot::CurrentUser, u"Software\\Zolva Registry Test\\never written"));
  EXPECT_FALSE(RegistryKeyExists(RegistryRoot::CurrentUser, u""));
}

} // namespace
} // namespace ZolvaTest
