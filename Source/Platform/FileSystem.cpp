// Whole-file and directory functions built on File and the platform primitives.
#include "Platform/File.h"
#include "Platform/FileSystemBackend.h"
#include "Common/Compression.h"
#include "Common/Memory.h"
#include "Common/MemoryBlock.h"
#include <vector>

namespace Zolva {

using FileBackend::DirectoryEntry;
using FileBackend::IsSeparator;

namespace {

// Buffer size for the piecewise reads of FilesEqual and GetFileDigest.
constexpr _dword kPieceSize = 64 * 1024;
constexpr _qword kLargestFile = 0x80000000ull; // 2 GiB: the 32-bit sizes stop below it

bool IsEmptyPath(const char16_t* path) { return path == nullptr || *path == 0; }

// "a\b\/" becomes "a\b"; a path made only of separators becomes empty.
WString WithoutTrailingSeparators(const char16_t* path) {
  WString text(path);
  while (!text.IsEmpty() && IsSeparator(text[text.Length() - 1])) text.Remove(text.Length() - 1);
  return text;
}

// Always joins with "\", the same separator that names passed to EnumerateCallback use for
// subfolders.
WString Join(const WString& directory, const char16_t* name) {
  WString path(directory);
  path.AppendChar(u'\\');
  path.Append(name);
  return path;
}

// CreateDirectoryTree, optionally recording every directory it made (outermost first).
bool MakeTree(const char16_t* path, std::vector<WString>* made) {
  if (IsEmptyPath(path)) return false;
  if (DirectoryExists(path)) return true;
  _dword length = WideLength(path);
  // On drive platforms a path ending in ":" names a volume, which cannot be made, so it counts as
  // present; length is at least 1 here because empty paths returned above.
  if (FileBackend::kHasDrives && path[length - 1] == u':') return true;
  auto makeOne = [made](const WString& directory) {
    if (DirectoryExists(directory)) return;
    // Only directories this call actually created are recorded; a failed make is not reported
    // here, the final DirectoryExists decides the result.
    if (FileBackend::MakeDirectory(directory) && made != nullptr) made->push_back(directory);
  };
  // A separator at index 0, right after a drive's ":" or after another separator (the "\\"
  // of a network path) belongs to the next component.
  for (_dword i = 1; i < length; ++i) {
    // For "C:\a\b" the "\" at 2 follows ":" and is skipped, the one at 4 makes "C:\a"; then the
    // whole path is made below.
    if (IsSeparator(path[i]) && path[i - 1] != u':' && !IsSeparator(path[i - 1])) makeOne(WString(path, int(i)));
  }
  makeOne(WString(path));
  return DirectoryExists(path);
}

// Files of a directory are counted before its subfolders are walked; count is shared across every
// level of the recursion.
void WalkFiles(const WString& root, const WString& relative, EnumerateCallback callback, void* context, void* value,
               bool recursive, int& count) {
  WString directory = relative.IsEmpty() ? root : Join(root, relative);
  std::vector<DirectoryEntry> entries;
  // A directory that cannot be listed adds nothing and ends only its own branch.
  if (!FileBackend::ListDirectory(directory, entries)) return;
  for (const DirectoryEntry& entry : entries) {
    if (entry.isDirectory) continue;
    ++count;
    if (callback != nullptr) {
      WString name = relative.IsEmpty() ? entry.name : Join(relative, entry.name);
      callback(name, context, value);
    }
  }
  if (!recursive) return;
  for (const DirectoryEntry& entry : entries) {
    // Linked folders are not walked: a link back up the tree would never end.
    if (!entry.isDirectory || entry.isLink) continue;
    WString sub = relative.IsEmpty() ? entry.name : Join(relative, entry.name);
    WalkFiles(root, sub, callback, context, value, recursive, count);
  }
}

// length is the buffer size on entry and the bytes read on return; a short read at the end of the
// file still succeeds.
bool ReadFromFile(void* context, void* buffer, _dword& length) {
  return static_cast<File*>(context)->Read(buffer, length, &length);
}

// Every byte handed over must land; a short write is a failure.
bool WriteToFile(void* context, void* buffer, _dword& length) {
  return static_cast<File*>(context)->Write(buffer, length);
}

} // namespace

namespace FileBackend {

// "a\b/c" gives "a\b"; "\x" gives an empty string, as does a name with no separator.
WString ParentDirectory(const char16_t* path) {
  WString text(path);
  for (_dword i = text.Length(); i > 0; --i) {
    if (IsSeparator(text[i - 1])) return text.Substring(0, int(i - 1));
  }
  return WString();
}

void PrepareForCreate(const char16_t* path) {
  WString parent = ParentDirectory(path);
  if (!parent.IsEmpty()) CreateDirectoryTree(parent);
  if (FileExists(path)) SetNormalAttributes(path);
}

} // namespace FileBackend

bool ReadFileToBlock(MemoryBlock& block, const char16_t* path) {
  File file;
  // On failure the file's destructor closes the handle.
  if (!file.OpenRead(path) || !file.ReadAll(block)) return false;
  block.SetName(WString(path));
  return true;
}

bool WriteBlockToFile(const void* data, _dword size, const char16_t* path) {
  File file;
  // An existing file is opened for update first; Create is tried only when that fails.
  if (!file.OpenUpdate(path) && !file.Create(path)) return false;
  // Sets the length before writing, so an old 100-byte file written with size 40 ends at 40 bytes.
  if (!file.SetLength(size)) return false;
  if (data == nullptr) return true;
  return file.Write(data, size);
}

bool FilesEqual(const char16_t* path1, const char16_t* path2) {
  File file1, file2;
  if (!file1.OpenRead(path1) || !file2.OpenRead(path2)) return false;
  _qword size = file1.GetSize();
  // Different sizes decide at once; reads without a byte output below fail unless the whole piece
  // arrives.
  if (size != file2.GetSize()) return false;
  std::vector<_byte> piece1(kPieceSize), piece2(kPieceSize);
  for (_qword done = 0; done < size;) {
    _dword count = _dword(size - done < kPieceSize ? size - done : kPieceSize);
    if (!file1.Read(piece1.data(), count) || !file2.Read(piece2.data(), count)) return false;
    if (!SameBytes(piece1.data(), piece2.data(), count)) return false;
    done += count;
  }
  return true;
}

bool CopyFile(const char16_t* from, const char16_t* to) {
  // The folder creation result is not checked; a missing parent makes the backend copy fail
  // instead.
  if (!FileExists(from) || IsEmptyPath(to)) return false;
  WString parent = FileBackend::ParentDirectory(to);
  if (!parent.IsEmpty()) CreateDirectoryTree(parent);
  return FileBackend::CopyOverwriting(from, to);
}

bool MoveFile(const char16_t* from, const char16_t* to) {
  if (!FileExists(from) || IsEmptyPath(to)) return false;
  WString parent = FileBackend::ParentDirectory(to);
  if (!parent.IsEmpty()) CreateDirectoryTree(parent);
  return FileBackend::MoveReplacing(from, to);
}

bool CreateDirectoryTree(const char16_t* path) { return MakeTree(path, nullptr); }

// Failures on single entries are not checked; the final RemoveEmptyDirectory fails when anything
// remained, so the result reports the whole removal. Links are removed as links, leaving their
// targets untouched.
bool RemoveDirectoryTree(const char16_t* path) {
  if (IsEmptyPath(path) || !DirectoryExists(path)) return false;
  WString directory = WithoutTrailingSeparators(path);
  if (directory.IsEmpty()) return false; // never the root folder
  // Cleared first: a folder without write permission could not lose its entries.
  FileBackend::SetNormalAttributes(directory);
  std::vector<DirectoryEntry> entries;
  // The listing result is ignored; an unlistable folder just goes straight to the removal attempt.
  FileBackend::ListDirectory(directory, entries);
  for (const DirectoryEntry& entry : entries) {
    WString full = Join(directory, entry.name);
    if (entry.isLink)
      FileBackend::RemoveLink(full, entry.isDirectory);
    else if (entry.isDirectory)
      RemoveDirectoryTree(full);
    else
      DeleteFile(full);
  }
  return FileBackend::RemoveEmptyDirectory(directory);
}

_qword GetFreeDiskSpace(const char16_t* path) {
  if (IsEmptyPath(path)) return 0;
  std::vector<WString> made;
  if (!DirectoryExists(path)) MakeTree(path, &made);
  _qword bytes = 0;
  if (!FileBackend::QueryFreeSpace(path, bytes)) bytes = 0;
  // Removed innermost first, since each directory must be empty before its parent can go.
  for (auto it = made.rbegin(); it != made.rend(); ++it) FileBackend::RemoveEmptyDirectory(*it);
  return bytes;
}

WString EnterDirectory(const char16_t* path) {
  WString previous = GetCurrentDir();
  if (!IsEmptyPath(path)) {
    CreateDirectoryTree(path);
    FileBackend::SetCurrentDir(path);
  }
  return previous;
}

WString MakeWorkDirectory(const char16_t* path) {
  if (!IsEmptyPath(path)) EnterDirectory(path);
  // GetCurrentDir gives an empty string on failure, so the result is then empty too.
  WString directory = WithoutTrailingSeparators(GetCurrentDir());
  // Lower-casing only helps where the file system ignores case; elsewhere it names another folder.
  if (FileBackend::kNamesIgnoreCase) directory.ToLower();
  return directory;
}

int EnumerateFiles(const char16_t* directory, EnumerateCallback callback, void* context, bool recursive, void* value) {
  if (IsEmptyPath(directory)) return 0;
  int count = 0;
  // The root loses its trailing separators so Join never doubles one.
  WalkFiles(WithoutTrailingSeparators(directory), WString(), callback, context, value, recursive, count);
  return count;
}

int EnumerateSubdirectories(const char16_t* directory, EnumerateCallback callback, void* context, void* value) {
  if (IsEmptyPath(directory)) return 0;
  std::vector<DirectoryEntry> entries;
  if (!FileBackend::ListDirectory(WithoutTrailingSeparators(directory), entries)) return 0;
  int count = 0;
  for (const DirectoryEntry& entry : entries) {
    if (!entry.isDirectory) continue;
    ++count;
    if (callback != nullptr) callback(entry.name, context, value);
  }
  return count;
}

bool IsCompressedFile(const char16_t* path) {
  File file;
  _byte header[20];
  // A file shorter than the 20-byte header fails this read and counts as not compressed.
  if (!file.OpenRead(path) || !file.Read(header, sizeof header)) return false;
  return IsCompressed(header, sizeof header);
}

bool DecompressFileInPlace(const char16_t* path) {
  if (!IsCompressedFile(path)) return true;
  File source;
  if (!source.OpenRead(path)) return false;
  if (source.GetSize() >= kLargestFile) return false;
  _byte header[20];
  if (!source.Read(header, sizeof header) || !source.Seek(0)) return false;
  // Bytes 16 to 19 hold the expanded size, little-endian: 00 10 00 00 gives 4096.
  _dword expectedSize =
      _dword(header[16]) | (_dword(header[17]) << 8) | (_dword(header[18]) << 16) | (_dword(header[19]) << 24);

  WString temporary(path);
  temporary.Append(u".tmp");
  File target;
  if (!target.Create(temporary)) return false;
  // ExpandStream pulls through ReadFromFile and pushes through WriteToFile, each given its File as
  // context.
  bool expanded = ExpandStream(ReadFromFile, &source, WriteToFile, &target);
  // A stream that ends early can look finished; only the announced size counts as complete.
  if (expanded && target.GetSize() != expectedSize) expanded = false;
  // Both handles are released before the files are moved or deleted by name.
  source.Close();
  target.Close();
  // One replacing move: the original is either intact or fully replaced, never lost.
  if (!expanded || !FileBackend::MoveReplacing(temporary, path)) {
    // The temporary file is removed on every failure after it was created.
    DeleteFile(temporary);
    return false;
  }
  return true;
}

Digest GetFileDigest(const char16_t* path) {
  Digest digest{};
  File file;
  if (!file.OpenRead(path)) return digest;
  _qword size = file.GetSize();
  std::vector<_byte> piece(kPieceSize);
  // Every piece continues the state; the padding falls on the last one, sized by the total.
  _qword done = 0;
  bool first = true;
  // A do-while, so an empty file still makes one DigestChunk call with a count of 0; a 150 KiB
  // file is hashed as pieces of 64, 64 and 22 KiB.
  do {
    _dword count = _dword(size - done < kPieceSize ? size - done : kPieceSize);
    // A read failure part way discards the partial state and returns an all-zero digest.
    if (!file.Read(piece.data(), count)) return Digest{};
    digest = DigestChunk(first ? nullptr : &digest, piece.data(), count, _int64(size));
    first = false;
    done += count;
  } while (done < size);
  return digest;
}

} // namespace Zolva
