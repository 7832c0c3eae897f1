// A stand-in for the game platform's client library: one client object that records every
// call, in order, with the bytes of each record it is sent. Tests read the record back and
// steer the answers through the DemoPlatform* exports.
#include "launcher/bridge/PlatformClientInterface.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
#define DEMO_PLATFORM_EXPORT extern "C" __declspec(dllexport)
#else
#define DEMO_PLATFORM_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

using Zolva::IClientProcMsgEventHandler;
using Zolva::IPlatformClient;

std::string gRecord;
bool gCreateFails = false;
int gCanSend = 1;
std::uint32_t gSendResult = 0;

std::string Hex(const void* data, std::size_t length) {
  std::string out;
  char pair[3];
  for (std::size_t i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", static_cast<const unsigned char*>(data)[i]);
    out += pair;
  }
  return out;
}

std::uint32_t Read32(const unsigned char* at) {
  return std::uint32_t(at[0]) | (std::uint32_t(at[1]) << 8) | (std::uint32_t(at[2]) << 16) |
         (std::uint32_t(at[3]) << 24);
}

class DemoClient final : public IPlatformClient {
public:
  int Initialize() override {
    gRecord += "0 initialize\n";
    return 1;
  }
  int Start(const char* utf8Argument) override {
    gRecord += std::string("1 start ") + utf8Argument + "\n";
    return 1;
  }
  int Reserved() override {
    gRecord += "2 reserved\n";
    return 0;
  }
  int CanSend() override {
    gRecord += "3 can-send\n";
    return gCanSend;
  }
  std::uint32_t Send(std::int32_t size, const void* record) override {
    // The record's own length field says how much of it is meaningful.
    const unsigned char* bytes = static_cast<const unsigned char*>(record);
    std::size_t length = 8 + Read32(bytes + 4);
    gRecord += "4 send " + std::to_string(size) + " " + Hex(record, length) + "\n";
    return gSendResult;
  }
  int SetEventHandler(IClientProcMsgEventHandler* handler) override {
    gRecord += std::string("5 handler ") + (handler ? "set" : "null") + "\n";
    // Events reach the handler at once; the bridge ignores them.
    if (handler) handler->OnEventFour(1, 2, 3);
    return 1;
  }
};

DemoClient gClient;

} // namespace

DEMO_PLATFORM_EXPORT IPlatformClient* CreateClientProcMsgObject() {
  gRecord += "create\n";
  return gCreateFails ? nullptr : &gClient;
}

DEMO_PLATFORM_EXPORT const char* DemoPlatformRecord() { return gRecord.c_str(); }
DEMO_PLATFORM_EXPORT void DemoPlatformReset(int createFails, int canSend, unsigned sendResult) {
  gRecord.clear();
  gCreateFails = createFails != 0;
  gCanSend = canSend;
  gSendResult = sendResult;
}
