#pragma once
// The bridge to the game platform's client library: loads it on the script's request, creates
// the client object with an event handler that ignores the platform's events, and passes the
// game's events on as records.
#include "Common/WString.h"
#include "Platform/Module.h"
#include "launcher/bridge/PlatformClientInterface.h"

namespace Zolva {

// The library's file name.
inline constexpr const char16_t* kPlatformLibraryName = u"QQGameProcMsgHelper.dll";

// The handler registered with the client object: the platform's events are ignored.
class QQGameProcMsgEventHandler final : public IClientProcMsgEventHandler {
public:
  int OnEventOne(std::uint32_t) override { return 0; }
  int OnEventTwo(std::uint32_t, std::uint32_t) override { return 0; }
  int OnEventThree(std::uint32_t) override { return 0; }
  int OnEventFour(std::uint32_t, std::uint32_t, std::uint32_t) override { return 0; }
};

// What a MSG_QQEVENT's first parameter points to. A null text counts as empty.
struct QQEventRecord {
  std::uint32_t first;
  std::uint32_t second;
  const char16_t* name;
  const char16_t* text;
};

class PlatformBridge {
public:
  PlatformBridge() = default;
  ~PlatformBridge(); // the library is freed with its owner
  PlatformBridge(const PlatformBridge&) = delete;
  PlatformBridge& operator=(const PlatformBridge&) = delete;

  // argument: the script's text; a directory part names the folder the library is in. The
  // library is never taken from the current directory.
  bool createTencentClient(const char16_t* argument);
  bool sendToQQClient(_dword first, _dword second, const char16_t* name, const char16_t* text);
  // MSG_QQEVENT: sends only when both numbers are non-zero.
  bool handleQQEvent(const QQEventRecord* record);

  bool HasClient() const { return mClient != nullptr; }

private:
  bool LoadLibrary(const char16_t* argument);

  ModuleHandle mLibrary = nullptr;
  IPlatformClient* mClient = nullptr;
  QQGameProcMsgEventHandler mHandler;
};

} // namespace Zolva
