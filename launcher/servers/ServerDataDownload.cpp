/*
 * Runs one asynchronous fetch at a time. Start replaces any earlier worker, and Finished polls
 * progress; on completion it stops the worker before the reply is read.
 */
#include "launcher/servers/ServerDataDownload.h"

#include "Storage/HttpFetch.h"

namespace Zolva {

void ServerDataDownload::Start(const WString& url, const WString& cookie) {
  Stop();
  mReply.Reset();
  mWorker = fetchUrl(url.CStr(), &mReply, kWebAsync, 0, -1, nullptr, cookie.CStr(), &mProgress);
}

bool ServerDataDownload::Finished() {
  if (mWorker == nullptr || readWebProgress(&mProgress) < 1.0f) return false;
  Stop();
  return true;
}

void ServerDataDownload::Stop() {
  if (mWorker != nullptr) {
    mWorker->Stop();
    delete mWorker;
    mWorker = nullptr;
  }
  mProgress = 0.0f;
}

} // namespace Zolva
