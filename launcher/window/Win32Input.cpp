#include "launcher/window/Win32Input.h"

#include <iterator>

namespace Zolva {

namespace {

struct KeyCode {
  Ui::Key key;
  _dword virtualKey;
};

constexpr KeyCode cNamedKeys[] = {
    {Ui::Key::Enter, 0x0D},          {Ui::Key::Escape, 0x1B},         {Ui::Key::Tab, 0x09},
    {Ui::Key::Backspace, 0x08},      {Ui::Key::Space, 0x20},          {Ui::Key::Left, 0x25},
    {Ui::Key::Up, 0x26},             {Ui::Key::Right, 0x27},          {Ui::Key::Down, 0x28},
    {Ui::Key::Home, 0x24},           {Ui::Key::End, 0x23},            {Ui::Key::PageUp, 0x21},
    {Ui::Key::PageDown, 0x22},       {Ui::Key::Insert, 0x2D},         {Ui::Key::Delete, 0x2E},
    {Ui::Key::Shift, 0x10},          {Ui::Key::Control, 0x11},        {Ui::Key::Alt, 0x12},
    {Ui::Key::Pause, 0x13},          {Ui::Key::CapsLock, 0x14},       {Ui::Key::PrintScreen, 0x2C},
    {Ui::Key::NumpadMultiply, 0x6A}, {Ui::Key::NumpadAdd, 0x6B},      {Ui::Key::NumpadSubtract, 0x6D},
    {Ui::Key::NumpadDecimal, 0x6E},  {Ui::Key::NumpadDivide, 0x6F},   {Ui::Key::Semicolon, 0xBA},
    {Ui::Key::Equals, 0xBB},         {Ui::Key::Comma, 0xBC},          {Ui::Key::Minus, 0xBD},
    {Ui::Key::Period, 0xBE},         {Ui::Key::Slash, 0xBF},          {Ui::Key::Backquote, 0xC0},
    {Ui::Key::BracketLeft, 0xDB},    {Ui::Key::Backslash, 0xDC},      {Ui::Key::BracketRight, 0xDD},
    {Ui::Key::Quote, 0xDE},
};

// Keys laid out in runs: letters, digits, function keys, the numeric pad.
struct KeyRun {
  Ui::Key first, last;
  _dword firstCode;
};
constexpr KeyRun cRuns[] = {
    {Ui::Key::A, Ui::Key::Z, 0x41},
    {Ui::Key::Digit0, Ui::Key::Digit9, 0x30},
    {Ui::Key::F1, Ui::Key::F12, 0x70},
    {Ui::Key::Numpad0, Ui::Key::Numpad9, 0x60},
};

// Hot-key box modifier bits.
constexpr _dword cBoxShift = 1, cBoxControl = 2, cBoxAlt = 4;

// Window messages and their parameters as the plug-in receives them.
constexpr _dword cWmMove = 0x0003, cWmSize = 0x0005, cWmActivate = 0x0006, cWmSetFocus = 0x0007,
                 cWmKillFocus = 0x0008, cWmClose = 0x0010, cWmKeyDown = 0x0100, cWmKeyUp = 0x0101,
                 cWmChar = 0x0102, cWmTimer = 0x0113, cWmMouseMove = 0x0200, cWmLButtonDown = 0x0201,
                 cWmRButtonDown = 0x0204, cWmMButtonDown = 0x0207, cWmMouseWheel = 0x020A,
                 cWmMouseLeave = 0x02A3;
constexpr std::uintptr_t cMkLButton = 0x01, cMkRButton = 0x02, cMkShift = 0x04, cMkControl = 0x08,
                         cMkMButton = 0x10;
constexpr int cWheelDelta = 120;

std::intptr_t Pack(int low, int high) { return std::intptr_t((high & 0xFFFF) << 16 | (low & 0xFFFF)); }

std::uintptr_t MouseFlags(const Ui::PointerEvent& p) {
  std::uintptr_t flags = 0;
  if (p.buttons & Ui::cButtonLeft)
    flags |= cMkLButton;
  if (p.buttons & Ui::cButtonRight)
    flags |= cMkRButton;
  if (p.buttons & Ui::cButtonMiddle)
    flags |= cMkMButton;
  if (p.modifiers & Ui::cModifierShift)
    flags |= cMkShift;
  if (p.modifiers & Ui::cModifierControl)
    flags |= cMkControl;
  return flags;
}

// The left button's messages come first; right and middle follow at steps of three (down,
// up, double click).
_dword ButtonMessage(unsigned button, int offset) {
  const _dword base = button == Ui::cButtonRight ? cWmRButtonDown
                      : button == Ui::cButtonMiddle ? cWmMButtonDown
                                                    : cWmLButtonDown;
  return base + _dword(offset);
}

bool PointerMessage(const Ui::PointerEvent& p, PluginMessage& out) {
  out.wparam = MouseFlags(p);
  out.lparam = Pack(p.position.x, p.position.y);
  switch (p.action) {
  case Ui::PointerAction::Move: out.message = cWmMouseMove; return true;
  case Ui::PointerAction::Press: out.message = ButtonMessage(p.button, 0); return true;
  case Ui::PointerAction::Release: out.message = ButtonMessage(p.button, 1); return true;
  case Ui::PointerAction::DoubleClick: out.message = ButtonMessage(p.button, 2); return true;
  case Ui::PointerAction::Wheel:
    out.message = cWmMouseWheel;
    out.wparam |= std::uintptr_t(_word(short(p.wheel * cWheelDelta))) << 16;
    return true;
  case Ui::PointerAction::Leave:
    out.message = cWmMouseLeave;
    out.wparam = 0;
    out.lparam = 0;
    return true;
  }
  return false;
}

} // namespace

_dword VirtualKeyOf(Ui::Key key) {
  for (const KeyRun& run : cRuns)
    if (key >= run.first && key <= run.last)
      return run.firstCode + _dword(int(key) - int(run.first));
  for (const KeyCode& named : cNamedKeys)
    if (named.key == key)
      return named.virtualKey;
  return 0;
}

Ui::Key KeyOfVirtualKey(_dword virtualKey) {
  for (const KeyRun& run : cRuns) {
    const _dword count = _dword(int(run.last) - int(run.first)) + 1;
    if (virtualKey >= run.firstCode && virtualKey < run.firstCode + count)
      return Ui::Key(int(run.first) + int(virtualKey - run.firstCode));
  }
  for (const KeyCode& named : cNamedKeys)
    if (named.virtualKey == virtualKey)
      return named.key;
  return Ui::Key::Unknown;
}

Ui::HotKey HotKeyFromCode(_dword code) {
  Ui::HotKey key;
  key.key = KeyOfVirtualKey(code & 0xFF);
  const _dword flags = (code >> 8) & 0xFF;
  if (flags & cBoxShift)
    key.modifiers |= Ui::cModifierShift;
  if (flags & cBoxControl)
    key.modifiers |= Ui::cModifierControl;
  if (flags & cBoxAlt)
    key.modifiers |= Ui::cModifierAlt;
  return key;
}

_dword CodeFromHotKey(const Ui::HotKey& key) {
  _dword flags = 0;
  if (key.modifiers & Ui::cModifierShift)
    flags |= cBoxShift;
  if (key.modifiers & Ui::cModifierControl)
    flags |= cBoxControl;
  if (key.modifiers & Ui::cModifierAlt)
    flags |= cBoxAlt;
  return flags << 8 | VirtualKeyOf(key.key);
}

bool ToPluginMessage(const Ui::Event& event, PluginMessage& out) {
  out = {};
  switch (event.kind) {
  case Ui::EventKind::Pointer:
    return PointerMessage(event.pointer, out);
  case Ui::EventKind::Key:
    if (event.key.down && event.key.key == Ui::Key::Unknown && event.key.text.size() == 1) {
      out.message = cWmChar;
      out.wparam = event.key.text[0];
      return true;
    }
    out.message = event.key.down ? cWmKeyDown : cWmKeyUp;
    out.wparam = VirtualKeyOf(event.key.key);
    return out.wparam != 0;
  case Ui::EventKind::Size:
    out.message = cWmSize;
    out.wparam = event.sizeState == Ui::SizeState::Maximized ? 2 : event.sizeState == Ui::SizeState::Minimized ? 1 : 0;
    out.lparam = Pack(event.size.width, event.size.height);
    return true;
  case Ui::EventKind::Move:
    out.message = cWmMove;
    out.lparam = Pack(event.position.x, event.position.y);
    return true;
  case Ui::EventKind::Activate:
    out.message = cWmActivate;
    out.wparam = event.active ? 1 : 0;
    return true;
  case Ui::EventKind::Focus:
    out.message = event.active ? cWmSetFocus : cWmKillFocus;
    return true;
  case Ui::EventKind::Close:
    out.message = cWmClose;
    return true;
  case Ui::EventKind::Timer:
    out.message = cWmTimer;
    out.wparam = std::uintptr_t(event.id);
    return true;
  default:
    return false;
  }
}

} // namespace Zolva
