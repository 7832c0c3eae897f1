/*
 * Checks LoadResourceBlock, which finds a file embedded in a module by its name in any letter case
 * and copies its bytes into a MemoryBlock. A null module means the test program itself. A module
 * handle searches only that module's own embedded files, and the program's files are not visible
 * through it.
 */
#include "Platform/Resources.h"

#include "Common/MemoryBlock.h"
#include "Platform/FileSystem.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <string>

#ifdef ZOLVA_WINDOWS
#include <windows.h>
#else
#include <dlfcn.h>
#endif

using namespace Zolva;

namespace {

// The bytes of tests/unit/Platform/fixtures/embedded.bin (embedded as "ZolvaTest.Bin").
const std::string kFixture("Embedded\0bytes\xff\xfe\r\nend", 21);

// Views a block's bytes as a std::string, zero bytes included, so contents can be compared with
// EXPECT_EQ.
std::string Bytes(const MemoryBlock& block) {
  return std::string(reinterpret_cast<const char*>(block.Data()), block.Size());
}

} // namespace

TEST(Resources, FindsEmbeddedFileByNameInAnyCase) {
  for (const char16_t* name : {u"ZOLVATEST.BIN", u"zolvatest.bin", u"ZolvaTest.bIn"}) {
    MemoryBlock block;
    ASSERT_TRUE(LoadResourceBlock(nullptr, name, block)) << WString(name).ToUtf8();
    EXPECT_EQ(Bytes(block), kFixture);
  }
  MemoryBlock second;
  ASSERT_TRUE(LoadResourceBlock(nullptr, u"Second.Txt", second));
  EXPECT_EQ(Bytes(second), "second resource\n");
}

TEST(Resources, CopiesTheBytesIntoAnOwnedBlock) {
  MemoryBlock block;
  // The block starts with other content, so the checks show the load replaces it and leaves the
  // block owning its data.
  block.Assign("old content", 11, true);
  ASSERT_TRUE(LoadResourceBlock(nullptr, u"zolvatest.bin", block));
  EXPECT_TRUE(block.Owns());
  // Changing the loaded bytes and loading again shows the block received a copy, not a view of the
  // embedded data.
  block.Data()[0] = 'X'; // the embedded original stays untouched
  MemoryBlock again;
  ASSERT_TRUE(LoadResourceBlock(nullptr, u"zolvatest.bin", again));
  EXPECT_EQ(Bytes(again), kFixture);
}

TEST(Resources, MissingOrEmptyNamesFail) {
  MemoryBlock block;
  EXPECT_FALSE(LoadResourceBlock(nullptr, u"", block));
  // A null name fails like an empty one. The prefix and the longer name show the whole name must
  // match, and after all four failures the block is still empty.
  EXPECT_FALSE(LoadResourceBlock(nullptr, nullptr, block));
  EXPECT_FALSE(LoadResourceBlock(nullptr, u"ZOLVATEST", block)); // prefix only
  EXPECT_FALSE(LoadResourceBlock(nullptr, u"ZOLVATEST.BIN2", block)); // longer name
  EXPECT_EQ(block.Size(), 0u);
}

TEST(Resources, AnotherModuleHasItsOwnResources) {
#ifdef ZOLVA_WINDOWS
  void* module = GetModuleHandleW(L"kernel32.dll");
#else
  // RTLD_NOLOAD returns a handle only if the C library is already loaded, adding a reference
  // without loading anything. The dlclose below drops that reference.
  void* module = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
#endif
  ASSERT_NE(module, nullptr);
  MemoryBlock block;
  EXPECT_FALSE(LoadResourceBlock(module, u"ZOLVATEST.BIN", block));
#ifndef ZOLVA_WINDOWS
  dlclose(module);
#endif
}

// zolva_resource_module sits beside the test program and embeds "Module.Txt" only.
TEST(Resources, ALoadedModuleIsSearchedOnItsOwn) {
  std::filesystem::path directory = std::filesystem::path(std::u16string(GetModulePath().CStr())).parent_path();
#ifdef ZOLVA_WINDOWS
  std::filesystem::path path = directory / "zolva_resource_module.dll";
  void* module = LoadLibraryW(path.c_str());
#else
  std::filesystem::path path = directory / "zolva_resource_module.so";
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
  ASSERT_NE(module, nullptr) << path.string();

  MemoryBlock block;
  // The bytes equal those of the program's Second.Txt, yet here they are found only under the
  // module's own name.
  ASSERT_TRUE(LoadResourceBlock(module, u"MODULE.TXT", block));
  EXPECT_EQ(Bytes(block), "second resource\n");
  EXPECT_FALSE(LoadResourceBlock(module, u"ZolvaTest.Bin", block)); // the program's file
  EXPECT_FALSE(LoadResourceBlock(nullptr, u"module.txt", block)); // the module's file
#ifdef ZOLVA_WINDOWS
  FreeLibrary(static_cast<HMODULE>(module));
#else
  dlclose(module);
#endif
}
