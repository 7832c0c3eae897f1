#pragma once
// Download tasks and the shared resource records they hold. A record (DownloadRes) collects the
// bytes of one resource, checks them against the manifest's digest when complete and stores the
// verified resource through the resource manager; a bad digest resets it so that it is fetched
// again. A task names a set of records, reports progress and, when made with a completion
// callback, loads the finished resources into memory streams and calls back.
#include "Storage/IDataStream.h"

#include <atomic>
#include <vector>

namespace Zolva {

class Lock;
class ResourceDownloader;
class IDownloadTask;

using DownloadTaskCallback = void (*)(IDownloadTask* task, void* user);

enum DownloadTaskFlag : _dword {
  _FROM_MANIFEST = 1, // resources were added from the manifest; duplicates are not checked
  _SUSPENDED = 2,
  _LOADING = 4, // the loading phase has not run yet
  _COMPLETE = 8,
};

enum DownloadPriority : _dword { _PRIORITY_LOW0 = 0, _PRIORITY_LOW = 1, _PRIORITY_NORMAL = 2, _PRIORITY_HIGH = 3 };

// Length counted for a resource whose length is not known yet.
inline constexpr _dword kUnknownResourceWeight = 0x40000;

struct DownloadRes {
  DownloadRes(ResourceDownloader* owner, const WString& name, const WString& source, bool isUrl, int length,
              _int64 offset, const ResourceInfo& info);
  ~DownloadRes();
  DownloadRes(const DownloadRes&) = delete;
  DownloadRes& operator=(const DownloadRes&) = delete;

  void OnData(const void* data, _dword length, _dword offset);
  void Reset();
  void Finish();
  bool IsComplete() const { return mLength != -1 && mFinished == _dword(mLength); }

  _dword mRefCount = 1;
  WString mName;
  WString mSource;
  bool mIsUrl;
  int mLength;
  _int64 mOffset; // within the pack (the manifest's unsigned 32-bit value); -1: not in it
  _dword mFinished = 0;
  ResourceInfo mInfo;
  IDataStream* mStream = nullptr;
  ResourceDownloader* mOwner;
  bool mFinishing = false; // a reset inside Finish must not finish again
  // Ids of the downloaders that cannot fetch this resource by name (they read one pack file):
  // each is asked once, so it reports the resource once, and is not asked again.
  std::vector<int> mRefusedBy;
};

class IDownloadTask {
public:
  virtual float GetProgress() = 0;
  virtual _dword GetTotalBytes() = 0;
  virtual _dword GetFinishedBytes() = 0;
  virtual _dword GetResourceCount() = 0;
  virtual _dword GetFinishedCount() = 0;
  virtual WString GetResourceSource(_dword index) = 0;
  virtual int GetResourceLength(_dword index) = 0;
  virtual _dword GetResourceFinished(_dword index) = 0;
  virtual void ListSources(std::vector<WString>& list) = 0;
  virtual void ListFinished(std::vector<WString>& list) = 0;
  virtual void ListUnfinished(std::vector<WString>& list) = 0;
  virtual _dword GetKind() = 0;
  virtual void AddStream(IDataStream* stream) = 0;
  virtual IDataStream* GetStream(_dword index) = 0;
  virtual _dword GetPriority() = 0;
  virtual void SetPriority(_dword priority) = 0;
  virtual WString GetName() = 0;
  virtual void SetName(const char16_t* name) = 0;
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  virtual bool IsSuspended() = 0;
  virtual void Add(const char16_t* source, const char16_t* name) = 0;
  virtual void AddGroup(const char16_t* group) = 0;
  virtual void AddAll() = 0;
  virtual void AddNeeded() = 0;
  virtual _dword Announce() = 0;
  virtual ~IDownloadTask() = default;
};

class DownloadTask : public IDownloadTask {
public:
  DownloadTask(ResourceDownloader* owner, Lock* lock, _dword priority, _dword kind, DownloadTaskCallback callback,
               void* user, _dword flags);
  ~DownloadTask() override;

  float GetProgress() override;
  _dword GetTotalBytes() override { return mTotalBytes; }
  _dword GetFinishedBytes() override { return mFinishedBytes; }
  _dword GetResourceCount() override { return _dword(mResources.size()); }
  _dword GetFinishedCount() override { return mFinishedCount; }
  WString GetResourceSource(_dword index) override;
  int GetResourceLength(_dword index) override;
  _dword GetResourceFinished(_dword index) override;
  void ListSources(std::vector<WString>& list) override;
  void ListFinished(std::vector<WString>& list) override;
  void ListUnfinished(std::vector<WString>& list) override;
  _dword GetKind() override { return mKind; }
  void AddStream(IDataStream* stream) override;
  IDataStream* GetStream(_dword index) override;
  _dword GetPriority() override { return mPriority; }
  void SetPriority(_dword priority) override;
  WString GetName() override { return mName; }
  void SetName(const char16_t* name) override { mName = name != nullptr ? name : u""; }
  void Suspend() override { mFlag |= _SUSPENDED; }
  void Resume() override { mFlag &= ~_dword(_SUSPENDED); }
  bool IsSuspended() override { return (mFlag & _SUSPENDED) != 0; }
  void Add(const char16_t* source, const char16_t* name) override;
  void AddGroup(const char16_t* group) override;
  void AddAll() override;
  void AddNeeded() override;
  _dword Announce() override;

  // The downloader's side.
  void RunLoadingPhase();
  bool IsLoadingPending() const { return (mFlag & _LOADING) != 0; }
  bool AllComplete() const;
  const std::vector<DownloadRes*>& Resources() const { return mResources; }
  // Manifest names refused because they would leave the place resources are stored in.
  const std::vector<WString>& RefusedNames() const { return mRefusedNames; }
  void SetPriorityField(_dword priority) { mPriority = priority; }
  _dword GetFlag() const { return mFlag; }

private:
  std::vector<WString> mRefusedNames;
  static bool AddEntry(const char16_t* name, int length, int offset, const ResourceInfo& info, const char16_t* group,
                       void* user1, void* user2);
  void AddFromManifest(const char16_t* group);

  Lock* mLock;
  WString mName;
  _dword mKind;
  _dword mPriority;
  std::atomic<_dword> mFlag;
  _dword mProgressTime = 0;
  float mProgress = 0.0f;
  _dword mTotalBytes = 0;
  _dword mFinishedBytes = 0;
  _dword mFinishedCount = 0;
  DownloadTaskCallback mCallback;
  void* mUser;
  std::vector<DownloadRes*> mResources;
  std::vector<IDataStream*> mStreams;
  ResourceDownloader* mOwner;
};

} // namespace Zolva
