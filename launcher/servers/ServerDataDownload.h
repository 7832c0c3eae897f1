#pragma once
// The transfer that fetches the information server's reply: one at a time, on its own worker,
// retried until it arrives or is stopped; the reply is read only after the worker has stopped.
#include "Common/MemoryBlock.h"
#include "Storage/WorkerThread.h"

namespace Zolva {

class ServerDataDownload {
public:
  ServerDataDownload() = default;
  ~ServerDataDownload() { Stop(); }
  ServerDataDownload(const ServerDataDownload&) = delete;
  ServerDataDownload& operator=(const ServerDataDownload&) = delete;

  // Stops any previous transfer and starts fetching url; cookie goes only into its Cookie header.
  void Start(const WString& url, const WString& cookie);
  // True once per transfer, when its whole reply is in Reply() and the worker is gone.
  bool Finished();
  // Stops and deletes the transfer; the reply keeps what it holds.
  void Stop();
  bool Running() const { return mWorker != nullptr; }
  MemoryBlock& Reply() { return mReply; }

private:
  WorkerThread* mWorker = nullptr;
  float mProgress = 0.0f;
  MemoryBlock mReply;
};

} // namespace Zolva
