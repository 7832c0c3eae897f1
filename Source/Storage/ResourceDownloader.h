#pragma once
// ResourceDownloader: fetches game resources for download tasks. The server holds one pack file
// laid out as the manifest says; the downloader splits it into 64 KiB chunks, feeds each idle
// downloader one chunk at a time (preferring what the highest-priority running tasks still
// miss), keeps per chunk the ranges still missing and hands every arriving byte to the
// resources it overlaps. Resources outside the pack (or named by URL) are fetched whole.
#include "Platform/Lock.h"
#include "Storage/DownloadTask.h"
#include "Storage/WebDownloader.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Zolva {

inline constexpr _dword _CHUNK_SIZE = 65536;

using ResourceRequestHook = void (*)(const char16_t* source, IDownloadTask* task);
using ListRequestsCallback = void (*)(const char16_t* source, int length, _dword finished, _dword kind, _dword priority,
                                      void* user);

class IResourceDownloader {
public:
  virtual void Release() = 0;
  virtual void SetLogging(bool logging) = 0;
  virtual bool GetLogging() = 0;
  virtual void SetRequestHook(ResourceRequestHook hook) = 0;
  virtual IDownloader* CreateCopyDownloader(const char16_t* path) = 0;
  virtual IDownloader* CreateWebDownloader(const char16_t* url, WebHandle* handle = nullptr) = 0;
  virtual void DeleteDownloader(IDownloader*& downloader) = 0;
  virtual void DeleteAllDownloaders() = 0;
  virtual _dword GetDownloaderCount() = 0;
  virtual IDownloader* GetDownloader(_dword index) = 0;
  virtual IDownloadTask* CreateTaskBare(_dword priority, _dword kind) = 0;
  virtual IDownloadTask* CreateTask(_dword priority, _dword kind, DownloadTaskCallback callback, void* user) = 0;
  virtual void DeleteTask(IDownloadTask*& task) = 0;
  virtual void DeleteAllTasks() = 0;
  virtual bool IsPaused() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual void CreateFullTask() = 0;
  virtual void DeleteFullTask() = 0;
  virtual float GetSpeed(_dword seconds) = 0;
  virtual _dword GetTotalBytes() = 0;
  virtual void ResetTotalBytes() = 0;
  virtual void ListRequests(ListRequestsCallback callback, void* user) = 0;

protected:
  virtual ~IResourceDownloader() = default;
};

class ResourceDownloader : public IResourceDownloader {
public:
  // Becomes the current downloader (one at a time); Release clears that.
  ResourceDownloader();

  void Release() override { delete this; }
  void SetLogging(bool logging) override { mLogging = logging; }
  bool GetLogging() override { return mLogging; }
  // The password the served pack's bytes are scrambled with, when it is not the resource
  // manager's own (a tool storing into a pack of another password, or from a plain pack).
  void SetSourcePassword(const char16_t* password) {
    mSourcePassword = password != nullptr ? password : u"";
    mHasSourcePassword = true;
  }
  bool GetSourcePassword(WString& password) const {
    password = mSourcePassword;
    return mHasSourcePassword;
  }
  void SetRequestHook(ResourceRequestHook hook) override { mRequestHook = hook; }
  IDownloader* CreateCopyDownloader(const char16_t* path) override;
  IDownloader* CreateWebDownloader(const char16_t* url, WebHandle* handle = nullptr) override;
  void DeleteDownloader(IDownloader*& downloader) override;
  void DeleteAllDownloaders() override;
  _dword GetDownloaderCount() override;
  IDownloader* GetDownloader(_dword index) override;
  IDownloadTask* CreateTaskBare(_dword priority, _dword kind) override;
  IDownloadTask* CreateTask(_dword priority, _dword kind, DownloadTaskCallback callback, void* user) override;
  void DeleteTask(IDownloadTask*& task) override;
  void DeleteAllTasks() override;
  bool IsPaused() override;
  void Pause() override;
  void Resume() override;
  void CreateFullTask() override;
  void DeleteFullTask() override;
  float GetSpeed(_dword seconds) override;
  _dword GetTotalBytes() override { return mTotalBytes; }
  void ResetTotalBytes() override;
  void ListRequests(ListRequestsCallback callback, void* user) override;

  // The tasks' and records' side.
  DownloadRes* RequestResource(const WString& name, const char16_t* source, DownloadTask* task);
  // Lowers the count; at 0 the record leaves the table and every chunk and is freed.
  void ReleaseResource(DownloadRes* res);
  void MoveTask(DownloadTask* task, _dword from, _dword to);
  Lock& GetLock() { return mLock; }
  ResourceRequestHook GetRequestHook() const { return mRequestHook; }
  int GetLiveTasks() const { return mLiveTasks; }
  void TaskMade() { ++mLiveTasks; }
  void TaskDestroyed() { --mLiveTasks; }
  _dword GetChunkCount() const { return mResChunkCount; }
  // Chunk records alive (for tests: they are freed when no unfinished resource needs them).
  _dword GetChunkRecordCount();
  DownloadRes* FindResource(const char16_t* source);

private:
  struct Fragment {
    _int64 position;
    int flag; // 0 starts a missing range, -1 a received one (the last marks the end)
  };
  struct ChunkRes {
    DownloadRes* res;
    _dword delivered;
  };
  struct Chunk {
    int mFlag = 0; // range requests issued; -1 when every byte has arrived
    std::vector<Fragment> frags;
    std::vector<ChunkRes> mReses;
  };

  ~ResourceDownloader() override;

  static void IdleCallback(IDownloader* downloader);
  static void DataCallback(IDownloader* downloader, std::intptr_t userValue, const void* data, _dword length,
                           _int64 offset);
  void OnIdle(Downloader* downloader);
  void OnData(Downloader* downloader, std::intptr_t userValue, const void* data, _dword length, _int64 offset);
  bool Pick(Downloader* downloader, DownloadTask* task, DownloadRes* res, int& first, int& second);
  void RequestChunk(Downloader* downloader, int chunk);
  void PackData(const _byte* data, _dword length, _dword offset);
  void RemoveFromChunks(DownloadRes* res, int except);
  void ResetChunks(DownloadRes* res);
  void FreeChunk(int index);
  void RollSpeed();
  void RemoveFromList(std::vector<DownloadTask*>& list, DownloadTask* task);
  void DestroyTask(DownloadTask* task);
  void Attach(Downloader* downloader);

  Lock mLock;
  bool mLogging = false;
  WString mSourcePassword;
  bool mHasSourcePassword = false;
  ResourceRequestHook mRequestHook = nullptr;
  std::vector<Downloader*> mDownloaders;
  std::vector<DownloadTask*> mTasks[4];
  std::vector<DownloadTask*> mLoading;
  DownloadTask* mFullTask = nullptr;
  std::unordered_map<WString, DownloadRes*, WStringHasher> mResources;
  std::vector<Chunk*> mChunks;
  _dword mResChunkCount = 0;
  _dword mPackSize = 0;
  _dword mIdCounter = 1;
  int mLiveTasks = 0;
  _dword mSpeedClock = 0;
  _dword mTotalBytes = 0;
  _dword mSpeed[10] = {};
};

// The current downloader (the process's one), or null.
ResourceDownloader* GetCurrentResourceDownloader();

} // namespace Zolva
