#pragma once
// Whose window has the desktop's keyboard focus, as the X server sees it: what tells another
// program in front from focus moving between our own windows or left with no one.
namespace Zolva::Ui {

enum class FocusHolder {
  ThisProgram, // one of our windows, or a window inside one of ours
  AnotherProgram, // a window another client made
  NoOne, // no window, the root, the pointer's window, or a display that is not X11
};

FocusHolder DesktopFocusHolder();

} // namespace Zolva::Ui
