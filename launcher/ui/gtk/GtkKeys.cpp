/*
 * Translates between GDK keyvals and the port's Key values, and turns GDK state masks into the
 * port's modifier and button bits. Letters, digits, F1–F12 and keypad digits are mapped by their
 * offset within contiguous ranges on both sides. Every other key goes through one lookup table,
 * searched in either direction.
 */
#include "launcher/ui/gtk/GtkKeys.h"

#include "launcher/ui/Events.h"

#include <gdk/gdk.h>

namespace Zolva::Ui {

namespace {

// Several keyvals share a Key, such as Return and KP_Enter or left and right Shift. The reverse
// search returns the first one listed, so GdkFromKey(Key::Enter) gives GDK_KEY_Return.
const struct {
  unsigned keyval;
  Key key;
} kTable[] = {
    {GDK_KEY_Return, Key::Enter},
    {GDK_KEY_KP_Enter, Key::Enter},
    {GDK_KEY_Escape, Key::Escape},
    {GDK_KEY_Tab, Key::Tab},
    {GDK_KEY_ISO_Left_Tab, Key::Tab},
    {GDK_KEY_BackSpace, Key::Backspace},
    {GDK_KEY_space, Key::Space},
    {GDK_KEY_Left, Key::Left},
    {GDK_KEY_Right, Key::Right},
    {GDK_KEY_Up, Key::Up},
    {GDK_KEY_Down, Key::Down},
    {GDK_KEY_Home, Key::Home},
    {GDK_KEY_End, Key::End},
    {GDK_KEY_Page_Up, Key::PageUp},
    {GDK_KEY_Page_Down, Key::PageDown},
    {GDK_KEY_Insert, Key::Insert},
    {GDK_KEY_Delete, Key::Delete},
    {GDK_KEY_Shift_L, Key::Shift},
    {GDK_KEY_Shift_R, Key::Shift},
    {GDK_KEY_Control_L, Key::Control},
    {GDK_KEY_Control_R, Key::Control},
    {GDK_KEY_Alt_L, Key::Alt},
    {GDK_KEY_Alt_R, Key::Alt},
    {GDK_KEY_Pause, Key::Pause},
    {GDK_KEY_Caps_Lock, Key::CapsLock},
    {GDK_KEY_Print, Key::PrintScreen},
    {GDK_KEY_KP_Multiply, Key::NumpadMultiply},
    {GDK_KEY_KP_Add, Key::NumpadAdd},
    {GDK_KEY_KP_Subtract, Key::NumpadSubtract},
    {GDK_KEY_KP_Decimal, Key::NumpadDecimal},
    {GDK_KEY_KP_Divide, Key::NumpadDivide},
    {GDK_KEY_semicolon, Key::Semicolon},
    {GDK_KEY_equal, Key::Equals},
    {GDK_KEY_comma, Key::Comma},
    {GDK_KEY_minus, Key::Minus},
    {GDK_KEY_period, Key::Period},
    {GDK_KEY_slash, Key::Slash},
    {GDK_KEY_grave, Key::Backquote},
    {GDK_KEY_bracketleft, Key::BracketLeft},
    {GDK_KEY_backslash, Key::Backslash},
    {GDK_KEY_bracketright, Key::BracketRight},
    {GDK_KEY_apostrophe, Key::Quote},
};

} // namespace

Key KeyFromGdk(unsigned keyval) {
  const unsigned lower = gdk_keyval_to_lower(keyval);
  // Letters are lowered first, so 'Q' and 'q' give the same Key. For example, GDK_KEY_Q lowers to
  // GDK_KEY_q, 16 past GDK_KEY_a, which gives Key::A + 16.
  if (lower >= GDK_KEY_a && lower <= GDK_KEY_z) return Key(int(Key::A) + int(lower - GDK_KEY_a));
  // Digits are checked without lowering. A shifted digit arrives as its symbol's keyval, which is
  // looked up in the table and becomes Key::Unknown when it is not listed.
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return Key(int(Key::Digit0) + int(keyval - GDK_KEY_0));
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) return Key(int(Key::F1) + int(keyval - GDK_KEY_F1));
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) return Key(int(Key::Numpad0) + int(keyval - GDK_KEY_KP_0));
  for (const auto& entry : kTable)
    if (entry.keyval == keyval) return entry.key;
  return Key::Unknown;
}

unsigned GdkFromKey(Key key) {
  const int k = int(key);
  // Letters always map back to their lowercase keyvals, whatever case was pressed.
  if (k >= int(Key::A) && k <= int(Key::Z)) return GDK_KEY_a + unsigned(k - int(Key::A));
  if (k >= int(Key::Digit0) && k <= int(Key::Digit9)) return GDK_KEY_0 + unsigned(k - int(Key::Digit0));
  if (k >= int(Key::F1) && k <= int(Key::F12)) return GDK_KEY_F1 + unsigned(k - int(Key::F1));
  if (k >= int(Key::Numpad0) && k <= int(Key::Numpad9)) return GDK_KEY_KP_0 + unsigned(k - int(Key::Numpad0));
  for (const auto& entry : kTable)
    if (entry.key == key) return entry.keyval;
  // 0 means the Key has no GDK keyval; RegisterHotKey treats this as failure.
  return 0;
}

unsigned ModifiersFromGdk(unsigned state) {
  unsigned modifiers = 0;
  // Only Shift, Control and Mod1 are read; Caps Lock, Num Lock and any other bits are dropped.
  if (state & GDK_SHIFT_MASK) modifiers |= kModifierShift;
  if (state & GDK_CONTROL_MASK) modifiers |= kModifierControl;
  if (state & GDK_MOD1_MASK) modifiers |= kModifierAlt;
  return modifiers;
}

unsigned ButtonsFromGdk(unsigned state) {
  unsigned buttons = 0;
  if (state & GDK_BUTTON1_MASK) buttons |= kButtonLeft;
  if (state & GDK_BUTTON3_MASK) buttons |= kButtonRight;
  // In GDK, button 2 is the middle button and button 3 the right one, hence the crossed mapping.
  if (state & GDK_BUTTON2_MASK) buttons |= kButtonMiddle;
  return buttons;
}

} // namespace Zolva::Ui
