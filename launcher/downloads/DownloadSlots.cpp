/*
 * Runs the shell's transfers on two TransferSlot objects. Each Start cancels the slot's previous
 * transfer and reuses its block, and the caller polls progress from its loop. WriteFinishedBlock
 * writes a finished block to the slot's target once, then clears the target. backgroundStep times
 * stalls with the injected clock, and the two blocking fetches use local blocks of their own.
 */
#include "launcher/downloads/DownloadSlots.h"

#include "Common/Compression.h"
#include "Common/Output.h"
#include "Common/StringEncoding.h"
#include "Platform/FileSystem.h"
#include "Storage/HttpFetch.h"

namespace Zolva {

void TransferSlot::StopTransfer() {
  if (transfer == nullptr) return;
  transfer->Stop();
  // Deleting the transfer cancels it; the pointer is cleared so that a second call, or the
  // destructor, does nothing.
  delete transfer;
  transfer = nullptr;
}

float TransferSlot::Progress() const { return readWebProgress(&progress); }

void TransferSlot::Start(const WString& url, const char16_t* cookie) {
  // The old transfer is stopped first so that it no longer writes into the block that is emptied
  // next.
  StopTransfer();
  progress = 0;
  block.Reset();
  transfer = fetchUrl(url.CStr(), &block, kWebAsync, 0, -1, nullptr, cookie, &progress);
}

LauncherDownloads::LauncherDownloads(TickClock clock) : mClock(std::move(clock)) {}

void LauncherDownloads::startPluginDownload(const WString& url, const WString& target) {
  if (url.IsEmpty()) return;
  // An existing target is kept and not fetched again. An empty target still downloads, but nothing
  // is written when it finishes.
  if (!target.IsEmpty() && FileExists(target.CStr())) {
    OutputTrace(u"[MC] Plugin file exists %ls", target.CStr());
    return;
  }
  background.target = target;
  stallClockRunning = false;
  backgroundKind = BackgroundKind::PluginSetup;
  OutputTrace(u"[MC] Start download plugin from %ls", url.CStr());
  background.Start(url, nullptr);
}

void LauncherDownloads::startHallDownload(const WString& url, const WString& target) {
  if (url.IsEmpty()) return;
  // Any old file goes before the transfer starts, so the target never holds the previous file
  // while the new one arrives.
  DeleteFile(target.CStr()); // clears read-only attributes first
  hall.target = target;
  OutputTrace(u"[MC] Start download hall from %ls", url.CStr());
  hall.Start(url, nullptr);
}

bool LauncherDownloads::hallDownloadDone() {
  if (hall.transfer == nullptr || hall.Progress() < 1.0f) return false;
  hall.StopTransfer();
  hall.progress = 0;
  // Written as fetched, without expanding it, unlike the background slot.
  WriteFinishedBlock(hall, false);
  return true;
}

void LauncherDownloads::reportChannel(const WString& url) {
  if (url.IsEmpty()) return;
  OutputTrace(u"[MC] Report to url %ls", url.CStr());
  MemoryBlock answer;
  float progress = 0;
  fetchUrl(url.CStr(), &answer, kBlockingFetchMs, 0, -1, nullptr, nullptr, &progress);
}

WString LauncherDownloads::fetchText(const WString& url) {
  if (url.IsEmpty()) return WString();
  OutputTrace(u"[MC] Start download mc md5 from %ls", url.CStr());
  // A block of its own: the background block may still belong to a running transfer.
  MemoryBlock answer;
  float progress = 0;
  fetchUrl(url.CStr(), &answer, kBlockingFetchMs, 0, -1, nullptr, nullptr, &progress);
  const char* bytes = reinterpret_cast<const char*>(answer.Data());
  _dword length = 0;
  while (bytes != nullptr && length < answer.Size() && bytes[length] != 0) length++;
  WString text = bytes == nullptr ? WString() : Utf8ToWideString(bytes, int(length));
  return text.Length() > kMaxFetchedText ? text.Substring(0, int(kMaxFetchedText)) : text;
}

void LauncherDownloads::startMcDownload(const WString& url, const WString& target) {
  if (url.IsEmpty()) return;
  background.target = target;
  stallClockRunning = false;
  backgroundKind = BackgroundKind::NewProgram;
  OutputTrace(u"[MC] Start download mc from %ls", url.CStr());
  background.Start(url, nullptr);
}

void LauncherDownloads::startBackgroundDownload(const WString& url, BackgroundKind kind, const char16_t* cookie) {
  if (url.IsEmpty()) return;
  // No target: these blocks stay in background.block for the caller to read.
  background.target = u"";
  stallClockRunning = false;
  backgroundKind = kind;
  background.Start(url, cookie);
}

bool LauncherDownloads::backgroundStep() {
  if (background.transfer == nullptr) return false;
  const float progress = background.Progress();
  // 0 is "nothing yet" and 0.5 "waiting for a retry": neither moves, so both count as a stall.
  if (progress == 0.0f || progress == 0.5f) {
    const _dword now = mClock();
    if (!stallClockRunning) {
      stallClockRunning = true;
      stallStart = now;
    }
    // Example: progress first seen at 0 on tick 1000 starts the clock. At tick 6001 the 5001 ms
    // exceed the limit, so a new-program download returns true and the caller's loop can end,
    // while other kinds keep returning false.
    if (now - stallStart > kStallLimitMs) return backgroundKind == BackgroundKind::NewProgram;
    return false;
  }
  stallClockRunning = false;
  if (progress < 1.0f) return false;
  background.StopTransfer();
  background.progress = 0;
  // Server data and other kinds stay in the block for the caller. Only plug-in setups and new
  // programs are expanded and saved.
  if (backgroundKind != BackgroundKind::PluginSetup && backgroundKind != BackgroundKind::NewProgram) return true;
  WriteFinishedBlock(background, true);
  return backgroundKind == BackgroundKind::NewProgram;
}

void LauncherDownloads::stopBackgroundDownload() { background.StopTransfer(); }

bool LauncherDownloads::WriteFinishedBlock(TransferSlot& slot, bool expand) {
  if (slot.target.IsEmpty()) return false;
  if (expand && IsCompressed(slot.block.Data(), slot.block.Size())) ExpandBlock(slot.block);
  const bool saved = WriteBlockToFile(slot.block.Data(), slot.block.Size(), slot.target.CStr());
  OutputTrace(u"[MC] Save file to %ls, %d", slot.target.CStr(), saved ? 1 : 0);
  slot.target = u"";
  return saved;
}

} // namespace Zolva
