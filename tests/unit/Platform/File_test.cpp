/*
 * Exercises the File wrapper against real files in a temporary folder. It covers opening for read
 * or update, creating with truncation and folder creation, reading with and without a count
 * output, seeking and resizing, whole-file reads and moves. Each test builds its input with
 * WriteBytes, acts through one File object and checks the disk afterwards with ReadBytes or
 * std::filesystem. ErrorCapture replaces the error channel hook for the length of a scope, so
 * assertion messages that File reports can be inspected.
 */
#include "Platform/File.h"
#include "Common/MemoryBlock.h"
#include "Common/Output.h"
#include "unit/Platform/TempFolder.h"
#include <gtest/gtest.h>

using namespace Zolva;
using ZolvaTest::ReadBytes;
using ZolvaTest::TempFolder;
using ZolvaTest::WriteBytes;

namespace {

// Collects what reaches the error channel while it lives.
class ErrorCapture {
public:
  // Copies the whole settings struct before installing the hook, so the destructor can put back
  // every field, not only the two changed here.
  ErrorCapture() : mSaved(GetOutputSettings()) {
    GetOutputSettings().errorHook = &ErrorCapture::Hook;
    GetOutputSettings().errorUser = this;
  }
  // Restoring on destruction means a test that stops early at a failed ASSERT still leaves the
  // error channel as it found it.
  ~ErrorCapture() { GetOutputSettings() = mSaved; }
  std::u16string text;

private:
  // Appends each piece to the owning capture's text and ignores the line-end flag, so pieces are
  // joined with no separator between them.
  static int Hook(const char16_t* piece, void* user, bool) {
    static_cast<ErrorCapture*>(user)->text += piece;
    return 0;
  }
  OutputSettings mSaved;
};

} // namespace

TEST(File, OpenReadNeedsAnExistingFileNotAFolder) {
  TempFolder temp;
  WriteBytes(temp / "a.bin", "abc");
  std::filesystem::create_directory(temp / "folder");
  File file;
  // a.bin holds the three bytes "abc", so the size right after opening is 3.
  EXPECT_TRUE(file.OpenRead(temp.Text("a.bin")));
  EXPECT_EQ(file.GetSize(), 3u);
  // The same object is reused, and the next check requires the failed open to leave it closed
  // rather than still holding a.bin.
  EXPECT_FALSE(file.OpenRead(temp.Text("missing.bin")));
  EXPECT_FALSE(file.IsOpen()) << "a failed open leaves the object closed";
  // A folder, an empty name and, for OpenUpdate, a missing file all fail, and a closed object
  // reports size 0.
  EXPECT_FALSE(file.OpenRead(temp.Text("folder")));
  EXPECT_FALSE(file.OpenRead(u""));
  EXPECT_FALSE(file.OpenUpdate(temp.Text("missing.bin")));
  EXPECT_EQ(file.GetSize(), 0u);
}

TEST(File, CreateMakesFoldersAndTruncates) {
  TempFolder temp;
  WriteBytes(temp / "x" / "old.bin", "0123456789");
  // Making the old file read-only shows that Create still truncates it and clears the attribute,
  // as the last check of this block confirms.
  ZolvaTest::MakeReadOnly(temp / "x" / "old.bin");
  File file;
  ASSERT_TRUE(file.Create(temp.Text("x/old.bin")));
  EXPECT_EQ(file.GetSize(), 0u);
  ASSERT_TRUE(file.Write("hi", 2));
  file.Close();
  EXPECT_EQ(ReadBytes(temp / "x" / "old.bin"), "hi");
  EXPECT_FALSE(ZolvaTest::IsReadOnly(temp / "x" / "old.bin"));

  // Backslashes act as separators here too, and both missing folders, new and deeper, are created.
  ASSERT_TRUE(file.Create(temp.Text("new\\deeper\\file.bin")));
  file.Close();
  EXPECT_TRUE(std::filesystem::is_regular_file(temp / "new" / "deeper" / "file.bin"));
}

TEST(File, OpenUpdateClearsReadOnlyAndKeepsContent) {
  TempFolder temp;
  WriteBytes(temp / "r.bin", "abcdef");
  ZolvaTest::MakeReadOnly(temp / "r.bin");
  File file;
  ASSERT_TRUE(file.OpenUpdate(temp.Text("r.bin")));
  EXPECT_FALSE(ZolvaTest::IsReadOnly(temp / "r.bin"));
  // Seek then Write overwrites in place: "XY" at offset 2 of "abcdef" gives "abXYef", so
  // OpenUpdate neither truncates nor appends.
  ASSERT_TRUE(file.Seek(2));
  ASSERT_TRUE(file.Write("XY", 2));
  file.Close();
  EXPECT_EQ(ReadBytes(temp / "r.bin"), "abXYef");
}

TEST(File, ReadRulesWithAndWithoutCount) {
  TempFolder temp;
  WriteBytes(temp / "f.bin", "12345");
  File file;
  ASSERT_TRUE(file.OpenRead(temp.Text("f.bin")));
  char buffer[16] = {};
  // Without a count output the call needs every byte.
  EXPECT_FALSE(file.Read(buffer, 8));
  // The failed read may have moved the position, so seek back before the counted read.
  ASSERT_TRUE(file.Seek(0));
  // got starts at 99, so the check proves Read stored the count: 5 of the 8 requested bytes were
  // there.
  _dword got = 99;
  EXPECT_TRUE(file.Read(buffer, 8, &got));
  EXPECT_EQ(got, 5u);
  EXPECT_EQ(std::string(buffer, 5), "12345");
  EXPECT_TRUE(file.Read(buffer, 8, &got)) << "reading at the end is not an error";
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(file.Read(nullptr, 0)) << "a count of 0 succeeds at once";
}

TEST(File, NullBufferIsAnAssertionFailure) {
  TempFolder temp;
  WriteBytes(temp / "f.bin", "12345");
  File file;
  ASSERT_TRUE(file.OpenRead(temp.Text("f.bin")));
  ErrorCapture capture;
  // The assertion is reported through the error hook, and Read returns false instead of using the
  // null buffer.
  EXPECT_FALSE(file.Read(nullptr, 4));
  EXPECT_NE(capture.text.find(u"Assertion Failed : buffer != _null\r\n"), std::u16string::npos);
  capture.text.clear();
  EXPECT_FALSE(file.Write(nullptr, 4));
  EXPECT_NE(capture.text.find(u"buffer != _null"), std::u16string::npos);
}

TEST(File, SeekTellAndSetLengthKeepThePosition) {
  TempFolder temp;
  File file;
  ASSERT_TRUE(file.Create(temp.Text("s.bin")));
  ASSERT_TRUE(file.Write("abcdefghij", 10));
  EXPECT_EQ(file.Tell(), 10);
  ASSERT_TRUE(file.Seek(4));
  // Growing to 100 and then shrinking to 6 both leave the position at 4, and the file on disk
  // keeps the first 6 bytes, "abcdef".
  ASSERT_TRUE(file.SetLength(100));
  EXPECT_EQ(file.Tell(), 4);
  EXPECT_EQ(file.GetSize(), 100u);
  ASSERT_TRUE(file.SetLength(6));
  EXPECT_EQ(file.GetSize(), 6u);
  EXPECT_EQ(file.Tell(), 4);
  // A negative offset is refused.
  EXPECT_FALSE(file.Seek(-1));
  file.Close();
  EXPECT_EQ(ReadBytes(temp / "s.bin"), "abcdef");
}

TEST(File, ReadAllReadsFromTheStartWhateverThePosition) {
  TempFolder temp;
  std::string content(70000, 'q');
  content[69999] = 'z';
  WriteBytes(temp / "big.bin", content);
  WriteBytes(temp / "empty.bin", "");
  File file;
  ASSERT_TRUE(file.OpenRead(temp.Text("big.bin")));
  // Seeking to 500 first shows that ReadAll ignores the position. 70000 is above 65535, and the
  // final 'z' proves the last byte arrives.
  ASSERT_TRUE(file.Seek(500));
  MemoryBlock block;
  ASSERT_TRUE(file.ReadAll(block));
  ASSERT_EQ(block.Size(), 70000u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block.Data()), block.Size()), content);

  ASSERT_TRUE(file.OpenRead(temp.Text("empty.bin"))); // also closes big.bin
  // An empty file still succeeds, and the 70000 bytes left in the reused block are replaced by a
  // block of size 0.
  EXPECT_TRUE(file.ReadAll(block));
  EXPECT_EQ(block.Size(), 0u);
}

TEST(File, MovingHandsOverTheHandle) {
  TempFolder temp;
  WriteBytes(temp / "m.bin", "abc");
  File first;
  ASSERT_TRUE(first.OpenRead(temp.Text("m.bin")));
  // Move construction and move assignment both leave the source closed, and the final holder can
  // still read from where the file was opened.
  File second(std::move(first));
  EXPECT_FALSE(first.IsOpen());
  EXPECT_TRUE(second.IsOpen());
  File third;
  third = std::move(second);
  EXPECT_FALSE(second.IsOpen());
  char buffer[3];
  EXPECT_TRUE(third.Read(buffer, 3));
  EXPECT_EQ(std::string(buffer, 3), "abc");
}

TEST(File, NamesOutsideAsciiAndBackslashesReachTheDisk) {
  TempFolder temp;
  File file;
  WString path = temp.Text();
  // The name mixes backslash separators, accented letters and a character outside the Basic
  // Multilingual Plane. The check finds the file with real separators and the UTF-8 form of that
  // name.
  path.Append(u"\\dir\\\u00e9t\u00e9-\U0001F600.txt");
  ASSERT_TRUE(file.Create(path));
  file.Close();
  EXPECT_TRUE(std::filesystem::is_regular_file(temp.Path() / "dir" / u8"\u00e9t\u00e9-\U0001F600.txt"));
}
