#pragma once
// The game platform's client library as this program sees it: one export that creates the
// client object, the object's operations in their fixed slot order and the event handler the
// library calls back. No virtual destructors: they would add slots the library does not have.
#include <cstdint>

namespace Zolva {

// Events from the platform; every operation takes 32-bit numbers.
class IClientProcMsgEventHandler {
public:
  virtual int OnEventOne(std::uint32_t a) = 0; // slot 0
  virtual int OnEventTwo(std::uint32_t a, std::uint32_t b) = 0; // slot 1
  virtual int OnEventThree(std::uint32_t a) = 0; // slot 2
  virtual int OnEventFour(std::uint32_t a, std::uint32_t b, std::uint32_t c) = 0; // slot 3

protected:
  ~IClientProcMsgEventHandler() = default;
};

class IPlatformClient {
public:
  virtual int Initialize() = 0; // slot 0
  virtual int Start(const char* utf8Argument) = 0; // slot 1, non-zero: success
  virtual int Reserved() = 0; // slot 2, never called
  virtual int CanSend() = 0; // slot 3
  virtual std::uint32_t Send(std::int32_t size, const void* record) = 0; // slot 4, 0: success
  virtual int SetEventHandler(IClientProcMsgEventHandler* handler) = 0; // slot 5

protected:
  ~IPlatformClient() = default;
};

// "CreateClientProcMsgObject": the library's only export.
using CreatePlatformClientFunc = IPlatformClient* (*)();

} // namespace Zolva
