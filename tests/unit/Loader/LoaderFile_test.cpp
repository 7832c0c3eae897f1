/*
 * Tests the loader-file helpers: comparing digest text in any letter case, choosing which file is
 * ready without a download, expanding compressed loaders on disk or in a downloaded buffer before
 * the digest is checked, and naming a copy when the file is in use. The local helpers build the
 * inputs: kLoaderBytes is the loader content, TextDigest its digest text, Upper a case-changed
 * copy of that text, and Compressed the packed form that the helpers must expand.
 */
#include "launcher/loader/LoaderFile.h"

#include "Common/Compression.h"
#include "unit/Platform/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using namespace Zolva;
using ZolvaTest::ReadBytes;
using ZolvaTest::TempFolder;
using ZolvaTest::WriteBytes;

// The same bytes serve as the loader in every test; cases either list their digest or deliberately
// list a wrong one.
const std::string kLoaderBytes = "loader build 1: pretend machine code";

WString TextDigest(const std::string& bytes) { return DigestToText(Md5(bytes.data(), _dword(bytes.size()))); }

// Raises a to z, so it also changes letters that cannot occur in a digest.
WString Upper(WString text) {
  WString out;
  for (char16_t c : std::u16string(text.CStr())) out.AppendChar(c >= u'a' && c <= u'z' ? char16_t(c - 32) : c);
  return out;
}

// Compresses a copy of the bytes, with or without lzma, and returns the packed bytes; a failed
// compression is recorded, but whatever the block holds is still returned.
std::string Compressed(const std::string& bytes, bool lzma) {
  MemoryBlock block;
  block.Assign(bytes.data(), _dword(bytes.size()), true);
  EXPECT_TRUE(CompressBlock(block, lzma));
  return std::string(reinterpret_cast<const char*>(block.Data()), block.Size());
}

// The comparison ignores letter case, and mixed case also matches; a different text, a text one
// character short, an empty text and a null pointer are all rejected.
TEST(LoaderFile, DigestComparedInAnyLetterCase) {
  Digest empty = Md5("", 0);
  EXPECT_TRUE(LoaderDigestMatches(empty, u"7e42f8ec980980e904b2008fd98c1dd4"));
  EXPECT_TRUE(LoaderDigestMatches(empty, u"7E42F8EC980980E904B2008FD98C1DD4"));
  EXPECT_TRUE(LoaderDigestMatches(empty, u"7e42F8EC980980e904b2008fd98c1DD4"));
  EXPECT_FALSE(LoaderDigestMatches(empty, u"d41d8cd98f00b204e9800998ecf8427e")); // byte order
  EXPECT_FALSE(LoaderDigestMatches(empty, u"7e42f8ec980980e904b2008fd98c1dd"));
  EXPECT_FALSE(LoaderDigestMatches(empty, u""));
  EXPECT_FALSE(LoaderDigestMatches(empty, nullptr));
}

// A local: source in any case and with either slash style yields that file with no digest check; a
// missing local file falls back to the loader file if its digest matches; otherwise nothing is
// ready.
TEST(LoaderFile, ReadyWithoutDownloadOnlyWhenLocalOrMatching) {
  TempFolder folder;
  WriteBytes(folder / "elsewhere.lod", "a file the page points at");
  const WString wrong(u"00000000000000000000000000000000");
  struct Case {
    const char* what;
    WString source;
    WString md5;
    bool loaderOnDisk;
    const char* ready; // "" none, "local", "loader"
  };
  const Case cases[] = {
      {"local source used unchecked", WString(u"local:\\\\") + folder.Text("elsewhere.lod"), wrong, false, "local"},
      {"local source in other case", WString(u"LOCAL://") + folder.Text("elsewhere.lod"), wrong, false, "local"},
      {"missing local file falls back to the loader file", WString(u"local://") + folder.Text("missing.lod"),
       TextDigest(kLoaderBytes), true, "loader"},
      {"matching digest, lower case", u"http://h/zolva3d.lod", TextDigest(kLoaderBytes), true, "loader"},
      {"matching digest, upper case", u"http://h/zolva3d.lod", Upper(TextDigest(kLoaderBytes)), true, "loader"},
      {"digest differs", u"http://h/zolva3d.lod", wrong, true, ""},
      {"no file yet", u"http://h/zolva3d.lod", TextDigest(kLoaderBytes), false, ""},
  };
  for (const Case& c : cases) {
    // The loader file is removed first, so a file written for an earlier row cannot affect this
    // one.
    std::filesystem::remove(folder / "zolva3d.lod");
    if (c.loaderOnDisk) WriteBytes(folder / "zolva3d.lod", kLoaderBytes);
    WString expected = std::string(c.ready) == "local"    ? folder.Text("elsewhere.lod")
                       : std::string(c.ready) == "loader" ? folder.Text("zolva3d.lod")
                                                          : WString();
    EXPECT_EQ(ReadyLoaderFile(c.source, c.md5, folder.Text("zolva3d.lod")), expected) << c.what;
  }
  // An empty loader file name leaves nothing ready, even when the local source exists.
  EXPECT_EQ(ReadyLoaderFile(WString(u"local://") + folder.Text("elsewhere.lod"), wrong, u""), u"")
      << "without a loader file name nothing is ready";
}

// For both compression kinds the file is replaced by its expanded bytes, which then pass the
// digest check, and no ".tmp" file is left behind.
TEST(LoaderFile, CompressedFileOnDiskIsExpandedInPlaceThenChecked) {
  for (bool lzma : {false, true}) {
    TempFolder folder;
    WriteBytes(folder / "zolva3d.lod", Compressed(kLoaderBytes, lzma));
    EXPECT_EQ(ReadyLoaderFile(u"http://h/x.lod", TextDigest(kLoaderBytes), folder.Text("zolva3d.lod")),
              folder.Text("zolva3d.lod"));
    EXPECT_EQ(ReadBytes(folder / "zolva3d.lod"), kLoaderBytes);
    EXPECT_FALSE(std::filesystem::exists(folder / "zolva3d.lod.tmp"));
  }
}

// Expansion comes before the digest check, and an accepted buffer holds the expanded bytes; one
// extra byte fails the digest, and cutting four bytes from a packed buffer makes it fail.
TEST(LoaderFile, DownloadedBufferExpandedAndChecked) {
  struct Case {
    std::string bytes;
    WString md5;
    bool accepted;
  };
  std::string broken = Compressed(kLoaderBytes, false);
  broken.resize(broken.size() - 4);
  const Case cases[] = {
      {kLoaderBytes, TextDigest(kLoaderBytes), true},
      {Compressed(kLoaderBytes, false), Upper(TextDigest(kLoaderBytes)), true},
      {Compressed(kLoaderBytes, true), TextDigest(kLoaderBytes), true},
      {kLoaderBytes + "x", TextDigest(kLoaderBytes), false},
      {broken, TextDigest(kLoaderBytes), false},
  };
  for (const Case& c : cases) {
    MemoryBlock buffer;
    buffer.Assign(c.bytes.data(), _dword(c.bytes.size()), true);
    EXPECT_EQ(PrepareDownloadedLoader(buffer, c.md5), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size()), kLoaderBytes);
    }
  }
}

// The number is inserted as eight lower-case hex digits after a dash, before the extension, with
// the folder kept; for example 0x1a2b becomes "-00001a2b".
TEST(LoaderFile, InUseNameKeepsFolderAndExtension) {
  EXPECT_EQ(InUseLoaderName(u"C:\\data\\zolva3d.lod", 0x1a2bu), u"C:\\data\\zolva3d-00001a2b.lod");
  EXPECT_EQ(InUseLoaderName(u"/data/zolva3d.lod", 0xdeadbeefu), u"/data/zolva3d-deadbeef.lod");
}

} // namespace
