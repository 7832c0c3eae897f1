/*
 * Implements the request queue behind every downloader, plus the downloader that copies from local
 * storage. Requests are pushed under the owner's lock and taken one at a time by the worker's job,
 * Serve, which calls the derived Download outside the lock. Download hands bytes to OnData, which
 * turns request-relative offsets into pack offsets for the data callback. When the queue is empty,
 * the idle callback runs under the lock so the owner can add more. CopyDownloader reads ranges
 * from one pack file, shifted by a base offset taken from the root, or whole files from a folder.
 */
#include "Storage/Downloader.h"

#include "Common/MemoryBlock.h"
#include "Platform/FileSystem.h"
#include "Storage/HttpFetch.h"
#include "Storage/LockScope.h"

#include <cstdlib>
#include <vector>

namespace Zolva {

Downloader::Downloader(Lock* lock, const char16_t* root, int id)
    : mLock(lock), mRoot(root != nullptr ? root : u""), mId(id) {
  mWorker.AddJob(ServiceJob, this, 0);
  mWorker.Start(10, false);
}

Downloader::~Downloader() {
  // The worker stops before the queue is emptied, so no round can take a request that is being
  // deleted.
  mWorker.Stop();
  LockScope scope(mLock);
  for (DownloadRequest* request : mRequests) delete request;
  mRequests.clear();
}

void Downloader::Push(DownloadRequest* request) {
  // Once the worker is stopping, a new request is deleted at once instead of being queued.
  if (mWorker.IsStopping()) {
    delete request;
    return;
  }
  LockScope scope(mLock);
  mRequests.push_back(request);
}

void Downloader::RequestRange(std::intptr_t userValue, _int64 begin, _int64 end) {
  DownloadRequest* request = new DownloadRequest();
  request->userValue = userValue;
  request->begin = begin;
  request->end = end;
  Push(request);
}

void Downloader::RequestFile(std::intptr_t userValue, const char16_t* name, const char16_t* cookie) {
  DownloadRequest* request = new DownloadRequest();
  request->userValue = userValue;
  request->name = name != nullptr ? name : u"";
  request->cookie = cookie != nullptr ? cookie : u"";
  Push(request);
}

std::size_t Downloader::GetQueueLength() {
  LockScope scope(mLock);
  return mRequests.size();
}

void Downloader::OnData(DownloadRequest& request, const void* data, _dword length, _int64 offset) {
  // received counts delivered bytes; Serve compares it with end - begin to tell whether a range is
  // complete. Adding begin turns a request-relative offset into a pack offset: a range 100..164
  // delivered at 0 reaches the callback at 100. Whole-file requests keep begin -1 and pass their
  // offset unchanged.
  request.received += length;
  if (request.begin != -1) offset += request.begin;
  if (mDataCallback != nullptr) mDataCallback(this, request.userValue, data, length, offset);
}

bool Downloader::ServiceJob(WorkerThread*, void* user, int) { return static_cast<Downloader*>(user)->Serve(); }

bool Downloader::Serve() {
  for (;;) {
    if (mWorker.IsStopping()) return false;
    if (mPaused) return true;
    DownloadRequest* request = nullptr;
    {
      LockScope scope(mLock);
      // Looked at again under the lock that Pause takes: once Pause returns, no request starts.
      if (mPaused) return true;
      if (mRequests.empty() && mIdleCallback != nullptr) mIdleCallback(this);
      if (mRequests.empty()) return true;
      request = mRequests.front();
      mRequests.pop_front();
    }
    // Download runs outside the lock, so Push and GetQueueLength are not held up by a slow read.
    bool served = Download(*request);
    bool whole = !request->name.IsEmpty();
    if (!served && whole && mDataCallback != nullptr && !mWorker.IsStopping()) {
      {
        LockScope scope(mLock);
        mDataCallback(this, request->userValue, nullptr, 0, -1);
      }
      // The owner asks for the same file again on the next idle round: without a pause a
      // missing file or a failing server would be asked without end, as fast as it answers.
      if (ServesNames()) mWorker.Sleep(GetWebTimings().retryDelayMs);
    }
    // Example: a range 100..164 that received 64 bytes is deleted; one that received only 40 bytes
    // is queued again at the back.
    if (!served || whole || _int64(request->received) == request->end - request->begin) {
      delete request;
    } else if (mWorker.IsStopping()) {
      delete request;
      return false;
    } else {
      // A range that came back short is fetched again in full.
      request->received = 0;
      LockScope scope(mLock);
      mRequests.push_back(request);
    }
  }
}

// Example: "main.pak?4096" leaves "main.pak" in root and returns 4096. Text after the '?' that is
// not a number gives 0.
_int64 TakeBaseOffset(WString& root) {
  int mark = root.FindChar(u'?');
  if (mark < 0) return -1;
  std::string digits = root.Substring(_dword(mark) + 1).ToUtf8();
  root.Remove(_dword(mark));
  return _int64(std::strtoll(digits.c_str(), nullptr, 10));
}

namespace {
WString WithoutBaseOffset(const char16_t* root) {
  WString path(root != nullptr ? root : u"");
  TakeBaseOffset(path);
  return path;
}
} // namespace

CopyDownloader::CopyDownloader(Lock* lock, const char16_t* root, int id)
    : Downloader(lock, WithoutBaseOffset(root), id) {
  WString path(root != nullptr ? root : u"");
  mBaseOffset = TakeBaseOffset(path);
  LockScope scope(mLock);
  // When no pack file is open, Download serves whole files from the folder named by mRoot instead.
  if (!path.IsEmpty() && FileExists(path)) mPackFile.OpenRead(path);
}

CopyDownloader::~CopyDownloader() {
  // The worker stops before the pack file closes, so no Download reads a closed file.
  StopWorker();
  mPackFile.Close();
}

bool CopyDownloader::Download(DownloadRequest& request) {
  if (mPackFile.IsOpen()) {
    // In pack mode, whole-file requests (begin -1) always fail here, and Serve reports them as
    // unserved.
    if (request.begin == -1 || request.end == -1 || request.end <= request.begin) return false;
    _dword length = _dword(request.end - request.begin);
    std::vector<_byte> bytes(length);
    // Example: begin 100 with base 4096 reads at 4196, yet the owner is told offset 100.
    _int64 at = request.begin + (mBaseOffset != -1 ? mBaseOffset : 0);
    _dword read = 0;
    // A short read counts as a failure, so a range is delivered whole or not at all.
    if (!mPackFile.Seek(at) || !mPackFile.Read(bytes.data(), length, &read) || read != length) return false;
    LockScope scope(mLock);
    OnData(request, bytes.data(), length, 0);
    return true;
  }
  if (mRoot.IsEmpty() || request.name.IsEmpty()) return false;
  MemoryBlock block;
  WString path = mRoot + u"\\" + request.name;
  if (!ReadFileToBlock(block, path)) return false;
  LockScope scope(mLock);
  OnData(request, block.Data(), block.Size(), 0);
  return true;
}

} // namespace Zolva
