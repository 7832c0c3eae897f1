/*
 * Tracks downloads of named resources and stores each one once it arrives. A DownloadTask gets
 * DownloadRes entries from its owner, one source at a time or from the manifest entries of a
 * group. It reports progress, lists and streams under its lock. Each DownloadRes gathers data in a
 * memory stream; on completion it checks the digest, unscrambles and expands the data where
 * needed, and writes it through the resource manager. RunLoadingPhase expects every resource
 * complete, loads each one into a stream and calls the callback, after which GetStream may be
 * used.
 */
#include "Storage/DownloadTask.h"

#include "Common/Assert.h"
#include "Common/Digest.h"
#include "Common/MemoryBlock.h"
#include "Common/Output.h"
#include "Platform/Time.h"
#include "Storage/IResourceManifest.h"
#include "Storage/DataStream.h"
#include "Storage/LockScope.h"
#include "Storage/PackKey.h"
#include "Storage/ResourceDownloader.h"
#include "Storage/ResourceManager.h"
#include "Storage/ResourceNames.h"
#include "Storage/StorageContext.h"

namespace Zolva {

// ---- DownloadRes ------------------------------------------------------------------------

DownloadRes::DownloadRes(ResourceDownloader* owner, const WString& name, const WString& source, bool isUrl, int length,
                         _int64 offset, const ResourceInfo& info)
    : mName(name), mSource(source), mIsUrl(isUrl), mLength(length), mOffset(offset), mInfo(info), mOwner(owner) {}

DownloadRes::~DownloadRes() {
  if (mStream != nullptr) ReleaseStream(mStream);
}

void DownloadRes::OnData(const void* data, _dword length, _dword offset) {
  // A length of -1 means unknown: the first data call fixes the length at that call's size, so
  // such a resource completes in one call.
  if (mLength == -1) {
    mLength = int(length);
    mFinished = length;
  } else {
    // Data past the known length is dropped once the assertion fails.
    if (!ZOLVA_ASSERT(mFinished + length <= _dword(mLength))) return;
    mFinished += length;
  }
  if (data != nullptr && length > 0) {
    if (mStream == nullptr) {
      IResourceManager* manager = GetResourceManager();
      // The stream is sized to the full length on the first chunk, and each chunk is written at
      // its own offset into it.
      if (manager != nullptr) mStream = manager->CreateMemStreamSized(mName, _dword(mLength), mInfo);
    }
    if (mStream != nullptr) mStream->Write(data, length, offset);
  }
  // Completion goes by byte count alone. For example, length 100 fed 60 and then 40 bytes finishes
  // on the second call.
  if (mFinished == _dword(mLength)) Finish();
}

void DownloadRes::Reset() {
  if (mStream != nullptr) ReleaseStream(mStream);
  mFinished = 0;
  // An empty resource is complete at once; one that just failed its check is left as it is.
  if (mLength == 0 && !mFinishing) Finish();
}

void DownloadRes::Finish() {
  IResourceManager* manager = GetResourceManager();
  // With no stream the digest is taken over zero bytes.
  Digest digest = mStream != nullptr ? DigestBuffer(mStream->GetBuffer(), mStream->GetSize()) : DigestBuffer("", 0);
  WString key = DigestToText(digest);
  // A zero info carries no expected digest, so any data is accepted.
  if (!mInfo.IsZero() && !(mInfo == digest)) {
    if (mIsUrl)
      OutputFailure(u"[DL] Bad checksum : %ls (%ls) - %ls", mName.CStr(), mSource.CStr(), key.CStr());
    else
      OutputFailure(u"[DL] Bad checksum : %ls - %ls", mName.CStr(), key.CStr());
    mFinishing = true;
    // Reset drops the data and sets the finished count back to 0.
    Reset();
    mFinishing = false;
    return;
  }
  if (mOwner != nullptr && mOwner->GetLogging()) {
    if (mIsUrl)
      OutputTrace(u"[DL] Finish resource : %ls (%ls) - %ls", mName.CStr(), mSource.CStr(), key.CStr());
    else
      OutputTrace(u"[DL] Finish resource : %ls - %ls", mName.CStr(), key.CStr());
  }
  if (manager == nullptr) return;
  if (mStream == nullptr) {
    // An empty resource is written as zero bytes with the manifest info.
    manager->Write(mName, nullptr, 0, mInfo);
    return;
  }
  bool changed = false;
  WString sourcePassword;
  // The owner's source password is used first, and the manager's password when there is none.
  if (mOwner == nullptr || !mOwner->GetSourcePassword(sourcePassword)) sourcePassword = manager->GetPassword();
  if (!mIsUrl && !sourcePassword.IsEmpty()) {
    _dword key4[4];
    if (DerivePackKey(sourcePassword, key4)) {
      ScramblePackBytes(key4, mStream->GetBuffer(), mStream->GetSize(), 0);
      changed = true;
    }
  }
  MemoryBlock expanded;
  // The check and the read run after unscrambling, so expansion sees the unscrambled bytes.
  bool isExpanded = mStream->IsCompressed() && mStream->ReadAll(expanded, true);
  const void* bytes = isExpanded ? expanded.Data() : mStream->GetBuffer();
  _dword size = isExpanded ? expanded.Size() : mStream->GetSize();
  // The manifest's digest describes the bytes as served. Once they are unscrambled or expanded,
  // the stored resource carries the digest of what is stored (checked above against the
  // served bytes), so that the store can be verified later.
  ResourceInfo stored = mInfo;
  if ((changed || isExpanded) && !mInfo.IsZero()) stored = DigestBuffer(bytes, size);
  if (mIsUrl)
    manager->WritePlain(mName, bytes, size, stored);
  else
    manager->Write(mName, bytes, size, stored);
  // ReleaseStream nulls mStream, so the destructor does not release it again.
  ReleaseStream(mStream);
}

// ---- DownloadTask -----------------------------------------------------------------------

DownloadTask::DownloadTask(ResourceDownloader* owner, Lock* lock, _dword priority, _dword kind,
                           DownloadTaskCallback callback, void* user, _dword flags)
    : mLock(lock), mKind(kind), mPriority(priority), mFlag(flags), mCallback(callback), mUser(user), mOwner(owner) {
  if (mOwner != nullptr) mOwner->TaskMade();
}

DownloadTask::~DownloadTask() {
  LockScope scope(mLock);
  for (DownloadRes* res : mResources)
    if (mOwner != nullptr) mOwner->ReleaseResource(res);
  IResourceManager* manager = GetResourceManager();
  // Streams from the loading phase go back to the manager while it exists, and are otherwise
  // released directly.
  for (IDataStream*& stream : mStreams) {
    if (manager != nullptr)
      manager->Release(stream);
    else
      ReleaseStream(stream);
  }
  if (mOwner != nullptr) mOwner->TaskDestroyed();
}

float DownloadTask::GetProgress() {
  if (mFlag & _COMPLETE) return 1.0f;
  // While suspended or loading, the last computed value is returned.
  if (mFlag & (_SUSPENDED | _LOADING)) return mProgress;
  _dword now = GetTickMs();
  // Progress is recomputed at most every 100 ms. The stamp is never stored as 0, since 0 means not
  // yet computed.
  if (mProgressTime != 0 && now - mProgressTime < 100) return mProgress;
  LockScope scope(mLock);
  mProgressTime = now != 0 ? now : 1;
  _dword complete = 0;
  _qword total = 0, finished = 0;
  for (DownloadRes* res : mResources) {
    if (res->IsComplete()) ++complete;
    // A resource of unknown length counts as kUnknownResourceWeight bytes. For example, lengths
    // 100 and unknown, with 50 bytes done, give 50 / (100 + weight).
    total += res->mLength == -1 ? kUnknownResourceWeight : _dword(res->mLength);
    finished += res->mFinished;
  }
  mFinishedCount = complete;
  mTotalBytes = _dword(total);
  mFinishedBytes = _dword(finished);
  // With no resources, complete equals the size, so an empty task reports done.
  if (complete == mResources.size()) {
    mProgress = 1.0f;
    mFlag |= _COMPLETE;
  } else {
    double value = total == 0 ? 0.0 : double(finished) / double(total);
    // Held below 1 here, so this method reports 1.0 only once every resource is complete.
    mProgress = float(value > 0.9999 ? 0.9999 : value);
  }
  return mProgress;
}

WString DownloadTask::GetResourceSource(_dword index) {
  LockScope scope(mLock);
  return index < mResources.size() ? mResources[index]->mSource : WString();
}

int DownloadTask::GetResourceLength(_dword index) {
  LockScope scope(mLock);
  return index < mResources.size() ? mResources[index]->mLength : 0;
}

_dword DownloadTask::GetResourceFinished(_dword index) {
  LockScope scope(mLock);
  return index < mResources.size() ? mResources[index]->mFinished : 0;
}

void DownloadTask::ListSources(std::vector<WString>& list) {
  LockScope scope(mLock);
  for (DownloadRes* res : mResources) list.push_back(res->mSource);
}

void DownloadTask::ListFinished(std::vector<WString>& list) {
  LockScope scope(mLock);
  for (DownloadRes* res : mResources)
    if (res->IsComplete()) list.push_back(res->mSource);
}

void DownloadTask::ListUnfinished(std::vector<WString>& list) {
  LockScope scope(mLock);
  for (DownloadRes* res : mResources)
    if (!res->IsComplete()) list.push_back(res->mSource);
}

void DownloadTask::AddStream(IDataStream* stream) {
  LockScope scope(mLock);
  mStreams.push_back(stream);
}

IDataStream* DownloadTask::GetStream(_dword index) {
  // Streams are ready only once the loading phase has cleared _LOADING.
  if (!ZOLVA_ASSERT((mFlag & _LOADING) == 0)) return nullptr;
  return index < mStreams.size() ? mStreams[index] : nullptr;
}

void DownloadTask::SetPriority(_dword priority) {
  // Priorities above 3 are clamped to 3, and the owner is told the old and new value before
  // mPriority changes.
  if (priority > 3) priority = 3;
  if (priority == mPriority) return;
  LockScope scope(mLock);
  if (mOwner != nullptr) mOwner->MoveTask(this, mPriority, priority);
  mPriority = priority;
}

void DownloadTask::Add(const char16_t* source, const char16_t* name) {
  if (source == nullptr || *source == 0 || mOwner == nullptr) return;
  LockScope scope(mLock);
  // The resource name defaults to the source when none is given.
  WString resName = NormalizeResourceName(name != nullptr && *name != 0 ? name : source);
  // Duplicate names are skipped only for tasks not filled from a manifest.
  if ((mFlag & _FROM_MANIFEST) == 0)
    for (DownloadRes* res : mResources)
      if (res->mName.Equals(resName)) return;
  DownloadRes* res = mOwner->RequestResource(resName, source, this);
  if (res == nullptr) return;
  // Unknown lengths (-1) add nothing to the byte total.
  if (res->mLength != -1) mTotalBytes += _dword(res->mLength);
  mResources.push_back(res);
  mFlag &= ~_dword(_COMPLETE);
  mProgress = 0.0f;
}

bool DownloadTask::AddEntry(const char16_t* name, int, int, const ResourceInfo&, const char16_t* group, void* user1,
                            void* user2) {
  DownloadTask* task = static_cast<DownloadTask*>(user1);
  const char16_t* wanted = static_cast<const char16_t*>(user2);
  bool take = wanted == nullptr;
  if (!take) {
    // The group text is a ":" list; "needed" entries belong to every group.
    WString groups(group != nullptr ? group : u"");
    _dword start = 0;
    // For example, the group "base : needed" splits at the colon into "base" and "needed", each
    // trimmed before the match.
    while (!take && start <= groups.Length()) {
      int colon = groups.Substring(start).FindChar(u':');
      _dword end = colon < 0 ? groups.Length() : start + _dword(colon);
      WString part = groups.Substring(start, int(end - start));
      part.Trim(u" \t");
      take = part.Equals(u"needed", false) || part.Equals(wanted, false);
      start = end + 1;
    }
  }
  // Returns true for every entry, skipped ones included.
  if (!take) return true;
  // Manifest names come from outside: one that would leave the store (an absolute path in any
  // form, a drive, "..") is refused, whatever archive would take it.
  WString normalized = NormalizeResourceName(name);
  if (normalized.IsEmpty() || NameClimbsOut(normalized)) {
    OutputFailure(u"[DL] Refused resource name : %ls", name != nullptr ? name : u"");
    task->mRefusedNames.push_back(WString(name != nullptr ? name : u""));
    return true;
  }
  // The raw name is passed as the source, so Add normalizes it into the resource name as well.
  task->Add(name, nullptr);
  return true;
}

void DownloadTask::AddFromManifest(const char16_t* group) {
  IResourceManifest* manifest = GetStorageContext().mManifest;
  if (manifest == nullptr) return;
  LockScope scope(mLock);
  // Set before enumeration, so Add skips its duplicate scan for manifest entries.
  mFlag |= _FROM_MANIFEST;
  // The group travels as user2, and a null group takes every entry.
  manifest->Enumerate(AddEntry, this, const_cast<char16_t*>(group));
}

void DownloadTask::AddGroup(const char16_t* group) { AddFromManifest(group != nullptr ? group : u""); }
void DownloadTask::AddAll() { AddFromManifest(nullptr); }
void DownloadTask::AddNeeded() { AddFromManifest(u"needed"); }

_dword DownloadTask::Announce() {
  LockScope scope(mLock);
  _dword count = 0;
  ResourceRequestHook hook = mOwner != nullptr ? mOwner->GetRequestHook() : nullptr;
  for (DownloadRes* res : mResources) {
    // The count covers every resource, whether or not a hook is set.
    if (hook != nullptr) hook(res->mSource, this);
    ++count;
  }
  return count;
}

bool DownloadTask::AllComplete() const {
  for (DownloadRes* res : mResources)
    if (!res->IsComplete()) return false;
  return true;
}

void DownloadTask::RunLoadingPhase() {
  IResourceManager* manager = GetResourceManager();
  for (DownloadRes* res : mResources) {
    ZOLVA_ASSERT(res->mFinished == _dword(res->mLength));
    MemoryBlock block;
    if (manager != nullptr && manager->Load(res->mName, block, true)) {
      // Resources that fail to load are left out, so stream indices need not match resource
      // indices.
      if (IDataStream* stream = manager->CreateMemStream(res->mName, block, ResourceInfo())) mStreams.push_back(stream);
    }
  }
  // _LOADING is cleared before the callback, so GetStream works inside it.
  mFlag &= ~_dword(_LOADING);
  if (mCallback != nullptr) mCallback(this, mUser);
}

} // namespace Zolva
