/*
 * Tests the platform file functions on real files in a fresh temporary folder per test: existence
 * checks, whole-file reads and writes, comparing, copying, moving, deleting, building and removing
 * folder trees, free space, current and work directories, enumeration, compressed files and
 * digests. Many tests first make the target read-only to show the function writes, replaces or
 * removes it anyway. Paths mix backslashes and forward slashes to show both are accepted. Failure
 * cases also check that no file, folder or temporary file is left behind.
 */
#include "Platform/File.h"
#include "Common/Compression.h"
#include "Common/Digest.h"
#include "Common/MemoryBlock.h"
#include "unit/Platform/DirectoryLink.h"
#include "unit/Platform/TempFolder.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <set>

using namespace Zolva;
using ZolvaTest::IsReadOnly;
using ZolvaTest::MakeReadOnly;
using ZolvaTest::ReadBytes;
using ZolvaTest::TempFolder;
using ZolvaTest::WriteBytes;
namespace fs = std::filesystem;

namespace {

// A linear congruential sequence where each byte takes bits 16 to 23 of the state. With seed 1,
// the state becomes 1103527590, shifting gives 0x41C6, and the byte is 0xC6. Equal size and seed
// always give equal bytes.
std::string Pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned value = seed;
  for (char& c : bytes) {
    value = value * 1103515245u + 12345u;
    c = char(value >> 16);
  }
  return bytes;
}

// Enumeration callback: `context` is the set that receives each reported name, and `value` counts
// the calls.
void Collect(const char16_t* name, void* context, void* value) {
  static_cast<std::set<std::u16string>*>(context)->insert(name);
  ++*static_cast<int*>(value);
}

} // namespace

TEST(FileSystem, ExistsTellsFilesFromFolders) {
  TempFolder temp;
  WriteBytes(temp / "f.txt", "x");
  fs::create_directory(temp / "d");
  struct Case {
    const char* name;
    bool file;
    bool directory;
  };
  for (const Case& c : {Case{"f.txt", true, false}, Case{"d", false, true}, Case{"missing", false, false}}) {
    EXPECT_EQ(FileExists(temp.Text(c.name)), c.file) << c.name;
    EXPECT_EQ(DirectoryExists(temp.Text(c.name)), c.directory) << c.name;
  }
  // An empty name and a null name both report nothing.
  EXPECT_FALSE(FileExists(u""));
  EXPECT_FALSE(DirectoryExists(nullptr));
}

TEST(FileSystem, ReadFileToBlockNamesTheBlock) {
  TempFolder temp;
  WriteBytes(temp / "r.bin", "content");
  MemoryBlock block;
  WString path = temp.Text("r.bin");
  ASSERT_TRUE(ReadFileToBlock(block, path));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block.Data()), block.Size()), "content");
  // The block carries the path it was read from as its name.
  EXPECT_TRUE(block.GetName() == path);
  EXPECT_FALSE(ReadFileToBlock(block, temp.Text("missing.bin")));
}

TEST(FileSystem, WriteBlockToFileReplacesTheWholeLength) {
  TempFolder temp;
  WriteBytes(temp / "w.bin", std::string(100, 'a'));
  MakeReadOnly(temp / "w.bin");
  ASSERT_TRUE(IsReadOnly(temp / "w.bin"));
  ASSERT_TRUE(WriteBlockToFile("0123456789", 10, temp.Text("w.bin")));
  EXPECT_EQ(ReadBytes(temp / "w.bin"), "0123456789") << "10 bytes over 100 leave 10";
  // Root writes read-only files anyway: the cleared attribute shows that the function cleared it.
  EXPECT_FALSE(IsReadOnly(temp / "w.bin"));

  ASSERT_TRUE(WriteBlockToFile(nullptr, 4, temp.Text("w.bin")));
  EXPECT_EQ(ReadBytes(temp / "w.bin"), "0123") << "null data only resizes";

  // Missing parent folders are created, and a folder as the target fails.
  ASSERT_TRUE(WriteBlockToFile("new", 3, temp.Text("sub/dir/n.bin")));
  EXPECT_EQ(ReadBytes(temp / "sub" / "dir" / "n.bin"), "new");
  fs::create_directory(temp / "folder");
  EXPECT_FALSE(WriteBlockToFile("x", 1, temp.Text("folder")));
}

// 200000 bytes span four 64 KiB pieces, and byte 150000 lies in the third (131072 to 196607). "d"
// differs only by its missing last byte. Two empty files count as equal, and a missing file never
// matches.
TEST(FileSystem, FilesEqualComparesEveryPiece) {
  TempFolder temp;
  std::string data = Pattern(200000, 1);
  std::string late = data;
  late[150000] ^= 1; // in the third 64 KiB piece
  WriteBytes(temp / "a", data);
  WriteBytes(temp / "b", data);
  WriteBytes(temp / "c", late);
  WriteBytes(temp / "d", data.substr(0, 199999));
  WriteBytes(temp / "e1", "");
  WriteBytes(temp / "e2", "");
  EXPECT_TRUE(FilesEqual(temp.Text("a"), temp.Text("b")));
  EXPECT_FALSE(FilesEqual(temp.Text("a"), temp.Text("c")));
  EXPECT_FALSE(FilesEqual(temp.Text("a"), temp.Text("d")));
  EXPECT_TRUE(FilesEqual(temp.Text("e1"), temp.Text("e2")));
  EXPECT_FALSE(FilesEqual(temp.Text("a"), temp.Text("missing")));
}

TEST(FileSystem, DeleteFileIgnoresReadOnlyButNotFolders) {
  TempFolder temp;
  WriteBytes(temp / "ro.txt", "x");
  MakeReadOnly(temp / "ro.txt");
  ASSERT_TRUE(IsReadOnly(temp / "ro.txt"));
  fs::create_directory(temp / "d");
  EXPECT_TRUE(DeleteFile(temp.Text("ro.txt")));
  EXPECT_FALSE(fs::exists(temp / "ro.txt"));
  // Once the file is gone a second delete fails, and a folder is never deleted.
  EXPECT_FALSE(DeleteFile(temp.Text("ro.txt")));
  EXPECT_FALSE(DeleteFile(temp.Text("d")));
  EXPECT_TRUE(fs::is_directory(temp / "d"));
}

TEST(FileSystem, CopyFileOverwritesAndMakesFolders) {
  TempFolder temp;
  std::string data = Pattern(100000, 2);
  WriteBytes(temp / "src.bin", data);
  WriteBytes(temp / "dst.bin", "old");
  MakeReadOnly(temp / "dst.bin");
  ASSERT_TRUE(IsReadOnly(temp / "dst.bin"));
  fs::create_directory(temp / "d");

  // The read-only destination is overwritten and loses its read-only attribute. Backslash paths
  // create missing folders, and the source stays intact.
  EXPECT_TRUE(CopyFile(temp.Text("src.bin"), temp.Text("dst.bin")));
  EXPECT_EQ(ReadBytes(temp / "dst.bin"), data);
  EXPECT_FALSE(IsReadOnly(temp / "dst.bin"));
  EXPECT_TRUE(CopyFile(temp.Text("src.bin"), temp.Text("new\\deep\\copy.bin")));
  EXPECT_EQ(ReadBytes(temp / "new" / "deep" / "copy.bin"), data);
  EXPECT_EQ(ReadBytes(temp / "src.bin"), data);

  EXPECT_FALSE(CopyFile(temp.Text("missing.bin"), temp.Text("x.bin")));
  // A folder as the source fails without creating the destination.
  EXPECT_FALSE(CopyFile(temp.Text("d"), temp.Text("x.bin")));
  EXPECT_FALSE(fs::exists(temp / "x.bin"));
}

// The return value is not checked; only the file's content must survive.
TEST(FileSystem, CopyFileOntoItselfKeepsTheFile) {
  TempFolder temp;
  WriteBytes(temp / "same.bin", "precious");
  CopyFile(temp.Text("same.bin"), temp.Text("same.bin"));
  EXPECT_EQ(ReadBytes(temp / "same.bin"), "precious");
}

TEST(FileSystem, MoveFileReplacesTheDestination) {
  TempFolder temp;
  WriteBytes(temp / "from.bin", "moved");
  WriteBytes(temp / "to" / "dest.bin", "old");
  MakeReadOnly(temp / "to" / "dest.bin");
  ASSERT_TRUE(IsReadOnly(temp / "to" / "dest.bin"));
  // The read-only destination is replaced. A backslash path creates missing folders, and moving a
  // file that is already gone fails.
  EXPECT_TRUE(MoveFile(temp.Text("from.bin"), temp.Text("to/dest.bin")));
  EXPECT_FALSE(fs::exists(temp / "from.bin"));
  EXPECT_EQ(ReadBytes(temp / "to" / "dest.bin"), "moved");
  EXPECT_TRUE(MoveFile(temp.Text("to/dest.bin"), temp.Text("made\\here.bin")));
  EXPECT_EQ(ReadBytes(temp / "made" / "here.bin"), "moved");
  EXPECT_FALSE(MoveFile(temp.Text("from.bin"), temp.Text("again.bin")));
}

// An existing tree, mixed separators and a trailing slash all succeed. An empty name, a path that
// is a file and a path below a file all fail.
TEST(FileSystem, CreateDirectoryTreeMakesEveryMissingLevel) {
  TempFolder temp;
  fs::create_directory(temp / "a");
  EXPECT_TRUE(CreateDirectoryTree(temp.Text("a\\b\\c")));
  EXPECT_TRUE(fs::is_directory(temp / "a" / "b" / "c"));
  EXPECT_TRUE(CreateDirectoryTree(temp.Text("a/b/c")));
  EXPECT_TRUE(CreateDirectoryTree(temp.Text("x/y/")));
  EXPECT_TRUE(fs::is_directory(temp / "x" / "y"));
  EXPECT_FALSE(CreateDirectoryTree(u""));
  WriteBytes(temp / "file", "x");
  EXPECT_FALSE(CreateDirectoryTree(temp.Text("file")));
  EXPECT_FALSE(CreateDirectoryTree(temp.Text("file/below")));
}

#ifdef ZOLVA_WINDOWS
// A bare drive name succeeds, while a share on an unreachable server fails.
TEST(FileSystem, CreateDirectoryTreeOfDrivesAndServers) {
  EXPECT_TRUE(CreateDirectoryTree(u"C:"));
  EXPECT_FALSE(CreateDirectoryTree(u"\\\\zolva-no-such-server\\share\\dir"));
}
#endif

// A trailing backslash is accepted, and a read-only file inside does not stop the removal. A tree
// that is already gone, a plain file (which stays) and an empty name all give false.
TEST(FileSystem, RemoveDirectoryTreeTakesEverythingBelow) {
  TempFolder temp;
  WriteBytes(temp / "t" / "a.txt", "a");
  WriteBytes(temp / "t" / "s" / "b.txt", "b");
  WriteBytes(temp / "t" / "s" / "u" / "c.txt", "c");
  fs::create_directory(temp / "t" / "empty");
  MakeReadOnly(temp / "t" / "s" / "b.txt");
  ASSERT_TRUE(IsReadOnly(temp / "t" / "s" / "b.txt"));
  EXPECT_TRUE(RemoveDirectoryTree(temp.Text("t\\")));
  EXPECT_FALSE(fs::exists(temp / "t"));
  EXPECT_FALSE(RemoveDirectoryTree(temp.Text("t")));
  WriteBytes(temp / "plain.txt", "x");
  EXPECT_FALSE(RemoveDirectoryTree(temp.Text("plain.txt")));
  EXPECT_TRUE(fs::exists(temp / "plain.txt"));
  EXPECT_FALSE(RemoveDirectoryTree(u""));
}

// The link is removed along with the tree, while the folder it points to keeps its content. The
// test is skipped where the system will not make links.
TEST(FileSystem, RemoveDirectoryTreeDoesNotFollowLinks) {
  TempFolder temp;
  WriteBytes(temp / "outside" / "keep.txt", "keep");
  WriteBytes(temp / "tree" / "own.txt", "x");
  if (!ZolvaTest::MakeDirectoryLink(temp / "outside", temp / "tree" / "link"))
    GTEST_SKIP() << "this system refuses to make a folder link";
  EXPECT_TRUE(RemoveDirectoryTree(temp.Text("tree")));
  EXPECT_FALSE(fs::exists(temp / "tree"));
  EXPECT_EQ(ReadBytes(temp / "outside" / "keep.txt"), "keep");
}

// A path that does not exist still yields a positive figure and is not created. An existing folder
// is left in place.
TEST(FileSystem, GetFreeDiskSpaceLeavesNoFolderBehind) {
  TempFolder temp;
  EXPECT_GT(GetFreeDiskSpace(temp.Text()), 0u);
  EXPECT_GT(GetFreeDiskSpace(temp.Text("missing\\deeper")), 0u);
  EXPECT_FALSE(fs::exists(temp / "missing"));
  fs::create_directory(temp / "kept");
  EXPECT_GT(GetFreeDiskSpace(temp.Text("kept")), 0u);
  EXPECT_TRUE(fs::is_directory(temp / "kept"));
}

TEST(FileSystem, EnterAndMakeWorkDirectory) {
  TempFolder temp;
  ZolvaTest::CurrentDirectory keep(temp.Path());
  WString start = GetCurrentDir();
  EXPECT_TRUE(fs::equivalent(fs::path(start.CStr()), temp.Path()));

  // EnterDirectory creates the missing folders, enters them and returns the previous current
  // directory.
  WString previous = EnterDirectory(temp.Text("Work\\Area"));
  EXPECT_TRUE(previous == start);
  EXPECT_TRUE(fs::equivalent(fs::current_path(), temp / "Work" / "Area"));

  // MakeWorkDirectory also creates and enters the folder, and its result drops the trailing
  // separator. On Windows the result is lowercase. An empty argument returns the current work
  // directory.
  WString work = MakeWorkDirectory(temp.Text("Other/"));
  EXPECT_TRUE(fs::equivalent(fs::current_path(), temp / "Other"));
  ASSERT_FALSE(work.IsEmpty());
  char16_t last = work[work.Length() - 1];
  EXPECT_TRUE(last != u'\\' && last != u'/');
#ifdef ZOLVA_WINDOWS
  WString lowered(work);
  lowered.ToLower();
  EXPECT_TRUE(work == lowered);
#else
  EXPECT_TRUE(fs::equivalent(fs::path(work.CStr()), temp / "Other")) << "case kept on posix";
#endif
  WString same = MakeWorkDirectory(u"");
  EXPECT_TRUE(same == work);
}

TEST(FileSystem, ModulePathIsTheRunningProgram) {
  WString path = GetModulePath();
  EXPECT_TRUE(FileExists(path));
  EXPECT_NE(fs::path(path.CStr()).filename().string().find("zolva_foundation_tests"), std::string::npos);
}

// Without recursion only the two top-level files are reported. With recursion, names are relative
// paths joined by backslashes, whether or not the root has a trailing separator. A null callback
// still counts, and a missing folder counts 0.
TEST(FileSystem, EnumerateFilesWalksTheTree) {
  TempFolder temp;
  WriteBytes(temp / "root" / "a.txt", "");
  WriteBytes(temp / "root" / "b.bin", "");
  WriteBytes(temp / "root" / "sub" / "c.txt", "");
  WriteBytes(temp / "root" / "sub" / "deeper" / "d.txt", "");
  fs::create_directory(temp / "root" / "empty");

  std::set<std::u16string> names;
  int calls = 0;
  EXPECT_EQ(EnumerateFiles(temp.Text("root"), Collect, &names, false, &calls), 2);
  EXPECT_EQ(names, (std::set<std::u16string>{u"a.txt", u"b.bin"}));
  EXPECT_EQ(calls, 2);

  names.clear();
  EXPECT_EQ(EnumerateFiles(temp.Text("root\\"), Collect, &names, true, &calls), 4);
  EXPECT_EQ(names, (std::set<std::u16string>{u"a.txt", u"b.bin", u"sub\\c.txt", u"sub\\deeper\\d.txt"}));
  EXPECT_EQ(EnumerateFiles(temp.Text("root"), nullptr, nullptr, true), 4);
  EXPECT_EQ(EnumerateFiles(temp.Text("missing"), Collect, &names, true, &calls), 0);
}

TEST(FileSystem, EnumerateSubdirectoriesListsOneLevel) {
  TempFolder temp;
  WriteBytes(temp / "root" / "file.txt", "");
  WriteBytes(temp / "root" / "one" / "inner" / "x.txt", "");
  fs::create_directory(temp / "root" / "two");
  std::set<std::u16string> names;
  int calls = 0;
  // Only direct subfolders are reported: "inner" and plain files are left out.
  EXPECT_EQ(EnumerateSubdirectories(temp.Text("root/"), Collect, &names, &calls), 2);
  EXPECT_EQ(names, (std::set<std::u16string>{u"one", u"two"}));
}

TEST(FileSystem, IsCompressedFileNeedsTheWholeHeader) {
  TempFolder temp;
  // The full header is 16 signature bytes plus 4 zero bytes, 20 in all. The 19-byte file must
  // fail, as must a file with other content or a missing one.
  std::string header(reinterpret_cast<const char*>(kCompressedSignature), 16);
  header += std::string(4, '\0');
  WriteBytes(temp / "full", header);
  WriteBytes(temp / "short", header.substr(0, 19));
  WriteBytes(temp / "plain", std::string(40, 'p'));
  EXPECT_TRUE(IsCompressedFile(temp.Text("full")));
  EXPECT_FALSE(IsCompressedFile(temp.Text("short")));
  EXPECT_FALSE(IsCompressedFile(temp.Text("plain")));
  EXPECT_FALSE(IsCompressedFile(temp.Text("missing")));
}

TEST(FileSystem, DecompressFileInPlaceExpandsBothForms) {
  TempFolder temp;
  // 150000 pattern bytes followed by 100000 'z' bytes make 250000 in total. Both compression forms
  // are expanded, even over a read-only file, with no .tmp file left afterwards.
  std::string data = Pattern(150000, 3) + std::string(100000, 'z');
  for (bool lzma : {false, true}) {
    MemoryBlock block;
    block.Assign(data.data(), _dword(data.size()), true);
    ASSERT_TRUE(CompressBlock(block, lzma));
    WriteBytes(temp / "packed.bin", std::string(reinterpret_cast<char*>(block.Data()), block.Size()));
    MakeReadOnly(temp / "packed.bin");
    EXPECT_TRUE(DecompressFileInPlace(temp.Text("packed.bin"))) << "lzma " << lzma;
    EXPECT_EQ(ReadBytes(temp / "packed.bin"), data) << "lzma " << lzma;
    EXPECT_FALSE(fs::exists(temp / "packed.bin.tmp"));
  }
}

TEST(FileSystem, DecompressFileInPlaceLeavesOtherFilesAlone) {
  TempFolder temp;
  WriteBytes(temp / "plain.txt", "just text, no header");
  // A file without the header counts as success and stays unchanged.
  EXPECT_TRUE(DecompressFileInPlace(temp.Text("plain.txt")));
  EXPECT_EQ(ReadBytes(temp / "plain.txt"), "just text, no header");
  EXPECT_FALSE(fs::exists(temp / "plain.txt.tmp"));
}

TEST(FileSystem, DecompressFileInPlaceKeepsTheOriginalOnBadData) {
  TempFolder temp;
  std::string data = Pattern(100000, 4);
  for (bool lzma : {false, true}) {
    MemoryBlock block;
    block.Assign(data.data(), _dword(data.size()), true);
    ASSERT_TRUE(CompressBlock(block, lzma));
    std::string packed(reinterpret_cast<char*>(block.Data()), block.Size());
    std::string truncated = packed.substr(0, packed.size() / 2);
    std::string garbled = packed;
    // From byte 24 onward, every seventh byte is XORed with 0x5A. Both this and the half-length
    // copy must fail, leaving the file's bytes as written and no .tmp file.
    for (std::size_t i = 24; i < garbled.size(); i += 7) garbled[i] = char(garbled[i] ^ 0x5A);
    for (const std::string& bad : {truncated, garbled}) {
      WriteBytes(temp / "bad.bin", bad);
      EXPECT_FALSE(DecompressFileInPlace(temp.Text("bad.bin"))) << "lzma " << lzma;
      EXPECT_EQ(ReadBytes(temp / "bad.bin"), bad) << "lzma " << lzma;
      EXPECT_FALSE(fs::exists(temp / "bad.bin.tmp"));
    }
  }
}

TEST(FileSystem, FileDigestMatchesTheBufferDigest) {
  TempFolder temp;
  // Sizes around the 64 KiB pieces and the 56/64-byte padding cases.
  for (std::size_t size : {0u, 3u, 56u, 64u, 65536u, 65536u + 57u, 131072u, 200000u}) {
    // Each size reuses d.bin with its own seed. The file's digest must equal the digest of the
    // same bytes in memory.
    std::string data = Pattern(size, unsigned(size));
    WriteBytes(temp / "d.bin", data);
    Digest expected = DigestBuffer(data.data(), _dword(data.size()));
    EXPECT_TRUE(GetFileDigest(temp.Text("d.bin")) == expected) << size;
  }
  // A missing file yields the all-zero digest.
  EXPECT_TRUE(GetFileDigest(temp.Text("missing")).IsZero());
  // The empty file's text form is fixed by the format.
  WriteBytes(temp / "empty", "");
  EXPECT_TRUE(DigestToText(GetFileDigest(temp.Text("empty"))) == u"7e42f8ec980980e904b2008fd98c1dd4");
}
