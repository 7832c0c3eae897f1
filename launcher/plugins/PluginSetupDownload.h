#pragma once
// Fetching the plug-in setup program into the current directory. The shell's launcher
// downloads keep one background transfer for it and the server data; IPluginSetupDownload is
// what the plug-in services need from that slot, and PluginSetupDownload is a plain slot of
// its own over the transfer engine for a shell that has no shared one.
#include "Common/MemoryBlock.h"

namespace Zolva {

class WorkerThread;

class IPluginSetupDownload {
public:
  virtual ~IPluginSetupDownload() = default;
  // Starts fetching url into target (a file name) unless target already exists.
  virtual void startPluginDownload(const WString& url, const WString& target) = 0;
  // One idle pass: writes the target once the transfer has finished. Nothing to do: false.
  virtual bool Step() = 0;
  // Stops and forgets a running transfer (the stage loop's reset).
  virtual void Stop() = 0;
};

class PluginSetupDownload : public IPluginSetupDownload {
public:
  PluginSetupDownload() = default;
  ~PluginSetupDownload() override;
  PluginSetupDownload(const PluginSetupDownload&) = delete;
  PluginSetupDownload& operator=(const PluginSetupDownload&) = delete;

  void startPluginDownload(const WString& url, const WString& target) override;
  bool Step() override;
  void Stop() override;
  bool Running() const { return mTransfer != nullptr; }

private:
  WorkerThread* mTransfer = nullptr;
  float mProgress = 0.0f;
  MemoryBlock mBlock;
  WString mTarget;
};

} // namespace Zolva
