/*
 * Keeps the registry of attached downloaders, the four priority lists of tasks, the table of
 * resource records keyed by canonical source and the chunk table of the served pack, all guarded
 * by one lock. Downloaders report through two static callbacks that route to the current instance:
 * OnIdle picks the next chunk range or whole file to request, and OnData feeds arriving bytes into
 * chunk fragments and on to the overlapping records. Records are reference-counted, so each
 * request and each outstanding whole-file transfer holds one reference. The chunk table exists
 * only after CreateFullTask has sized it from the manifest.
 */
#include "Storage/ResourceDownloader.h"

#include "Common/Assert.h"
#include "Common/Output.h"
#include "Common/StringFormatter.h"
#include "Platform/Time.h"
#include "Storage/IResourceManifest.h"
#include "Storage/LockScope.h"
#include "Storage/ResourceManager.h"
#include "Storage/StorageContext.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace Zolva {

namespace {
// The instance the static callbacks forward to; set by the constructor and cleared by the
// destructor only if it still points at that instance.
std::atomic<ResourceDownloader*> gCurrent{nullptr};

// Only 3 and 2 have their own words, so priorities 0 and 1 both log as Low.
const char16_t* PriorityWord(_dword priority) { return priority == 3 ? u"High" : priority == 2 ? u"Normal" : u"Low"; }
} // namespace

ResourceDownloader* GetCurrentResourceDownloader() { return gCurrent.load(); }

ResourceDownloader::ResourceDownloader() {
  mLock.Init();
  // Starts the one-second speed buckets at construction time so the first RollSpeed does not shift
  // stale buckets.
  mSpeedClock = GetTickMs();
  gCurrent.store(this);
}

ResourceDownloader::~ResourceDownloader() {
  // The full task is owned here rather than by a caller, so it is not counted as a leak.
  int live = mLiveTasks - (mFullTask != nullptr ? 1 : 0);
  if (live > 0) {
    std::u16string rule(76, u'-');
    OutputTrace(u"%ls", rule.c_str());
    OutputTrace(u"[RD] Caution! DownloadTask leaks : %d", live);
    OutputTrace(u"%ls", rule.c_str());
    if (!IsErrorSameAsTrace()) {
      OutputError(u"%ls", rule.c_str());
      OutputError(u"[RD] Caution! DownloadTask leaks : %d", live);
      OutputError(u"%ls", rule.c_str());
    }
  } else {
    OutputTrace(u"[RD] Congratulations! No resource loader leaks!");
  }
  // Downloaders go first so no callback can arrive while tasks, the full task and then the records
  // are being freed.
  DeleteAllDownloaders();
  DeleteAllTasks();
  DeleteFullTask();
  {
    LockScope scope(&mLock);
    for (auto& entry : mResources) delete entry.second;
    mResources.clear();
  }
  ResourceDownloader* self = this;
  // Compare-exchange leaves a newer instance registered if one replaced this one.
  gCurrent.compare_exchange_strong(self, nullptr);
  mLock.Destroy();
}

// ---- downloaders ------------------------------------------------------------------------

void ResourceDownloader::Attach(Downloader* downloader) {
  LockScope scope(&mLock);
  // The callbacks are static functions that reach this object through the current-instance
  // pointer, not through the downloader.
  downloader->SetIdleCallback(IdleCallback);
  downloader->SetDataCallback(DataCallback);
  mDownloaders.push_back(downloader);
}

IDownloader* ResourceDownloader::CreateCopyDownloader(const char16_t* path) {
  // Ids start at 1 and are never reused; records use them to remember which downloaders refused
  // them.
  Downloader* downloader = new CopyDownloader(&mLock, path, int(mIdCounter++));
  Attach(downloader);
  return downloader;
}

IDownloader* ResourceDownloader::CreateWebDownloader(const char16_t* url, WebHandle* handle) {
  Downloader* downloader = new WebDownloader(&mLock, url, int(mIdCounter++), handle);
  Attach(downloader);
  return downloader;
}

// The caller's pointer is nulled even when the downloader was not attached here, in which case
// nothing is deleted.
void ResourceDownloader::DeleteDownloader(IDownloader*& downloader) {
  Downloader* found = nullptr;
  {
    LockScope scope(&mLock);
    auto it = std::find(mDownloaders.begin(), mDownloaders.end(), downloader);
    if (it != mDownloaders.end()) {
      found = *it;
      mDownloaders.erase(it);
      // Cleared under the lock, so once the lock is released no further idle or data call reaches
      // this object for it.
      found->SetIdleCallback(nullptr);
      found->SetDataCallback(nullptr);
    }
  }
  delete found; // outside the lock: its worker may be waiting for it
  downloader = nullptr;
}

void ResourceDownloader::DeleteAllDownloaders() {
  std::vector<Downloader*> all;
  {
    LockScope scope(&mLock);
    for (Downloader* downloader : mDownloaders) {
      downloader->SetIdleCallback(nullptr);
      downloader->SetDataCallback(nullptr);
    }
    // The swap empties the registry while still locked, so concurrent lookups no longer see these
    // downloaders during their shutdown.
    all.swap(mDownloaders);
  }
  // Each one waits for its transfer to notice the stop (up to a second on a stalled server):
  // stopped side by side, the wait is one such delay instead of one per downloader.
  std::vector<std::thread> stopping;
  // One thread per downloader runs its destructor; all are joined before returning, so every
  // downloader is gone on return.
  for (Downloader* downloader : all) stopping.emplace_back([downloader] { delete downloader; });
  for (std::thread& thread : stopping) thread.join();
}

_dword ResourceDownloader::GetDownloaderCount() {
  LockScope scope(&mLock);
  return _dword(mDownloaders.size());
}

IDownloader* ResourceDownloader::GetDownloader(_dword index) {
  LockScope scope(&mLock);
  return index < mDownloaders.size() ? mDownloaders[index] : nullptr;
}

bool ResourceDownloader::IsPaused() {
  LockScope scope(&mLock);
  // Downloaders with an empty root serve URL resources and are ignored; with none left, the answer
  // is true.
  for (Downloader* downloader : mDownloaders)
    if (!downloader->GetRoot().IsEmpty() && !downloader->IsPaused()) return false;
  return true;
}

void ResourceDownloader::Pause() {
  LockScope scope(&mLock);
  for (Downloader* downloader : mDownloaders)
    if (!downloader->GetRoot().IsEmpty()) downloader->SetPaused(true);
}

void ResourceDownloader::Resume() {
  LockScope scope(&mLock);
  for (Downloader* downloader : mDownloaders)
    if (!downloader->GetRoot().IsEmpty()) downloader->SetPaused(false);
}

// ---- tasks ------------------------------------------------------------------------------

IDownloadTask* ResourceDownloader::CreateTaskBare(_dword priority, _dword kind) {
  // Out-of-range priorities are clamped to the highest list rather than rejected.
  if (priority > 3) priority = 3;
  LockScope scope(&mLock);
  // A bare task has no callback, starts unsuspended and never enters the loading list, so no
  // loading phase runs for it.
  DownloadTask* task = new DownloadTask(this, &mLock, priority, kind, nullptr, nullptr, 0);
  mTasks[priority].push_back(task);
  return task;
}

IDownloadTask* ResourceDownloader::CreateTask(_dword priority, _dword kind, DownloadTaskCallback callback, void* user) {
  if (priority > 3) priority = 3;
  LockScope scope(&mLock);
  // Callback tasks start suspended and wait in the loading list until all their resources are
  // complete, when OnIdle runs their loading phase.
  DownloadTask* task = new DownloadTask(this, &mLock, priority, kind, callback, user, _SUSPENDED | _LOADING);
  mTasks[priority].push_back(task);
  mLoading.push_back(task);
  return task;
}

void ResourceDownloader::RemoveFromList(std::vector<DownloadTask*>& list, DownloadTask* task) {
  list.erase(std::remove(list.begin(), list.end(), task), list.end());
}

void ResourceDownloader::MoveTask(DownloadTask* task, _dword from, _dword to) {
  LockScope scope(&mLock);
  // An invalid priority leaves the task where it is; a valid move appends it to the end of the new
  // list.
  if (from > 3 || to > 3) return;
  RemoveFromList(mTasks[from], task);
  mTasks[to].push_back(task);
}

void ResourceDownloader::DestroyTask(DownloadTask* task) { delete task; }

void ResourceDownloader::DeleteTask(IDownloadTask*& task) {
  DownloadTask* own = static_cast<DownloadTask*>(task);
  if (own == nullptr) return;
  LockScope scope(&mLock);
  for (auto& list : mTasks) RemoveFromList(list, own);
  RemoveFromList(mLoading, own);
  // Clearing the full-task pointer keeps DeleteAllTasks and the destructor from touching a freed
  // task.
  if (own == mFullTask) mFullTask = nullptr;
  DestroyTask(own);
  task = nullptr;
}

void ResourceDownloader::DeleteAllTasks() {
  LockScope scope(&mLock);
  for (auto& list : mTasks) {
    std::vector<DownloadTask*> tasks;
    tasks.swap(list);
    for (DownloadTask* task : tasks)
      if (task != mFullTask) DestroyTask(task);
  }
  mLoading.clear();
  // The full task outlives this call: it is put back into its own priority list after all lists
  // were emptied.
  if (mFullTask != nullptr) mTasks[mFullTask->GetPriority()].push_back(mFullTask);
}

void ResourceDownloader::CreateFullTask() {
  LockScope scope(&mLock);
  if (mFullTask != nullptr) return;
  // The chunk table is sized once; later full tasks reuse it with the records already registered
  // in it.
  if (mChunks.empty()) {
    IResourceManifest* manifest = GetStorageContext().mManifest;
    mPackSize = manifest != nullptr ? manifest->GetTotalSize() : 0;
    // The count is one more than the whole chunks, e.g. a 131072-byte pack gives 3 chunks and an
    // empty pack gives 1.
    mResChunkCount = mPackSize / _CHUNK_SIZE + 1;
    mChunks.assign(mResChunkCount, nullptr);
  }
  // Priority 0 and kind 0 make it the lowest in scheduling and hide it from ListRequests and from
  // start logging.
  DownloadTask* task = static_cast<DownloadTask*>(CreateTaskBare(0, 0));
  mFullTask = task;
  // Suspended before AddAll so OnIdle does not schedule it while its resources are still being
  // added.
  task->Suspend();
  task->AddAll();
}

void ResourceDownloader::DeleteFullTask() {
  LockScope scope(&mLock);
  if (mFullTask != nullptr) {
    IDownloadTask* task = mFullTask;
    DeleteTask(task);
    mFullTask = nullptr;
  }
  // Dropping the chunk table also stops chunk registration for records requested afterwards.
  for (Chunk* chunk : mChunks) delete chunk;
  mChunks.clear();
  mPackSize = 0;
  mResChunkCount = 0;
}

// ---- resources --------------------------------------------------------------------------

DownloadRes* ResourceDownloader::FindResource(const char16_t* source) {
  LockScope scope(&mLock);
  // The source is looked up as given, while RequestResource stores non-URL sources lowercased and
  // canonical.
  auto it = mResources.find(WString(source));
  return it == mResources.end() ? nullptr : it->second;
}

_dword ResourceDownloader::GetChunkRecordCount() {
  LockScope scope(&mLock);
  _dword count = 0;
  // Only chunks that still have a record count; finished or never-needed chunks are null.
  for (Chunk* chunk : mChunks) count += chunk != nullptr ? 1 : 0;
  return count;
}

DownloadRes* ResourceDownloader::RequestResource(const WString& name, const char16_t* sourceText, DownloadTask* task) {
  LockScope scope(&mLock);
  WString source(sourceText != nullptr ? sourceText : u"");
  bool isUrl = source.StartsWith(u"http://");
  if (!isUrl) {
    std::u16string buffer(source.Length() + 8, u'\0');
    source = StringFormatter::CanonicalizeLower(buffer.data(), source);
  }
  // The hook sees every request, including repeats that reuse an existing record.
  if (mRequestHook != nullptr) mRequestHook(source, task);
  if (mLogging && task != mFullTask)
    OutputTrace(u"[DL] Start to download : %ls (%ls) (%ls)", name.CStr(), source.CStr(),
                PriorityWord(task != nullptr ? task->GetPriority() : 0));
  // A repeat request returns the existing record with one more reference instead of creating
  // another.
  auto found = mResources.find(source);
  if (found != mResources.end()) {
    ++found->second->mRefCount;
    return found->second;
  }
  IResourceManager* manager = GetResourceManager();
  // A resource already present in the resource manager gets a zero-length, zero-offset record that
  // is returned without Reset or chunk registration.
  bool present = !isUrl && manager != nullptr && manager->Exists(name);
  int length = -1, offset = -1;
  ResourceInfo info;
  if (!present && !isUrl) {
    IResourceManifest* manifest = GetStorageContext().mManifest;
    WString group;
    // A missing manifest, an unknown name or an offset of -1 leaves the length at -1, which Pick
    // later fetches as a whole file.
    if (manifest == nullptr || !manifest->Find(name, length, offset, info, group) || offset == -1) length = -1;
  }
  if (present) {
    length = 0;
    offset = 0;
  }
  // The manifest's offset is unsigned 32-bit carried in an int: widen it without the sign.
  _int64 packOffset = offset == -1 ? -1 : _int64(_dword(offset));
  DownloadRes* res = new DownloadRes(this, name, source, isUrl, length, packOffset, present ? ResourceInfo() : info);
  mResources[source] = res;
  if (present) return res;
  res->Reset();
  // URL records, records already complete after Reset and any record requested before the chunk
  // table exists are never placed in chunks.
  if (isUrl || res->IsComplete() || mChunks.empty()) return res;

  if (!ZOLVA_ASSERT(res->mOffset != -1) || !ZOLVA_ASSERT(res->mLength != -1) || !ZOLVA_ASSERT(res->mLength != 0))
    return res;
  // For example offset 65000 and length 1000 give c1 = 0 and c2 = 65999 / 65536 = 1, so the record
  // joins chunks 0 and 1.
  _dword c1 = _dword(res->mOffset) / _CHUNK_SIZE;
  _dword c2 = _dword(_qword(res->mOffset) + _dword(res->mLength) - 1) / _CHUNK_SIZE;
  // A resource reaching past the manifest's total size cannot be placed in chunks.
  if (!ZOLVA_ASSERT(c1 < mResChunkCount) || !ZOLVA_ASSERT(c2 < mResChunkCount)) return res;
  for (_dword c = c1; c <= c2; ++c) {
    // Chunk records are created lazily, only for chunks some unfinished resource needs.
    if (mChunks[c] == nullptr) mChunks[c] = new Chunk();
    mChunks[c]->mReses.push_back(ChunkRes{res, 0});
  }
  return res;
}

void ResourceDownloader::ReleaseResource(DownloadRes* res) {
  LockScope scope(&mLock);
  if (res == nullptr || --res->mRefCount > 0) return;
  auto it = mResources.find(res->mSource);
  // The table entry is removed only if it still maps to this record, so a newer record under the
  // same source survives.
  if (it != mResources.end() && it->second == res) mResources.erase(it);
  // An except value of -1 matches no chunk, so the record leaves every chunk it spans.
  RemoveFromChunks(res, -1);
  delete res;
}

// No bounds check: callers pass indices already checked against the chunk count.
void ResourceDownloader::FreeChunk(int index) {
  delete mChunks[_dword(index)];
  mChunks[_dword(index)] = nullptr;
}

// Takes the record out of every chunk it spans but `except`, freeing chunks left without
// resources.
void ResourceDownloader::RemoveFromChunks(DownloadRes* res, int except) {
  // Records without a pack position or with zero length were never placed in chunks.
  if (mChunks.empty() || res->mOffset < 0 || res->mLength <= 0) return;
  _dword c1 = _dword(res->mOffset) / _CHUNK_SIZE;
  _dword c2 = _dword(_qword(res->mOffset) + _dword(res->mLength) - 1) / _CHUNK_SIZE;
  for (_dword c = c1; c <= c2 && c < mResChunkCount; ++c) {
    // The except chunk is skipped because PackData removes the record from it itself while it is
    // walking that chunk's list.
    if (int(c) == except || mChunks[c] == nullptr) continue;
    auto& reses = mChunks[c]->mReses;
    reses.erase(std::remove_if(reses.begin(), reses.end(), [res](const ChunkRes& r) { return r.res == res; }),
                reses.end());
    if (reses.empty()) FreeChunk(int(c));
  }
}

void ResourceDownloader::ResetChunks(DownloadRes* res) {
  _dword c1 = _dword(res->mOffset) / _CHUNK_SIZE;
  _dword c2 = _dword(_qword(res->mOffset) + _dword(res->mLength) - 1) / _CHUNK_SIZE;
  for (_dword c = c1; c <= c2 && c < mResChunkCount; ++c) {
    Chunk* chunk = mChunks[c];
    if (chunk == nullptr) continue;
    // Clearing the fragments makes the next RequestChunk re-seed the whole range as missing, and
    // PackData ignores bytes for the chunk until then.
    chunk->mFlag = 0;
    chunk->frags.clear();
    // Other records lose what this chunk already gave them, so the refetched bytes are not counted
    // twice.
    for (ChunkRes& entry : chunk->mReses) {
      if (entry.res == res) continue;
      ZOLVA_ASSERT(entry.res->mFinished >= entry.delivered);
      entry.res->mFinished -= std::min(entry.res->mFinished, entry.delivered);
      entry.delivered = 0;
    }
    // The reset record's own progress is not touched here; only its per-chunk delivered count
    // restarts.
    for (ChunkRes& entry : chunk->mReses)
      if (entry.res == res) entry.delivered = 0;
  }
}

// ---- scheduling -------------------------------------------------------------------------

void ResourceDownloader::IdleCallback(IDownloader* downloader) {
  if (ResourceDownloader* self = GetCurrentResourceDownloader()) self->OnIdle(static_cast<Downloader*>(downloader));
}

bool ResourceDownloader::Pick(Downloader* downloader, DownloadTask* task, DownloadRes* res, int& first, int& second) {
  // A record without a pack position is fetched whole, unless this downloader already refused it.
  if (res->mLength == -1) {
    if (std::find(res->mRefusedBy.begin(), res->mRefusedBy.end(), downloader->GetId()) != res->mRefusedBy.end())
      return false;
    // The extra reference keeps the record alive until OnData answers the transfer with data or
    // failure and releases it.
    ++res->mRefCount;
    // The record pointer travels as the user value so OnData can find it; URL records are fetched
    // by source, others by name.
    downloader->RequestFile(std::intptr_t(res), res->mIsUrl ? res->mSource : res->mName, task->GetName());
    return true;
  }
  // Without a chunk table or a pack offset there is nothing to request in chunks.
  if (mChunks.empty() || res->mOffset < 0) return false;
  _dword c1 = _dword(res->mOffset) / _CHUNK_SIZE;
  _dword c2 = _dword(_qword(res->mOffset) + _dword(res->mLength) - 1) / _CHUNK_SIZE;
  for (_dword c = c1; c <= c2 && c < mResChunkCount; ++c) {
    Chunk* chunk = mChunks[c];
    // Finished chunks and chunks with no record are skipped.
    if (chunk == nullptr || chunk->mFlag == -1) continue;
    // A chunk never requested is the best choice and ends the search.
    if (chunk->mFlag == 0) {
      if (first < 0) first = int(c);
      return true;
    }
    // A chunk already in flight is kept as a fallback, so a second downloader can fetch it in
    // parallel.
    if (second < 0) second = int(c);
  }
  return false;
}

void ResourceDownloader::OnIdle(Downloader* downloader) {
  LockScope scope(&mLock);
  int p = -1, q = -1, r = -1;
  // A downloader with an empty root serves only URL resources, one with a root only the others.
  bool urlKind = downloader->GetRoot().IsEmpty();
  bool picked = false;
  auto walk = [&](std::vector<DownloadTask*>& list, int& first, int& second) {
    for (DownloadTask* task : list) {
      if (task->IsSuspended()) continue;
      for (DownloadRes* res : task->Resources()) {
        if (res->IsComplete() || res->mIsUrl != urlKind) continue;
        if (Pick(downloader, task, res, first, second)) return true;
      }
    }
    return false;
  };
  // Unrequested chunks of priority 3 and 2 tasks land in p, their in-flight chunks in q.
  picked = walk(mTasks[3], p, q) || walk(mTasks[2], p, q);
  // Lower tasks put unrequested chunks in q and in-flight ones in r, so an in-flight high-priority
  // chunk already in q outranks a fresh low one.
  if (!picked) picked = walk(mTasks[1], q, r) || walk(mTasks[0], q, r);
  // A whole-file pick may still leave a chunk index set by an earlier record, so that chunk is
  // requested as well.
  int chunk = p >= 0 ? p : q >= 0 ? q : r;
  if (chunk >= 0) RequestChunk(downloader, chunk);

  _dword began = GetTickMs();
  // Loading phases of finished tasks run here, limited to about 30 ms per idle call so one idle
  // does not stall the downloader.
  for (std::size_t i = 0; i < mLoading.size(); ++i) {
    DownloadTask* task = mLoading[i];
    if (task->IsSuspended()) continue;
    if (task->AllComplete()) {
      // The decrement keeps the index on the element that slid into the erased slot.
      mLoading.erase(mLoading.begin() + std::ptrdiff_t(i--));
      task->RunLoadingPhase();
    }
    if (GetTickMs() - began >= 30) break;
  }
}

void ResourceDownloader::RequestChunk(Downloader* downloader, int index) {
  Chunk* chunk = mChunks[_dword(index)];
  if (chunk == nullptr || !ZOLVA_ASSERT(chunk->mFlag != -1)) return;
  // For example a pack of 100000 bytes makes chunk 1 span 65536 to 100000.
  _dword begin = _dword(index) * _CHUNK_SIZE;
  _dword end = std::min<_qword>(_qword(index + 1) * _CHUNK_SIZE, mPackSize);
  if (!ZOLVA_ASSERT(end > begin)) return;
  // The flag counts requests issued, so Pick sees the chunk as in flight from now on.
  ++chunk->mFlag;
  // Only the first request, or the first after a reset, seeds the fragments with the whole chunk
  // missing.
  if (chunk->frags.empty()) {
    chunk->frags.push_back(Fragment{begin, 0});
    chunk->frags.push_back(Fragment{end, -1});
  }
  _dword cbegin = begin, cend = end;
  if (!ZOLVA_ASSERT(cend > cbegin)) return;
  // User value 0 marks the reply as pack data in OnData rather than a whole file.
  downloader->RequestRange(0, cbegin, cend);
}

// ---- arriving bytes ---------------------------------------------------------------------

void ResourceDownloader::DataCallback(IDownloader* downloader, std::intptr_t userValue, const void* data, _dword length,
                                      _int64 offset) {
  if (ResourceDownloader* self = GetCurrentResourceDownloader())
    self->OnData(static_cast<Downloader*>(downloader), userValue, data, length, offset);
}

// Ten one-second buckets, newest at index 0; each whole second elapsed shifts them once.
void ResourceDownloader::RollSpeed() {
  _dword now = GetTickMs();
  // For example 2500 ms elapsed shifts twice and moves the clock by 2000, keeping the remaining
  // 500 ms in the current bucket.
  while (now - mSpeedClock >= 1000) {
    mSpeedClock += 1000;
    for (int i = 9; i > 0; --i) mSpeed[i] = mSpeed[i - 1];
    mSpeed[0] = 0;
    if (now - mSpeedClock >= 10000) { // long quiet: every bucket is stale
      for (_dword& bucket : mSpeed) bucket = 0;
      mSpeedClock = now;
    }
  }
}

void ResourceDownloader::OnData(Downloader* downloader, std::intptr_t userValue, const void* data, _dword length,
                                _int64 offset) {
  LockScope scope(&mLock);
  // Offset -1 with no data is how a downloader reports a whole-file request it could not serve.
  if (offset == -1 && data == nullptr) {
    // A whole-file request that could not be served: the record is asked for again later,
    // but not from a downloader that can never serve it.
    if (userValue == 0) return;
    DownloadRes* res = reinterpret_cast<DownloadRes*>(userValue);
    // Only downloaders that do not serve by name are recorded as refusing, so Pick stops offering
    // them this record.
    if (downloader != nullptr && !downloader->ServesNames()) res->mRefusedBy.push_back(downloader->GetId());
    ReleaseResource(res);
    return;
  }
  // Speed and total count every byte that arrives, pack or whole-file, before it is routed.
  RollSpeed();
  mTotalBytes += length;
  mSpeed[0] += length;
  // A non-zero user value is the record of a whole-file transfer; its offset is within the file.
  if (userValue != 0) {
    DownloadRes* res = reinterpret_cast<DownloadRes*>(userValue);
    res->OnData(data, length, _dword(offset));
    ReleaseResource(res);
    return;
  }
  const _byte* bytes = static_cast<const _byte*>(data);
  _dword at = _dword(offset);
  while (length > 0) {
    // Splits at chunk boundaries, e.g. 20 bytes at 65530 become 6 bytes for chunk 0 and 14 for
    // chunk 1.
    _dword room = _CHUNK_SIZE - at % _CHUNK_SIZE;
    _dword piece = std::min(room, length);
    PackData(bytes, piece, at);
    bytes += piece;
    at += piece;
    length -= piece;
  }
}

void ResourceDownloader::PackData(const _byte* data, _dword length, _dword offset) {
  _dword chunkid = offset / _CHUNK_SIZE;
  // Bytes for chunks already freed or never needed are dropped.
  if (mChunks.empty() || chunkid >= mResChunkCount || mChunks[chunkid] == nullptr) return;
  Chunk* chunk = mChunks[chunkid];
  std::vector<Fragment>& frags = chunk->frags;
  // Empty fragments mean the chunk was reset and not yet requested again, so the bytes are
  // dropped.
  if (frags.empty()) return;
  if (!ZOLVA_ASSERT(frags.size() >= 2)) return;
  const Fragment& hfrag = frags.front();
  const Fragment& tfrag = frags.back();
  if (!ZOLVA_ASSERT(hfrag.flag == 0) || !ZOLVA_ASSERT(tfrag.flag == -1)) return;

  // Fragment positions alternate between missing starts (0) and received starts (-1), the last -1
  // marking the chunk end; the arrival is first clipped to the chunk's span.
  _int64 start = std::max<_int64>(offset, hfrag.position);
  _int64 end = std::min<_int64>(_int64(offset) + length, tfrag.position);
  if (start >= end) return;
  // Trims the arrival against received ranges: a start inside one moves past it, and a received
  // range starting inside the arrival cuts the end there.
  for (std::size_t k = 0; k + 1 < frags.size(); ++k) {
    if (frags[k].flag != -1) continue;
    _int64 from = frags[k].position, to = frags[k + 1].position;
    if (from <= start && start < to)
      start = to;
    else if (start < from && from < end)
      end = from;
  }
  if (start >= end) return;
  ZOLVA_ASSERT(_dword(start) / _CHUNK_SIZE == chunkid);

  // Finds the missing range holding the start and removes the new bytes from it in one of four
  // ways.
  bool fragprocessed = false;
  for (std::size_t k = 0; k + 1 < frags.size(); ++k) {
    if (frags[k].flag != 0) continue;
    _int64 m = frags[k].position, t = frags[k + 1].position;
    if (!(m <= start && start < t)) continue;
    // The whole missing range arrived: its pair of markers goes, and with no markers left the
    // chunk is complete.
    if (start == m && end == t) {
      frags.erase(frags.begin() + std::ptrdiff_t(k), frags.begin() + std::ptrdiff_t(k + 2));
      if (frags.empty()) chunk->mFlag = -1;
    } else if (start == m) {
      // A prefix arrived: the missing range now starts after it, e.g. [0 missing, 65536 end]
      // becomes [100 missing, 65536 end].
      frags[k].position = end;
    } else if (end == t) {
      // A suffix arrived: the received marker after the range moves back to the start.
      frags[k + 1].position = start;
    } else {
      // A middle part arrived: it splits the range, e.g. 100 to 200 into [0 missing, 100 received,
      // 200 missing, 65536 end].
      frags.insert(frags.begin() + std::ptrdiff_t(k + 1), {Fragment{start, -1}, Fragment{end, 0}});
    }
    fragprocessed = true;
    break;
  }
  if (!ZOLVA_ASSERT(fragprocessed)) return;

  // Only the bytes newly received above are passed to the chunk's records, each clipped to its own
  // span.
  std::vector<ChunkRes>& reses = chunk->mReses;
  for (std::size_t i = 0; i < reses.size(); ++i) {
    DownloadRes* res = reses[i].res;
    _int64 from = std::max<_int64>(start, res->mOffset);
    _int64 to = std::min<_int64>(end, _int64(res->mOffset) + res->mLength);
    if (from >= to) continue;
    // A record that already has all its bytes gets nothing more.
    if (!ZOLVA_ASSERT(res->mFinished < _dword(res->mLength))) continue;
    _dword count = _dword(to - from);
    // The source pointer is moved by the distance from the arrival's offset, and the record's
    // offset is relative to its own start.
    res->OnData(data + (from - offset), count, _dword(from - res->mOffset));
    reses[i].delivered += count;
    if (res->IsComplete()) {
      // A finished record leaves its other chunks now and this chunk's list just below, so chunks
      // nobody still needs are freed.
      RemoveFromChunks(res, int(chunkid));
      reses.erase(reses.begin() + std::ptrdiff_t(i--));
      if (reses.empty()) {
        FreeChunk(int(chunkid));
        return;
      }
    } else if (res->mFinished == 0) {
      // Its digest failed and it was reset: fetch every chunk it spans again.
      ResetChunks(res);
      return;
    }
  }
}

// ---- statistics -------------------------------------------------------------------------

float ResourceDownloader::GetSpeed(_dword seconds) {
  LockScope scope(&mLock);
  RollSpeed();
  // Ten buckets exist, so any larger window is limited to all ten.
  if (seconds > 9) seconds = 10;
  if (seconds == 0) seconds = 1; // callers pass at least 1; 0 must not divide by zero
  _qword sum = 0;
  for (_dword i = 0; i < seconds; ++i) sum += mSpeed[i];
  // The result is KiB per second and includes the current, partial second in bucket 0.
  return float(double(sum) / 1024.0 / double(seconds));
}

void ResourceDownloader::ResetTotalBytes() {
  LockScope scope(&mLock);
  mTotalBytes = 0;
}

void ResourceDownloader::ListRequests(ListRequestsCallback callback, void* user) {
  if (callback == nullptr) return;
  LockScope scope(&mLock);
  // Priority 0 is left out, so the full task's records are never listed.
  for (int list : {3, 2, 1})
    for (DownloadTask* task : mTasks[list]) {
      // Kind 0 tasks, including the full task, are skipped.
      if (task->GetKind() == 0) continue;
      for (DownloadRes* res : task->Resources())
        callback(res->mSource, res->mLength, res->mFinished, task->GetKind(), task->GetPriority(), user);
    }
}

} // namespace Zolva
