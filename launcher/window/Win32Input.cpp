/*
 * Translates between the port's Ui::Key values and Win32 virtual-key codes through two tables,
 * contiguous runs first and then named keys, and builds the hot-key box's code from them.
 * ToPluginMessages turns one port event into up to three Win32-numbered messages. Key events go
 * through KeyMessages; everything else goes through WindowMessage and PointerMessage, which pack
 * coordinates into lparam and flags into wparam.
 */
#include "launcher/window/Win32Input.h"

#include <iterator>

namespace Zolva {

namespace {

struct KeyCode {
  Ui::Key key;
  _dword virtualKey;
};

// Keys whose virtual codes are not consecutive with their neighbours, searched linearly after
// kRuns.
constexpr KeyCode kNamedKeys[] = {
    {Ui::Key::Enter, 0x0D},
    {Ui::Key::Escape, 0x1B},
    {Ui::Key::Tab, 0x09},
    {Ui::Key::Backspace, 0x08},
    {Ui::Key::Space, 0x20},
    {Ui::Key::Left, 0x25},
    {Ui::Key::Up, 0x26},
    {Ui::Key::Right, 0x27},
    {Ui::Key::Down, 0x28},
    {Ui::Key::Home, 0x24},
    {Ui::Key::End, 0x23},
    {Ui::Key::PageUp, 0x21},
    {Ui::Key::PageDown, 0x22},
    {Ui::Key::Insert, 0x2D},
    {Ui::Key::Delete, 0x2E},
    {Ui::Key::Shift, 0x10},
    {Ui::Key::Control, 0x11},
    {Ui::Key::Alt, 0x12},
    {Ui::Key::Pause, 0x13},
    {Ui::Key::CapsLock, 0x14},
    {Ui::Key::PrintScreen, 0x2C},
    {Ui::Key::NumpadMultiply, 0x6A},
    {Ui::Key::NumpadAdd, 0x6B},
    {Ui::Key::NumpadSubtract, 0x6D},
    {Ui::Key::NumpadDecimal, 0x6E},
    {Ui::Key::NumpadDivide, 0x6F},
    {Ui::Key::Semicolon, 0xBA},
    {Ui::Key::Equals, 0xBB},
    {Ui::Key::Comma, 0xBC},
    {Ui::Key::Minus, 0xBD},
    {Ui::Key::Period, 0xBE},
    {Ui::Key::Slash, 0xBF},
    {Ui::Key::Backquote, 0xC0},
    {Ui::Key::BracketLeft, 0xDB},
    {Ui::Key::Backslash, 0xDC},
    {Ui::Key::BracketRight, 0xDD},
    {Ui::Key::Quote, 0xDE},
};

// Keys laid out in runs: letters, digits, function keys, the numeric pad.
struct KeyRun {
  Ui::Key first, last;
  _dword firstCode;
};
// Each run relies on the Ui::Key enumerators from first to last being consecutive, matching
// consecutive virtual codes; F1 to F12 map to 0x70 to 0x7B.
constexpr KeyRun kRuns[] = {
    {Ui::Key::A, Ui::Key::Z, 0x41},
    {Ui::Key::Digit0, Ui::Key::Digit9, 0x30},
    {Ui::Key::F1, Ui::Key::F12, 0x70},
    {Ui::Key::Numpad0, Ui::Key::Numpad9, 0x60},
};

// Hot-key box modifier bits.
constexpr _dword kBoxShift = 1, kBoxControl = 2, kBoxAlt = 4;

// Window messages and their parameters as the plug-in receives them.
constexpr _dword kWmMove = 0x0003, kWmSize = 0x0005, kWmActivate = 0x0006, kWmSetFocus = 0x0007, kWmKillFocus = 0x0008,
                 kWmClose = 0x0010, kWmKeyDown = 0x0100, kWmKeyUp = 0x0101, kWmChar = 0x0102, kWmTimer = 0x0113,
                 kWmMouseMove = 0x0200, kWmLButtonDown = 0x0201, kWmRButtonDown = 0x0204, kWmMButtonDown = 0x0207,
                 kWmMouseWheel = 0x020A, kWmMouseLeave = 0x02A3;
// Flags as they appear in a mouse message's wparam; Alt has no flag here.
constexpr std::uintptr_t kMkLButton = 0x01, kMkRButton = 0x02, kMkShift = 0x04, kMkControl = 0x08, kMkMButton = 0x10;
constexpr int kWheelDelta = 120;

// Each value keeps only its low 16 bits, x in the low word and y in the high word: x = 300, y = 5
// packs to 0x0005012C.
std::intptr_t Pack(int low, int high) { return std::intptr_t((high & 0xFFFF) << 16 | (low & 0xFFFF)); }

std::uintptr_t MouseFlags(const Ui::PointerEvent& p) {
  std::uintptr_t flags = 0;
  if (p.buttons & Ui::kButtonLeft) flags |= kMkLButton;
  if (p.buttons & Ui::kButtonRight) flags |= kMkRButton;
  if (p.buttons & Ui::kButtonMiddle) flags |= kMkMButton;
  if (p.modifiers & Ui::kModifierShift) flags |= kMkShift;
  if (p.modifiers & Ui::kModifierControl) flags |= kMkControl;
  return flags;
}

// The left button's messages come first; right and middle follow at steps of three (down,
// up, double click).
_dword ButtonMessage(unsigned button, int offset) {
  // Any button other than right or middle is treated as left; offset 2 on the middle button gives
  // 0x0209.
  const _dword base = button == Ui::kButtonRight    ? kWmRButtonDown
                      : button == Ui::kButtonMiddle ? kWmMButtonDown
                                                    : kWmLButtonDown;
  return base + _dword(offset);
}

bool PointerMessage(const Ui::PointerEvent& p, PluginMessage& out) {
  out.wparam = MouseFlags(p);
  out.lparam = Pack(p.position.x, p.position.y);
  switch (p.action) {
    case Ui::PointerAction::Move:
      out.message = kWmMouseMove;
      return true;
    case Ui::PointerAction::Press:
      out.message = ButtonMessage(p.button, 0);
      return true;
    case Ui::PointerAction::Release:
      out.message = ButtonMessage(p.button, 1);
      return true;
    case Ui::PointerAction::DoubleClick:
      out.message = ButtonMessage(p.button, 2);
      return true;
    case Ui::PointerAction::Wheel:
      out.message = kWmMouseWheel;
      // The wheel amount in notches is scaled by 120 and stored as a signed 16-bit value in
      // wparam's high word, so -1 notch puts 0xFF88 there.
      out.wparam |= std::uintptr_t(_word(short(p.wheel * kWheelDelta))) << 16;
      return true;
    case Ui::PointerAction::Leave:
      out.message = kWmMouseLeave;
      // A leave message carries no flags or position, so the values filled in above are cleared.
      out.wparam = 0;
      out.lparam = 0;
      return true;
  }
  // Reached only for an action value outside the listed ones.
  return false;
}

} // namespace

_dword VirtualKeyOf(Ui::Key key) {
  for (const KeyRun& run : kRuns)
    if (key >= run.first && key <= run.last) return run.firstCode + _dword(int(key) - int(run.first));
  for (const KeyCode& named : kNamedKeys)
    if (named.key == key) return named.virtualKey;
  return 0;
}

Ui::Key KeyOfVirtualKey(_dword virtualKey) {
  for (const KeyRun& run : kRuns) {
    // Codes in a run's range map back by their offset from the first code, so 0x35 gives Digit5.
    const _dword count = _dword(int(run.last) - int(run.first)) + 1;
    if (virtualKey >= run.firstCode && virtualKey < run.firstCode + count)
      return Ui::Key(int(run.first) + int(virtualKey - run.firstCode));
  }
  for (const KeyCode& named : kNamedKeys)
    if (named.virtualKey == virtualKey) return named.key;
  return Ui::Key::Unknown;
}

Ui::HotKey HotKeyFromCode(_dword code) {
  Ui::HotKey key;
  // Only the low byte is the key and the next byte holds the box modifiers; any higher bits are
  // ignored.
  key.key = KeyOfVirtualKey(code & 0xFF);
  const _dword flags = (code >> 8) & 0xFF;
  if (flags & kBoxShift) key.modifiers |= Ui::kModifierShift;
  if (flags & kBoxControl) key.modifiers |= Ui::kModifierControl;
  if (flags & kBoxAlt) key.modifiers |= Ui::kModifierAlt;
  return key;
}

_dword CodeFromHotKey(const Ui::HotKey& key) {
  _dword flags = 0;
  if (key.modifiers & Ui::kModifierShift) flags |= kBoxShift;
  if (key.modifiers & Ui::kModifierControl) flags |= kBoxControl;
  if (key.modifiers & Ui::kModifierAlt) flags |= kBoxAlt;
  // Shift+F1 gives flags 1 and virtual key 0x70, so the code is 0x0170.
  return flags << 8 | VirtualKeyOf(key.key);
}

namespace {

// A key event: the key's own message (when it has a virtual key) and, on a press, the text it
// types. A text of more than a surrogate pair is not one key's text: it is not passed on.
PluginMessages KeyMessages(const Ui::KeyEvent& key) {
  PluginMessages out;
  // A key with no virtual code produces no key message but may still produce text.
  if (const _dword virtualKey = VirtualKeyOf(key.key); virtualKey != 0) {
    out.items[out.count].message = key.down ? kWmKeyDown : kWmKeyUp;
    out.items[out.count].wparam = virtualKey;
    ++out.count;
  }
  // Text longer than two units is dropped, so one key message plus at most two characters fill the
  // three slots.
  if (key.down && key.text.size() <= 2)
    for (const char16_t unit : key.text) {
      out.items[out.count].message = kWmChar;
      out.items[out.count].wparam = unit;
      ++out.count;
    }
  return out;
}

// Any other event: one message, or none.
bool WindowMessage(const Ui::Event& event, PluginMessage& out) {
  out = {};
  switch (event.kind) {
    case Ui::EventKind::Pointer:
      return PointerMessage(event.pointer, out);
    case Ui::EventKind::Size:
      out.message = kWmSize;
      // Win32's size-state numbering: 2 maximised, 1 minimised, 0 otherwise.
      out.wparam = event.sizeState == Ui::SizeState::Maximized   ? 2
                   : event.sizeState == Ui::SizeState::Minimized ? 1
                                                                 : 0;
      out.lparam = Pack(event.size.width, event.size.height);
      return true;
    case Ui::EventKind::Move:
      out.message = kWmMove;
      out.lparam = Pack(event.position.x, event.position.y);
      return true;
    case Ui::EventKind::Activate:
      out.message = kWmActivate;
      out.wparam = event.active ? 1 : 0;
      return true;
    case Ui::EventKind::Focus:
      out.message = event.active ? kWmSetFocus : kWmKillFocus;
      return true;
    case Ui::EventKind::Close:
      out.message = kWmClose;
      return true;
    case Ui::EventKind::Timer:
      out.message = kWmTimer;
      out.wparam = std::uintptr_t(event.id);
      return true;
    default:
      return false;
  }
}

} // namespace

PluginMessages ToPluginMessages(const Ui::Event& event) {
  // Key events are handled separately because one event may yield up to three messages.
  if (event.kind == Ui::EventKind::Key) return KeyMessages(event.key);
  PluginMessages out;
  // WindowMessage clears the slot first, so a refused event leaves count 0 and an empty first
  // item.
  if (WindowMessage(event, out.items[0])) out.count = 1;
  return out;
}

} // namespace Zolva
