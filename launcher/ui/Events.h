#pragma once
// What a window system tells a window, in the port's own terms. Backends translate their
// system's input and window-life notifications into these; the models never see a system
// message number.
#include "Common/Types.h"
#include "launcher/ui/Keys.h"

#include <cstdint>
#include <string>

namespace Zolva::Ui {

struct Point {
  int x = 0, y = 0;
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool operator==(const Rect&) const = default;
};

// The smallest rectangle holding both; an empty one adds nothing.
Rect Union(const Rect& a, const Rect& b);
// The common part; empty when they do not meet.
Rect Intersection(const Rect& a, const Rect& b);

struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

// Widths a window model draws itself around its client area (title bar included in top).
struct Insets {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool IsZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  bool operator==(const Insets&) const = default;
};

// ---- hit testing: the model's answer to "what is under this point of the window" ----
enum class HitKind { Client, Caption, Edge, Item, SystemButton };
enum class Edge { Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };
enum class SystemButton { Minimize, Maximize, Close };

struct HitResult {
  HitKind kind = HitKind::Client;
  int value = 0; // the Edge, the item id or the SystemButton

  static HitResult Client() { return {HitKind::Client, 0}; }
  static HitResult Caption() { return {HitKind::Caption, 0}; }
  static HitResult AtEdge(Edge edge) { return {HitKind::Edge, int(edge)}; }
  static HitResult AtItem(int id) { return {HitKind::Item, id}; }
  static HitResult AtSystemButton(SystemButton button) { return {HitKind::SystemButton, int(button)}; }
  bool operator==(const HitResult&) const = default;
};

// ---- events ----
enum class PointerAction { Move, Press, Release, DoubleClick, Wheel, Leave };
enum PointerButton : unsigned { kButtonNone = 0, kButtonLeft = 1, kButtonRight = 2, kButtonMiddle = 4 };

struct PointerEvent {
  PointerAction action = PointerAction::Move;
  Point position; // window coordinates: the window's outer top-left corner is 0,0
  unsigned button = 0; // the button that changed (press, release, double click)
  unsigned buttons = 0; // the buttons held after the event
  unsigned modifiers = 0; // kModifier* bits
  int wheel = 0; // wheel steps, positive away from the user
};

struct KeyEvent {
  bool down = true;
  Key key = Key::Unknown;
  unsigned modifiers = 0;
  std::u16string text; // what the key types, if anything
};

enum class SizeState { Normal, Maximized, Minimized };

enum class EventKind {
  Pointer,
  Key,
  Size,
  Move,
  Activate,
  Focus,
  Close,
  Timer,
  HotKey,
  Command,
  Tray,
};

struct Event {
  EventKind kind = EventKind::Pointer;
  PointerEvent pointer; // Pointer
  KeyEvent key; // Key
  Size size; // Size: the window's new outer size
  SizeState sizeState = SizeState::Normal;
  Point position; // Move: the window's new top-left (parent or screen coordinates)
  bool active = false; // Activate, Focus
  int id = 0; // Timer, HotKey, Command (menu entry), Tray (icon id)
  PointerAction trayAction = PointerAction::Move; // Tray: what the pointer did on the icon
  unsigned trayButton = 0;

  static Event Pointer(const PointerEvent& p) {
    Event e;
    e.kind = EventKind::Pointer;
    e.pointer = p;
    return e;
  }
  static Event Key(const KeyEvent& k) {
    Event e;
    e.kind = EventKind::Key;
    e.key = k;
    return e;
  }
  static Event Sized(Size s, SizeState state) {
    Event e;
    e.kind = EventKind::Size;
    e.size = s;
    e.sizeState = state;
    return e;
  }
  static Event Moved(Point p) {
    Event e;
    e.kind = EventKind::Move;
    e.position = p;
    return e;
  }
  static Event Activated(bool on) {
    Event e;
    e.kind = EventKind::Activate;
    e.active = on;
    return e;
  }
  static Event Focused(bool on) {
    Event e;
    e.kind = EventKind::Focus;
    e.active = on;
    return e;
  }
  static Event CloseRequest() {
    Event e;
    e.kind = EventKind::Close;
    return e;
  }
  static Event WithId(EventKind kind, int id) {
    Event e;
    e.kind = kind;
    e.id = id;
    return e;
  }
};

} // namespace Zolva::Ui
