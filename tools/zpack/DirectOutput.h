#pragma once
// An output that is not a regular file (a device such as /dev/null or NUL, a FIFO, a named
// pipe) is written in place, as it stands: a temporary file renamed over it would replace the
// device, and paying a disk write for bytes that go nowhere would be pure cost.
#include "Common/Types.h"

#include <string>

namespace ZPack {

// True when the path names something that exists and is neither a regular file nor a folder.
bool IsStreamTarget(const std::string& path);

class DirectOutput {
public:
  DirectOutput() = default;
  DirectOutput(const DirectOutput&) = delete;
  DirectOutput& operator=(const DirectOutput&) = delete;
  ~DirectOutput();

  // Opens the existing target for writing, without creating or truncating anything. A FIFO
  // waits here for its reader, as any writer of one does.
  bool Open(const std::string& path);
  bool Write(const void* data, Zolva::_dword length);
  bool Close();

private:
#ifdef _WIN32
  void* mHandle = nullptr;
#else
  int mFd = -1;
#endif
};

} // namespace ZPack
