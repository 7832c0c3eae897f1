#include "Platform/SystemInfo.h"

#include <atomic>
#include <thread>

namespace Zolva {

namespace {
// A default id names no thread, so nothing is the main thread until one is recorded.
std::atomic<std::thread::id> gMainThread{};
} // namespace

int OSVersionCode(_dword major, _dword minor) {
  if (major == 5) {
    if (minor == 0) return 1;
    if (minor == 1) return 2;
    if (minor == 2) return 3;
    return 0;
  }
  if (major == 6) return minor == 0 ? 4 : 5;
  return 0;
}

WString GetProfileFolder() { return GetSpecialFolder(SpecialFolder::Profile); }

void SetMainThread() { gMainThread.store(std::this_thread::get_id()); }

bool IsMainThread() { return gMainThread.load() == std::this_thread::get_id(); }

} // namespace Zolva
