#pragma once
// The shell's own transfers: the background slot (plug-in setup, server data, the new program)
// and the hall slot (the companion program), plus the two short blocking fetches (the channel
// report and the remote MD5 text). One thread: the shell's user-interface thread.
#include "Common/MemoryBlock.h"
#include "Common/WString.h"
#include "Storage/WorkerThread.h"

#include <functional>

namespace Zolva {

// Milliseconds of some steady clock; injectable so that stall rules need no real waiting.
using TickClock = std::function<_dword()>;

// One asynchronous transfer into a block. The block is touched only after the transfer stopped.
struct TransferSlot {
  WorkerThread* transfer = nullptr;
  float progress = 0;
  MemoryBlock block;
  WString target; // file the finished block goes to; empty: none

  TransferSlot() = default;
  TransferSlot(const TransferSlot&) = delete;
  TransferSlot& operator=(const TransferSlot&) = delete;
  ~TransferSlot() { StopTransfer(); }

  void StopTransfer(); // stops and deletes the transfer (cancels it); progress is kept
  float Progress() const;
  // Stops the previous transfer, resets progress, empties the block and starts url.
  void Start(const WString& url, const char16_t* cookie);
};

// What the background slot is fetching; the values are the ones the log and callers know.
enum class BackgroundKind : int { None = 0, PluginSetup = 2, ServerData = 3, NewProgram = 5 };

// A transfer that stays at exactly 0 or 0.5 this long is stalled.
inline constexpr _dword kStallLimitMs = 5000;
// The blocking fetches make one attempt of at most this long.
inline constexpr _dword kBlockingFetchMs = 3000;
// The remote MD5 text is cut at this many characters.
inline constexpr _dword kMaxFetchedText = 1024;

class LauncherDownloads {
public:
  explicit LauncherDownloads(TickClock clock);

  void startPluginDownload(const WString& url, const WString& target);
  void startHallDownload(const WString& url, const WString& target);
  // True once: the hall transfer finished, was stopped and its block written.
  bool hallDownloadDone();
  void reportChannel(const WString& url);
  WString fetchText(const WString& url);
  void startMcDownload(const WString& url, const WString& target);
  // Server data and other background fetches that are read by the caller, not written.
  void startBackgroundDownload(const WString& url, BackgroundKind kind, const char16_t* cookie);
  // True when a finished (or, for the new program, stalled) download needs the caller.
  bool backgroundStep();
  // The stage loop's reset: the background transfer goes; the block stays for a reader.
  void stopBackgroundDownload();

  TransferSlot background;
  BackgroundKind backgroundKind = BackgroundKind::None;
  bool stallClockRunning = false;
  _dword stallStart = 0; // tick when the progress was first seen stuck
  TransferSlot hall;

private:
  bool WriteFinishedBlock(TransferSlot& slot, bool expand);
  TickClock mClock;
};

} // namespace Zolva
