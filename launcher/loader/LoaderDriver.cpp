/*
 * Turns the platform's focus and window answers into calls on the loaded plug-in. Step runs once
 * per idle pass and ForwardMessage carries messages. The driver keeps three flags: mRunning is set
 * at the first drawn frame, mRejected stops all calls until Reset, and mFocusState lets an
 * activation message go out only when focus changes.
 */
#include "launcher/loader/LoaderDriver.h"

namespace Zolva {

namespace {
constexpr _dword kUnfocusedSleepMs = 10;
constexpr _dword kMinimisedSleepMs = 100;
} // namespace

LoaderDriver::Tick LoaderDriver::Step(const LoaderModule& loader, _dword elapsedMs, KeyboardFocus focus,
                                      bool topMinimised) {
  Tick tick;
  const LoaderEntryPoints& entry = loader.Entry();
  // Returns the default tick: no sleep and no first frame.
  if (!loader.IsLoaded() || entry.update == nullptr || mRejected) return tick;

  switch (focus) {
    case KeyboardFocus::GameWindow:
      // Because mFocusState starts at -1, the first pass always reports the focus state it sees.
      if (mFocusState != 1) {
        mFocusState = 1;
        ForwardMessage(loader, ZOLVA_WM_ACTIVATE, 1, 0);
      }
      break;
    case KeyboardFocus::Ancestor:
      // Focus on an ancestor keeps the last state and asks for no sleep.
      break;
    case KeyboardFocus::Elsewhere:
      if (mFocusState != 0) {
        mFocusState = 0;
        ForwardMessage(loader, ZOLVA_WM_ACTIVATE, 0, 0);
      }
      // A game in the background gives the processor back every pass.
      tick.sleepMs = topMinimised ? kMinimisedSleepMs : kUnfocusedSleepMs;
      break;
  }

  // Render is called only in passes where update returns non-zero; the first such pass flags
  // firstFrame exactly once.
  if (entry.update(loader.Window(), elapsedMs) != 0) {
    if (!mRunning) {
      mRunning = true;
      tick.firstFrame = true;
    }
    entry.render(loader.Window());
  }
  return tick;
}

int LoaderDriver::ForwardMessage(const LoaderModule& loader, unsigned int message, ZolvaFirstParam first,
                                 ZolvaSecondParam second) {
  // Messages are held back until the first frame has been drawn, then answer 0 again after
  // rejection.
  if (!mRunning || mRejected || !loader.IsLoaded() || loader.Entry().message == nullptr) return 0;
  return loader.Entry().message(loader.Window(), message, first, second);
}

} // namespace Zolva
