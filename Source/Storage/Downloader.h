#pragma once
// The downloader family: IDownloader -> Downloader (a worker and a queue of requests) ->
// WebDownloader (WebDownloader.h) / CopyDownloader (a local pack file or folder). The owner
// (the resource downloader) lends its lock, feeds the queue from the idle callback and
// receives every delivered piece through the data callback.
#include "Common/WString.h"
#include "Platform/File.h"
#include "Storage/WorkerThread.h"

#include <cstdint>
#include <atomic>
#include <deque>

namespace Zolva {

class Lock;
class IDownloader;

using DownloaderIdleCallback = void (*)(IDownloader* downloader);
// (downloader, the request's user value, data, length, offset). A whole-file request that
// could not be served reports once with data null, length 0 and offset -1, so the owner can
// let go of what it holds for the request.
using DownloaderDataCallback = void (*)(IDownloader* downloader, std::intptr_t userValue, const void* data,
                                        _dword length, _int64 offset);

struct DownloadRequest {
  WString name; // empty for range requests
  WString cookie;
  std::intptr_t userValue = 0;
  _int64 begin = -1; // byte offsets are 64-bit: packs grow past 2 GiB
  _int64 end = -1; // exclusive
  _dword received = 0;
};

class IDownloader {
public:
  virtual WString GetRoot() = 0;
  virtual void SetIdleCallback(DownloaderIdleCallback callback) = 0;
  virtual void SetDataCallback(DownloaderDataCallback callback) = 0;
  virtual void RequestRange(std::intptr_t userValue, _int64 begin, _int64 end) = 0;
  virtual void RequestFile(std::intptr_t userValue, const char16_t* name, const char16_t* cookie) = 0;
  virtual ~IDownloader() = default;
};

class Downloader : public IDownloader {
public:
  // Starts the worker (10 ms rounds); the downloader serves requests from then on.
  Downloader(Lock* lock, const char16_t* root, int id);
  ~Downloader() override;

  WString GetRoot() override { return mRoot; }
  void SetIdleCallback(DownloaderIdleCallback callback) override { mIdleCallback = callback; }
  void SetDataCallback(DownloaderDataCallback callback) override { mDataCallback = callback; }
  void RequestRange(std::intptr_t userValue, _int64 begin, _int64 end) override;
  void RequestFile(std::intptr_t userValue, const char16_t* name, const char16_t* cookie) override;

  virtual void OnData(DownloadRequest& request, const void* data, _dword length, _int64 offset);
  // False: the request cannot be served.
  virtual bool Download(DownloadRequest& request) = 0;
  // Whether whole-file requests (by name) can be served at all. A downloader that reads one
  // pack file refuses every one of them, every time.
  virtual bool ServesNames() const { return true; }

  int GetId() const { return mId; }
  bool IsPaused() const { return mPaused; }
  void SetPaused(bool paused) { mPaused = paused; }
  std::size_t GetQueueLength();
  WorkerThread& GetWorker() { return mWorker; }

protected:
  // Derived destructors stop the worker first, so no Download runs on a half-destroyed object.
  void StopWorker() { mWorker.Stop(); }
  void Push(DownloadRequest* request);

  Lock* mLock;
  DownloaderIdleCallback mIdleCallback = nullptr;
  DownloaderDataCallback mDataCallback = nullptr;
  WString mRoot;
  int mId;
  std::atomic<bool> mPaused{false};
  WorkerThread mWorker;
  std::deque<DownloadRequest*> mRequests;

private:
  static bool ServiceJob(WorkerThread* worker, void* user, int value);
  bool Serve();
};

// Splits "root?number" into the root and the base offset (-1 without a '?').
_int64 TakeBaseOffset(WString& root);

class CopyDownloader : public Downloader {
public:
  CopyDownloader(Lock* lock, const char16_t* root, int id);
  ~CopyDownloader() override;

  bool Download(DownloadRequest& request) override;
  bool ServesNames() const override { return !mPackFile.IsOpen(); }
  _int64 GetBaseOffset() const { return mBaseOffset; }

private:
  File mPackFile;
  _int64 mBaseOffset = -1;
};

} // namespace Zolva
