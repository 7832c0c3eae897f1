#pragma once
// The shell's side of the loader plug-in: where the loader file comes from, its download with
// host rotation, its checks, loading and driving it each idle pass, the loading screen, the
// revocation of a build and the unload. One instance per shell; everything runs on the UI
// thread except the transfers, which report through the progress floats only.
#include "Common/MemoryBlock.h"
#include "launcher/loader/LoaderAcceptance.h"
#include "launcher/loader/LoaderDriver.h"
#include "launcher/loader/LoaderModule.h"
#include "launcher/loader/LoaderParams.h"
#include "launcher/ui/UiPort.h"

namespace Zolva {

class WorkerThread;

// The settings that decide which loader builds may run and where revocations come from.
struct LoaderHostSettings {
  LoaderTrust trust;
  WString revocationListUrl;
};

class LoaderHost {
public:
  static constexpr _dword kLoadingTimerId = 1;
  static constexpr _dword kLoadingTimerMs = 100;
  static constexpr _dword kHostSilenceMs = 5000; // no progress for this long: next host
  static constexpr _dword kFrameMs = 83; // loading animation step
  static constexpr int kAnimationFrames = 24;
  static constexpr _dword kLoadingBackground = 0xFF111111u;
  static constexpr _dword kTextColour = 0xFFFFFFFFu;

  explicit LoaderHost(Ui::IUiPort& ui);
  ~LoaderHost();
  LoaderHost(const LoaderHost&) = delete;
  LoaderHost& operator=(const LoaderHost&) = delete;

  LoaderHostSettings settings; // read from the launcher script; kept across resets
  void* resourceModule = nullptr; // where "IDR_LOADING" is looked up; null: the program

  void setLoaderSource(const char16_t* url, const char16_t* md5);
  // installDirectory: the install directory for the application name (used unless the name is
  // empty or useCurrentDirectory is set).
  void prepareLoaderData(const char16_t* appName, const WString& installDirectory, bool useCurrentDirectory);
  void addLoaderParam(const char16_t* name, const char16_t* value);
  // True when the loader file can be loaded now; otherwise its download has started.
  bool prepareGameWindow(Ui::WindowId window);
  bool pollLoaderDownload();
  bool loadLoader();
  void tickLoader();
  int forwardMessage(unsigned int message, ZolvaFirstParam first, ZolvaSecondParam second);
  void unloadLoader();
  void resetLoaderHost();

  // The game surface's share: keyboard focus on the game window itself, and its paint pass.
  void SetGameWindowFocused(bool focused) { mGameFocused = focused; }
  void PaintLoadingScreen(Ui::ICanvas& canvas, const Ui::Rect& client);

  // Read-only views for the shell and its tests.
  const WString& Source() const { return mSource; }
  const WString& LoaderFile() const { return mLoaderFile; }
  const WString& StatusText() const { return mStatusText; }
  bool IsLoaded() const { return mModule.IsLoaded(); }
  bool IsRunning() const { return mDriver.Running(); }
  bool IsRejected() const { return mDriver.Rejected(); }
  bool DeleteAtUnload() const { return mDeleteAtUnload; }
  bool Downloading() const { return mDownload != nullptr; }
  int HostIndex() const { return mHostIndex; }
  int AnimationFrame() const { return mAnimationFrame; }
  float DownloadProgress() const;
  Ui::WindowId GameWindow() const { return mGameWindow; }
  LoaderLoadResult LastLoadResult() const { return mLastLoadResult; }

private:
  void StartDownload();
  void StopDownload();
  void NextHost();
  void StepRevocation();
  KeyboardFocus CurrentFocus();
  bool ShowsLoadingScreen() const;

  Ui::IUiPort& mUi;
  Ui::WindowId mGameWindow = Ui::kNoWindow;
  Ui::WindowId mTopWindow = Ui::kNoWindow;
  WString mSource;
  WString mExpectedMd5;
  WString mLoaderFile;
  bool mDeleteAtUnload = false;
  float mRevocationProgress = 0.0f;
  bool mLoaderDownload = false; // the running transfer fetches the loader (not the revocation list)
  bool mGameFocused = false;
  LoaderModule mModule;
  LoaderDriver mDriver;
  LoaderLoadResult mLastLoadResult = LoaderLoadResult::OpenFailed;
  MemoryBlock mLoadingImage; // the "IDR_LOADING" file; each canvas decodes it for itself
  int mAnimationFrame = 0;
  _dword mAnimationClock = 0;
  _dword mLastTick = 0;
  float mDownloadProgress = 0.0f;
  WorkerThread* mDownload = nullptr;
  void* mHeaders = nullptr; // the request handle carrying "Host: %ls"
  MemoryBlock mBuffer;
  WString mStatusText;
  _dword mDownloadStart = 0;
  int mHostIndex = 0;
  LoaderParams mParams;
};

} // namespace Zolva
