#pragma once
// Driving a loaded plug-in once per idle pass: focus changes, the update and render calls and
// the messages the shell passes on. The window system's answers come in as plain values, so the
// rules run the same on every platform.
#include "launcher/loader/LoaderModule.h"

namespace Zolva {

// Which window has the keyboard focus, as seen from the game window.
enum class KeyboardFocus {
  GameWindow, // the game window itself
  Ancestor, // one of its ancestors (the main window, the page around it)
  Elsewhere, // another window, or none
};

class LoaderDriver {
public:
  struct Tick {
    bool firstFrame = false; // the plug-in drew its first frame in this pass (timer 1 ends)
    _dword sleepMs = 0; // alertable sleep the caller owes while the game lacks focus
  };

  // One pass. elapsedMs: time since the previous pass; topMinimised: the top-level window is
  // minimised. Nothing is called once rejected or when no module is loaded.
  Tick Step(const LoaderModule& loader, _dword elapsedMs, KeyboardFocus focus, bool topMinimised);

  // The plug-in's answer to a window message; 0 until it runs, and after rejection.
  int ForwardMessage(const LoaderModule& loader, unsigned int message, ZolvaFirstParam first, ZolvaSecondParam second);

  void Reject() { mRejected = true; }
  void Reset() { *this = LoaderDriver(); }

  bool Running() const { return mRunning; }
  bool Rejected() const { return mRejected; }
  int FocusState() const { return mFocusState; }

private:
  bool mRunning = false;
  bool mRejected = false;
  int mFocusState = -1; // -1 not yet known, 0 the game lacks focus, 1 it has it
};

} // namespace Zolva
