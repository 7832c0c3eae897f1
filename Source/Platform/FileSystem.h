#pragma once
// Whole-file and directory functions. Failures are results (false, empty, 0), never exceptions.
// Read-only attributes never block writes, deletes or overwrites: the functions clear them.
#include "Common/WString.h"
#include "Common/Digest.h"

// <windows.h> maps these names onto its own A/W functions; the engine's functions keep their
// names, so code that needs the system calls spells them DeleteFileW, CopyFileW, MoveFileW.
#ifdef DeleteFile
#undef DeleteFile
#endif
#ifdef CopyFile
#undef CopyFile
#endif
#ifdef MoveFile
#undef MoveFile
#endif

namespace Zolva {

class MemoryBlock;

bool FileExists(const char16_t* path); // exists and is not a directory
bool DirectoryExists(const char16_t* path);

bool ReadFileToBlock(MemoryBlock& block, const char16_t* path); // the block is named by path
// Opens the existing file (or creates it), sets its length to size, then writes the bytes;
// null data only creates or resizes the file.
bool WriteBlockToFile(const void* data, _dword size, const char16_t* path);
bool FilesEqual(const char16_t* path1, const char16_t* path2);

bool DeleteFile(const char16_t* path);
bool CopyFile(const char16_t* from, const char16_t* to); // overwrites; makes to's folders
bool MoveFile(const char16_t* from, const char16_t* to); // replaces; makes to's folders

bool CreateDirectoryTree(const char16_t* path);
bool RemoveDirectoryTree(const char16_t* path);
// Bytes available to the caller on the path's volume. A missing directory is made for the
// query and everything made for it is removed again.
_qword GetFreeDiskSpace(const char16_t* path);

WString GetCurrentDir(); // empty on failure
WString EnterDirectory(const char16_t* path); // returns the previous current directory
// Enters path when it is not empty; returns the current directory without trailing separators
// (ASCII lower-cased where file names ignore case, i.e. on Windows).
WString MakeWorkDirectory(const char16_t* path);
WString GetModulePath();

// name: relative to the start directory, subfolders joined with "\". context and value are
// passed through untouched. A null callback only counts.
using EnumerateCallback = void (*)(const char16_t* name, void* context, void* value);
int EnumerateFiles(const char16_t* directory, EnumerateCallback callback, void* context, bool recursive,
                   void* value = nullptr);
int EnumerateSubdirectories(const char16_t* directory, EnumerateCallback callback, void* context,
                            void* value = nullptr);

bool IsCompressedFile(const char16_t* path);
// Expands a compressed file through "<path>.tmp"; the original stays untouched unless the
// complete expansion replaced it. Files without the header give true and are left alone.
bool DecompressFileInPlace(const char16_t* path);
Digest GetFileDigest(const char16_t* path); // all zero when unreadable

} // namespace Zolva
