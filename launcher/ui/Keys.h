#pragma once
// Keys and hot keys in the port's own terms. A backend maps its key symbols onto Key; the
// stored form of a hot key (what scripts and "mcconfig.ini" keep) is converted in
// launcher/window/Win32Input.h, the one place that knows virtual-key numbers.
namespace Zolva::Ui {

enum class Key : int {
  Unknown = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Enter, Escape, Tab, Backspace, Space, Left, Right, Up, Down, Home, End, PageUp, PageDown,
  Insert, Delete, Shift, Control, Alt, Pause, CapsLock, PrintScreen,
  Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
  NumpadMultiply, NumpadAdd, NumpadSubtract, NumpadDecimal, NumpadDivide,
  Semicolon, Equals, Comma, Minus, Period, Slash, Backquote, BracketLeft, Backslash, BracketRight,
  Quote,
};

enum Modifier : unsigned { kModifierShift = 1, kModifierControl = 2, kModifierAlt = 4 };

struct HotKey {
  unsigned modifiers = 0;   // kModifier* bits
  Key key = Key::Unknown;
  bool IsSet() const { return key != Key::Unknown || modifiers != 0; }
  bool operator==(const HotKey&) const = default;
};

} // namespace Zolva::Ui
