/*
 * Hosts the loader plug-in for one game window. The calls run in order: setLoaderSource and
 * prepareLoaderData fix the source and the file path, and addLoaderParam collects parameters.
 * prepareGameWindow then finds a ready file or starts a download, which pollLoaderDownload
 * advances each pass until the file is stored. loadLoader checks and loads the file and then
 * fetches the revocation list into the same mDownload and mBuffer. tickLoader drives the plug-in
 * and the loading animation, and resetLoaderHost restores the initial state except settings and
 * resourceModule.
 */
#include "launcher/loader/LoaderHost.h"

#include "Common/Compression.h"
#include "Common/Output.h"
#include "Common/StringFormatter.h"
#include "launcher/loader/LoaderFile.h"
#include "launcher/loader/LoaderSource.h"
#include "launcher/loader/RevocationList.h"
#include "Platform/FileSystem.h"
#include "Platform/Resources.h"
#include "Platform/Time.h"
#include "Storage/HttpFetch.h"

#include <functional>
#include <thread>

namespace Zolva {

namespace {

constexpr _dword kMinimumRevocationBytes = 16;
constexpr int kStatusBoxWidth = 400;
constexpr int kStatusBoxHeight = 60;
constexpr int kSmallFontSize = 10;
constexpr int kLargeFontSize = 13;
constexpr const char16_t* kFontFace = u"Arial";

// The thread id's hash is cut to 32 bits; it only serves to make the in-use file name distinct.
_dword CurrentThreadNumber() { return static_cast<_dword>(std::hash<std::thread::id>{}(std::this_thread::get_id())); }

#ifdef _WIN32
constexpr const char16_t* kPathSeparator = u"\\";
#else
constexpr const char16_t* kPathSeparator = u"/";
#endif

bool PathExists(const WString& path) { return FileExists(path) || DirectoryExists(path); }

} // namespace

// Seeding mLastTick makes the first pass's elapsed time count from construction.
LoaderHost::LoaderHost(Ui::IUiPort& ui) : mUi(ui) { mLastTick = GetTickMs(); }

LoaderHost::~LoaderHost() { resetLoaderHost(); }

void LoaderHost::setLoaderSource(const char16_t* url, const char16_t* md5) {
  mSource = CleanLoaderSource(url);
  mExpectedMd5 = md5 ? md5 : u"";
}

void LoaderHost::prepareLoaderData(const char16_t* appName, const WString& installDirectory, bool useCurrentDirectory) {
  // An empty or null application name falls back to the current folder.
  const bool current = useCurrentDirectory || appName == nullptr || *appName == 0;
  WString directory = current ? GetCurrentDir() : installDirectory;
  if (!directory.IsEmpty()) {
    CreateDirectoryTree(directory);
    EnterDirectory(directory);
  }
  // Where the system put us is where the file goes, even when it differs from the request.
  const WString actual = GetCurrentDir();
  if (!actual.IsEmpty()) directory = actual;
  // For example, "C:\\Games\\App" gives "C:\\Games\\App\\zolva3d.lod".
  mLoaderFile = directory + kPathSeparator + u"zolva3d.lod";
}

void LoaderHost::addLoaderParam(const char16_t* name, const char16_t* value) { mParams.Add(name, value); }

bool LoaderHost::prepareGameWindow(Ui::WindowId window) {
  mGameWindow = window;
  mTopWindow = window;
  // The outermost ancestor is kept so that tickLoader can ask whether the whole window is
  // minimised.
  for (Ui::WindowId parent = mUi.GetParent(window); parent != Ui::kNoWindow; parent = mUi.GetParent(parent))
    mTopWindow = parent;
  mUi.Send(window, kWmInvoke, reinterpret_cast<std::uintptr_t>(u"pluginok"), 0);
  // The animation resource is loaded once and kept across calls, because a non-empty block skips
  // the lookup.
  if (mLoadingImage.Size() == 0 && !LoadResourceBlock(resourceModule, u"IDR_LOADING", mLoadingImage))
    OutputTrace(u"[MC] No loading animation");
  // The loading timer starts on every path, including the ones that return false below.
  mUi.SetTimer(window, kLoadingTimerId, kLoadingTimerMs);
  if (mLoaderFile.IsEmpty()) return false;
  const WString ready = ReadyLoaderFile(mSource.CStr(), mExpectedMd5.CStr(), mLoaderFile.CStr());
  if (!ready.IsEmpty()) {
    mLoaderFile = ready;
    // A file that is ready at once shows as 100% on the loading screen.
    mDownloadProgress = 1.0f;
    return true;
  }
  // When mSource is empty, StartDownload does nothing, so no transfer begins.
  StartDownload();
  return false;
}

void LoaderHost::StopDownload() {
  if (mDownload != nullptr) {
    mDownload->Stop();
    delete mDownload;
    mDownload = nullptr;
  }
  mLoaderDownload = false;
}

void LoaderHost::StartDownload() {
  if (mSource.IsEmpty()) return;
  // The request handle and its Host header are created once per reset and reused for every host in
  // the rotation.
  if (mHeaders == nullptr) {
    mHeaders = createWebHandle();
    const WString host = LoaderSourceHost(mSource.CStr());
    if (!host.IsEmpty()) addWebHeader(mHeaders, StringFormatter::Format(u"Host: %ls", host.CStr()).CStr());
  }
  // The previous worker is stopped before mBuffer is cleared, so it cannot write into the fresh
  // buffer.
  StopDownload();
  mBuffer.Reset();
  mDownloadProgress = 0.0f;
  const WString url = LoaderRequestUrl(mSource.CStr(), mParams.alternativeHosts, mHostIndex);
  OutputTrace(u"[MC] Loader download: %ls", url.CStr());
  mDownload = fetchUrl(url.CStr(), &mBuffer, kWebAsync, 0, -1, mHeaders, nullptr, &mDownloadProgress);
  // This flag tells the loader transfer apart from the revocation transfer that loadLoader later
  // starts through mDownload.
  mLoaderDownload = mDownload != nullptr;
}

void LoaderHost::NextHost() {
  mHostIndex = NextLoaderHost(mHostIndex, mParams.alternativeHosts.Number());
  StartDownload();
  // Restarting the clock gives the next host its own full kHostSilenceMs.
  mDownloadStart = GetTickMs();
}

float LoaderHost::DownloadProgress() const { return readWebProgress(&mDownloadProgress); }

bool LoaderHost::pollLoaderDownload() {
  if (mLoaderFile.IsEmpty() || mDownload == nullptr || !mLoaderDownload || mDriver.Rejected()) return false;
  // The watchdog runs only while no progress at all is reported. For example, with a start at 1000
  // ms and still 0 at 6000 ms, the download moves to the next host.
  if (DownloadProgress() == 0.0f) {
    const _dword now = GetTickMs();
    if (mDownloadStart == 0)
      mDownloadStart = now;
    else if (now - mDownloadStart >= kHostSilenceMs)
      NextHost();
  }
  if (DownloadProgress() < 1.0f) return false;
  // The worker is done with the buffer once it reported 1.0; stopping it hands the bytes over
  // and makes sure the file is stored once, not on every pass.
  StopDownload();
  mDownloadStart = 0;
  if (!PrepareDownloadedLoader(mBuffer, mExpectedMd5.CStr())) {
    OutputTrace(u"[MC] Loader MD5 mismatch, next host");
    NextHost();
    return false;
  }
  // When the old file cannot be deleted, the new one goes under the in-use name and is removed at
  // reset.
  if (PathExists(mLoaderFile) && !DeleteFile(mLoaderFile.CStr())) {
    mLoaderFile = InUseLoaderName(mLoaderFile.CStr(), CurrentThreadNumber());
    mDeleteAtUnload = true;
  }
  if (!WriteBlockToFile(mBuffer.Data(), mBuffer.Size(), mLoaderFile.CStr())) {
    OutputTrace(u"[MC] Cannot write the loader file %ls", mLoaderFile.CStr());
    return false;
  }
  mDownloadProgress = 1.0f;
  return true;
}

bool LoaderHost::loadLoader() {
  // A refusal leaves its text in mStatusText, which the loading screen shows once the download is
  // complete.
  if (!AcceptLoaderFile(mLoaderFile.CStr(), settings.trust, mStatusText)) {
    OutputTrace(u"[MC] Loader refused: %ls", mStatusText.CStr());
    return false;
  }
  // Resetting the clock keeps the time spent on download and load out of the first Step's elapsed
  // time.
  mLastTick = GetTickMs();
  ZolvaWindow window = reinterpret_cast<ZolvaWindow>(mUi.NativeHandleOf(mGameWindow));
  mLastLoadResult = mModule.Load(mLoaderFile.CStr(), window, mParams, RunningAsMicroClient());
  if (mLastLoadResult != LoaderLoadResult::Loaded) return false;
  // mLoaderDownload is false from here on, so pollLoaderDownload ignores the revocation transfer
  // and StepRevocation picks it up.
  StopDownload();
  mBuffer.Reset();
  mRevocationProgress = 0.0f;
  if (!settings.revocationListUrl.IsEmpty())
    mDownload =
        fetchUrl(settings.revocationListUrl.CStr(), &mBuffer, kWebAsync, 0, -1, nullptr, nullptr, &mRevocationProgress);
  return true;
}

KeyboardFocus LoaderHost::CurrentFocus() {
  const Ui::WindowId focus = mUi.GetForeground();
  // The game surface's own focus flag counts as game focus even when the foreground window
  // differs.
  if (mGameFocused || focus == mGameWindow) return KeyboardFocus::GameWindow;
  for (Ui::WindowId parent = mUi.GetParent(mGameWindow); parent != Ui::kNoWindow; parent = mUi.GetParent(parent))
    if (parent == focus) return KeyboardFocus::Ancestor;
  return KeyboardFocus::Elsewhere;
}

void LoaderHost::StepRevocation() {
  // This acts only on the revocation transfer, and only once it reports completion.
  if (mLoaderDownload || mDownload == nullptr || mDriver.Rejected() || readWebProgress(&mRevocationProgress) < 1.0f)
    return;
  StopDownload();
  mRevocationProgress = 0.0f;
  // A body under 16 bytes is treated as no list, and the loader keeps running.
  if (mBuffer.Size() < kMinimumRevocationBytes) return;
  WString message;
  if (!FindRevocation(mBuffer.Data(), mBuffer.Size(), GetFileDigest(mLoaderFile.CStr()), message)) return;
  mStatusText = RevocationStatusText(message, settings.trust.supportContact);
  OutputTrace(u"[MC] Loader revoked: %ls", mStatusText.CStr());
  // Rejecting first stops Step and ForwardMessage from calling into the module. The loading timer,
  // killed at the first frame, then starts again.
  mDriver.Reject();
  unloadLoader();
  mUi.SetTimer(mGameWindow, kLoadingTimerId, kLoadingTimerMs);
}

void LoaderHost::tickLoader() {
  const _dword now = GetTickMs();
  const _dword elapsed = now - mLastTick;
  mLastTick = now;
  if (mModule.IsLoaded() && !mDriver.Rejected()) {
    const LoaderDriver::Tick tick = mDriver.Step(mModule, elapsed, CurrentFocus(), mUi.IsMinimized(mTopWindow));
    // The pause the driver asks for while the game lacks focus is spent waiting for window events.
    if (tick.sleepMs != 0) mUi.WaitForEvents(tick.sleepMs);
    if (tick.firstFrame) mUi.KillTimer(mGameWindow, kLoadingTimerId);
  }
  StepRevocation();
  if (!ShowsLoadingScreen() || mGameWindow == Ui::kNoWindow) return;
  if (mLoadingImage.Size() > 0) {
    mAnimationClock += elapsed;
    // Leftover time is dropped at each step. With kFrameMs at 83, the frame advances once more
    // than 83 ms have built up, and wraps from 23 back to 0.
    if (mAnimationClock > kFrameMs) {
      mAnimationClock = 0;
      mAnimationFrame = (mAnimationFrame + 1) % kAnimationFrames;
    }
  }
  mUi.Invalidate(mGameWindow, mUi.GetClientRect(mGameWindow));
}

// The loading screen shows until the plug-in's first frame and again after a rejection.
bool LoaderHost::ShowsLoadingScreen() const { return !mDriver.Running() || mDriver.Rejected(); }

void LoaderHost::PaintLoadingScreen(Ui::ICanvas& canvas, const Ui::Rect& client) {
  if (!ShowsLoadingScreen()) return;
  canvas.FillRect(client, kLoadingBackground);
  const int x = (client.Width() - 2) / 2;
  const int y = (client.Height() - 2) / 2;
  // Without an image this stays an empty rectangle at the centre, so the percentage is centred on
  // that point.
  Ui::Rect picture{x, y, x, y};
  if (mLoadingImage.Size() > 0) {
    // The canvas keeps the animation's frames; the frame counter paces the steps.
    if (const int image = canvas.LoadImage(mLoadingImage.Data(), mLoadingImage.Size())) {
      const int frames = canvas.ImageFrameCount(image);
      // The counter is taken modulo the image's own frame count; for example, frame 17 with 12
      // frames selects frame 5.
      canvas.SelectImageFrame(image, frames > 0 ? mAnimationFrame % frames : 0);
      const Ui::Size size = canvas.ImageSize(image);
      picture = {x, y, x + size.width, y + size.height};
      canvas.DrawImage(image, picture, nullptr);
    }
  }
  // For example, a progress of 0.42 is printed as " 42%".
  const WString progress = StringFormatter::Format(u"%3.0f%%", double(DownloadProgress()) * 100.0);
  canvas.DrawText(progress.CStr(), picture, kFontFace, kSmallFontSize, kTextColour, Ui::kTextCenter | Ui::kTextMiddle);
  // The status appears when the download is complete but nothing is loaded (a refusal or failed
  // load), or after revocation.
  if ((!mModule.IsLoaded() && DownloadProgress() >= 1.0f) || mDriver.Rejected()) {
    const int middle = (picture.left + picture.right) / 2;
    const Ui::Rect box{middle - kStatusBoxWidth / 2, picture.bottom, middle + kStatusBoxWidth / 2,
                       picture.bottom + kStatusBoxHeight};
    canvas.DrawText(StringFormatter::Format(u"%ls", mStatusText.CStr()).CStr(), box, kFontFace, kLargeFontSize,
                    kTextColour, Ui::kTextCenter);
  }
}

int LoaderHost::forwardMessage(unsigned int message, ZolvaFirstParam first, ZolvaSecondParam second) {
  return mDriver.ForwardMessage(mModule, message, first, second);
}

void LoaderHost::unloadLoader() { mModule.Unload(); }

void LoaderHost::resetLoaderHost() {
  unloadLoader();
  mLoadingImage.Reset();
  // The download's worker may be inside a transfer on this handle: stop it before the handle goes.
  StopDownload();
  if (mHeaders != nullptr) {
    releaseWebHandle(mHeaders);
    mHeaders = nullptr;
  }
  // The in-use copy is deleted only after unloadLoader, once the module is unloaded.
  if (mDeleteAtUnload && !mLoaderFile.IsEmpty()) DeleteFile(mLoaderFile.CStr());
  if (mGameWindow != Ui::kNoWindow && mUi.WindowExists(mGameWindow)) mUi.KillTimer(mGameWindow, kLoadingTimerId);
  mGameWindow = mTopWindow = Ui::kNoWindow;
  mSource = mExpectedMd5 = mLoaderFile = mStatusText = WString();
  mDeleteAtUnload = false;
  mRevocationProgress = mDownloadProgress = 0.0f;
  mGameFocused = false;
  mDriver.Reset();
  mLastLoadResult = LoaderLoadResult::OpenFailed;
  mAnimationFrame = 0;
  mAnimationClock = 0;
  mBuffer.Reset();
  mDownloadStart = 0;
  mHostIndex = 0;
  mParams.Clear();
  // Seeding the clock again keeps the next session's first elapsed time from counting the idle
  // time before it.
  mLastTick = GetTickMs();
}

} // namespace Zolva
