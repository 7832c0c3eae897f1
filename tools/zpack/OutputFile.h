#pragma once
// The one way every command writes OUT.
//
// A device or a FIFO (NUL or a named pipe on Windows) is written in place, as it stands: a
// file renamed over it would replace the device. A link is followed to what it names, so the
// link stays. A regular file (or a new one) is written under a unique temporary name that is
// created exclusively in OUT's folder (never through a link planted there) and renamed over
// OUT only when complete; every other way out (an error, an early return, SIGINT, SIGTERM)
// removes the temporary file.
#include "Common/Types.h"

#include <string>

namespace ZPack {

class OutputFile {
public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Opens OUT as described above. A FIFO waits here for its reader, as any writer of one does.
  bool Create(const std::string& path);
  bool Write(const void* data, Zolva::_dword length);
  // Starts the content over (a regular file only: bytes given to a device cannot be taken back).
  bool Restart();
  // Makes the content appear under OUT's name.
  bool Commit();
  bool IsDirect() const { return mDirect; }

private:
  void Discard();
  bool IsOpen() const;
  bool CloseHandle();

  bool mDirect = false;
  std::string mTemporary; // empty unless a temporary file exists
  std::string mFinal;
#ifdef _WIN32
  void* mHandle = nullptr;
#else
  int mFd = -1;
#endif
};

} // namespace ZPack
