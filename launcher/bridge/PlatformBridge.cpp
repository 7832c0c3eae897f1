/*
 * Loads the platform's client library, creates its client object and forwards game events to it as
 * records built by BuildPlatformRecord. createTencentClient loads the library on first use,
 * creates the client and starts it. sendToQQClient and handleQQEvent return false until mClient is
 * set.
 */
#include "launcher/bridge/PlatformBridge.h"

#include "Common/Output.h"
#include "Common/StringFormatter.h"
#include "launcher/bridge/PlatformRecord.h"
#include "Platform/FileSystem.h"

#include <vector>

namespace Zolva {

PlatformBridge::~PlatformBridge() {
  // The client object belongs to the library; it goes with it.
  mClient = nullptr;
  CloseModule(mLibrary);
}

bool PlatformBridge::LoadLibrary(const char16_t* argument) {
  WString directory = StringFormatter::GetDirectory(argument ? argument : u"");
  // With no directory part, the library is looked up by name alone. A directory that does not
  // exist loads nothing, so mLibrary stays null and the failure below is logged.
  if (directory.IsEmpty()) {
    mLibrary = OpenModuleSafeSearch(kPlatformLibraryName);
  } else if (DirectoryExists(directory)) {
    // The folder is current while the library loads (its own files may be found from there),
    // but the library itself is named by its full path rather than searched for.
    WString previous = EnterDirectory(directory);
    mLibrary = OpenModuleSafeSearch(directory + u"\\" + kPlatformLibraryName);
    EnterDirectory(previous);
  }
  if (mLibrary == nullptr) OutputFailure(u"[MC] Load QQGameProcMsgHelper library failed!");
  return mLibrary != nullptr;
}

bool PlatformBridge::createTencentClient(const char16_t* argument) {
  // The library is loaded once; a later call reuses it and only creates a new client object.
  if (mLibrary == nullptr && !LoadLibrary(argument)) return false;
  auto create = FindModuleFunction<CreatePlatformClientFunc>(mLibrary, "CreateClientProcMsgObject");
  if (create == nullptr) {
    OutputFailure(u"[MC] Load QQGameProcMsgHelper function failed!");
    return false;
  }
  IPlatformClient* client = create();
  if (client == nullptr) {
    OutputFailure(u"[MC] Create tencent client object failed!");
    return false;
  }
  mClient = client;
  OutputTrace(u"[MC] Create tencent client object Success!");
  // The client is initialised, given the handler and then started with the argument as UTF-8, cut
  // to kPlatformTextBytes. The handler is a member, so it lives as long as the bridge. A non-zero
  // result from Start is success.
  mClient->Initialize();
  mClient->SetEventHandler(&mHandler);
  std::string utf8 = Utf8WithinBytes(argument ? argument : u"", kPlatformTextBytes);
  return mClient->Start(utf8.c_str()) != 0;
}

bool PlatformBridge::sendToQQClient(_dword first, _dword second, const char16_t* name, const char16_t* text) {
  if (mClient == nullptr) return false;
  std::vector<_byte> buffer(kPlatformRecordBufferSize);
  _dword size = BuildPlatformRecord(first, second, name, text, buffer.data());
  // A client that cannot send now drops the record; nothing is queued.
  if (mClient->CanSend() == 0) return false;
  std::uint32_t error = mClient->Send(std::int32_t(size), buffer.data());
  if (error != 0) {
    OutputFailure(u"[MC] Send msg to tencent client failed! Error Code:%u", unsigned(error));
    return false;
  }
  OutputTrace(u"[MC] Send msg to tencent client success!");
  return true;
}

bool PlatformBridge::handleQQEvent(const QQEventRecord* record) {
  if (record == nullptr || record->first == 0 || record->second == 0) return false;
  return sendToQQClient(record->first, record->second, record->name, record->text);
}

} // namespace Zolva
