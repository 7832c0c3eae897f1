#include "Storage/WebDownloader.h"

#include "Common/Assert.h"
#include "Common/MemoryBlock.h"
#include "Common/Output.h"
#include "Storage/LockScope.h"

namespace Zolva {

WString WebDownloaderRoot(const char16_t* root, _int64* baseOffset) {
  WString text(root != nullptr ? root : u"");
  _int64 offset = TakeBaseOffset(text);
  if (baseOffset != nullptr) *baseOffset = offset;
  text.Trim(u"\\/?");
  return text;
}

WebDownloader::WebDownloader(Lock* lock, const char16_t* root, int id, WebHandle* handle)
    : Downloader(lock, WebDownloaderRoot(root, nullptr), id) {
  WebDownloaderRoot(root, &mBaseOffset);
  mHandle = handle != nullptr ? handle : createWebHandle();
  // The worker is already running but cannot reach the handle before it is set: it only
  // downloads what was queued, and nothing can be queued before the constructor returns.
  setWebHandleWorker(mHandle, &mWorker);
}

WebDownloader::~WebDownloader() {
  StopWorker();
  releaseWebHandle(mHandle);
}

void WebDownloader::RangeData(const void* data, _dword length, _dword offset, void* context1, void* context2) {
  WebDownloader* downloader = static_cast<WebDownloader*>(context1);
  DownloadRequest* request = static_cast<DownloadRequest*>(context2);
  if (!ZOLVA_ASSERT(downloader != _null) || !ZOLVA_ASSERT(request != _null)) return;
  LockScope scope(downloader->mLock);
  downloader->OnData(*request, data, length, _int64(offset));
}

bool WebDownloader::Download(DownloadRequest& request) {
  if (mHandle == nullptr) return false;
  if (mBaseOffset == -1) {
    // Resource names use backslashes; URLs want slashes.
    WString name = request.name;
    name.ReplaceChar(u'\\', u'/');
    WString url = mRoot.IsEmpty() ? name : mRoot + u"/" + name;
    MemoryBlock scratch;
    float progress = 0.0f;
    fetchUrl(url, &scratch, kWebNoTimeout, 0, -1, mHandle, request.cookie, &progress);
    if (readWebProgress(&progress) != 1.0f) return false; // an error page is not the resource
    LockScope scope(mLock);
    OnData(request, scratch.Data(), scratch.Size(), 0);
    return true;
  }
  if (request.begin == -1 || request.end == -1) {
    OutputFailure(u"[DL] Can not download unknown file : %ls", request.name.CStr());
    return false;
  }
  if (!ZOLVA_ASSERT(request.end > request.begin)) return false;
  fetchUrlRange(mRoot, RangeData, this, &request, kWebNoTimeout, request.begin + mBaseOffset, request.end + mBaseOffset,
                mHandle, request.cookie, nullptr);
  // Nothing at all came back (an error status, a refused connection): the request is queued
  // again, so wait before that instead of asking the server again at once.
  if (request.received == 0) mWorker.Sleep(GetWebTimings().retryDelayMs);
  return true;
}

} // namespace Zolva
