/*
 * Implements the frame window as a UI-port handler: it creates its window, keeps the script's
 * buttons, labels, bars and native controls, and paints them all through PaintFrame. Pointer
 * events reach OnEvent, pass to OnPointer, and go through the FrameSkin button rules. The
 * rectangles of buttons whose state changed are invalidated, and fired buttons go to
 * clickCallback. Move and Activate events keep the companion window at its offset from the frame.
 */
#include "launcher/window/FrameWindow.h"

#include "launcher/window/FrameSkin.h"
#include "launcher/window/RegionData.h"
#include "launcher/window/Win32Input.h"

namespace Zolva {

// Only a window that Create actually made is destroyed. mAlive goes away with the object, which
// expires the weak copy a running OnPointer holds.
FrameWindow::~FrameWindow() {
  if (window != Ui::kNoWindow) mUi.DestroyWindow(window);
}

// Style mapping: 0 is a layered pop-up, 1 is an opaque pop-up, 2 is a tool window, and any other
// value is overlapped.
bool FrameWindow::Create(int width, int height, const char16_t* title, int x, int y, int style) {
  Ui::WindowSpec spec;
  spec.windowClass = Ui::WindowClass::Frame;
  spec.kind = style == 0 || style == 1 ? Ui::WindowKind::Popup
              : style == 2             ? Ui::WindowKind::ToolWindow
                                       : Ui::WindowKind::Overlapped;
  // The size becomes right and bottom edges: x 10, y 20, width 300, height 200 gives {10, 20, 310,
  // 220}.
  spec.rect = {x, y, x + width, y + height};
  spec.title = title;
  spec.layered = style == 0;
  spec.handler = this;
  window = mUi.CreateWindow(spec);
  // On failure windowType and the created size keep their previous values.
  if (window == Ui::kNoWindow) return false;
  windowType = style;
  createdWidth = width;
  createdHeight = height;
  return true;
}

// Images are loaded once here. Buttons are appended, so list order is also paint order, hover and
// press order, and the order in which clicks fire.
void FrameWindow::AddButton(const Ui::Rect& rect, int kind, ZolvaLauncherButton* button, const char16_t* normal,
                            const char16_t* hover, const char16_t* pressed, int cursor) {
  FrameButton record;
  record.kind = kind;
  record.button = button;
  record.rect = rect;
  record.normal = LoadSkinImage(normal);
  record.hover = LoadSkinImage(hover);
  record.pressed = LoadSkinImage(pressed);
  record.cursor = cursor;
  buttons.push_back(std::move(record));
}

void FrameWindow::AddComboBox(const FrameControl& record) {
  // The caller's record is left untouched; only the stored copy gets the parent and the control
  // handle.
  FrameControl control = record;
  control.parent = window;
  control.control = mUi.CreateControl(Ui::ControlKind::ComboBox, window, record.rect, u"ZOLVACOMBOBOX",
                                      record.font.CStr(), record.size);
  comboBoxes.push_back(std::move(control));
}

void FrameWindow::AddCheckBox(const FrameCheck& record) {
  FrameCheck check = record;
  check.parent = window;
  check.control = mUi.CreateControl(Ui::ControlKind::CheckBox, window, record.rect, u"ZOLVACHECKBOX", u"", 0);
  // The script's initial state is applied right after creation, before the record is stored.
  mUi.SetCheck(check.control, record.initialCheck);
  checkBoxes.push_back(std::move(check));
}

void FrameWindow::AddHotkeyBox(const FrameControl& record) {
  FrameControl control = record;
  control.parent = window;
  control.control = mUi.CreateControl(Ui::ControlKind::HotkeyBox, window, record.rect, u"ZOLVAHOTKEYBOX",
                                      record.font.CStr(), record.size);
  hotkeyBoxes.push_back(std::move(control));
}

// Only the first label with this id changes. Invalidating its rectangle makes the next paint draw
// the new text.
void FrameWindow::SetLabelText(int labelId, const char16_t* text) {
  for (FrameLabel& label : labels)
    if (label.id == labelId) {
      label.text = text;
      mUi.Invalidate(window, label.rect);
      return;
    }
}

// Only the first check box whose id is 0 is set; with none, nothing happens.
void FrameWindow::SetCheck(bool checked) {
  for (FrameCheck& check : checkBoxes)
    if (check.id == 0) {
      mUi.SetCheck(check.control, checked);
      return;
    }
}

// An unknown id reads as unchecked.
bool FrameWindow::GetCheck(int controlId) {
  for (FrameCheck& check : checkBoxes)
    if (check.id == controlId) return mUi.GetCheck(check.control);
  return false;
}

void FrameWindow::SetHotkey(_dword code) {
  for (FrameControl& box : hotkeyBoxes)
    if (box.id == 0) {
      mUi.SetHotkey(box.control, HotKeyFromCode(code));
      return;
    }
}

void FrameWindow::SetHotkeyOf(const FrameControl& box, _dword code) {
  mUi.SetHotkey(box.control, HotKeyFromCode(code));
}

// An unknown id gives code 0.
_dword FrameWindow::GetHotkey(int controlId) {
  for (FrameControl& box : hotkeyBoxes)
    if (box.id == controlId) return CodeFromHotKey(mUi.GetHotkey(box.control));
  return 0;
}

// Only the bar with id 0 is driven. Update follows Invalidate so the port is asked to repaint
// right away. Returns false when no such bar exists.
bool FrameWindow::SetProgress(double fraction) {
  for (FrameProgressBar& bar : progressBars)
    if (bar.id == 0) {
      bar.fraction = fraction;
      mUi.Invalidate(window, bar.rect);
      mUi.Update(window);
      return true;
    }
  return false;
}

void FrameWindow::Move(const Ui::Rect& rect) {
  mUi.Move(window, rect);
  // The companion keeps its offset and size: frame left 100, top 50, offset (10, 20), size 30x40
  // gives {110, 70, 140, 110}.
  if (companion != Ui::kNoWindow && followCompanion)
    mUi.Move(companion, {rect.left + companionX, rect.top + companionY, rect.left + companionX + companionW,
                         rect.top + companionY + companionH});
}

// followCompanion is not checked here; OnEvent checks it before calling. The frame's current
// rectangle comes from the port.
void FrameWindow::PlaceCompanion() {
  if (companion == Ui::kNoWindow) return;
  const Ui::Rect rect = mUi.GetWindowRect(window);
  mUi.Move(companion, CompanionRect(rect, companionX, companionY, companionW, companionH));
}

bool FrameWindow::SetupRegion(const void* data, size_t size) {
  std::vector<Ui::Rect> rects;
  // A parse failure returns before the window or windowType is touched.
  if (!ParseRegionData(data, size, rects)) return false;
  mUi.SetRegion(window, rects.data(), int(rects.size()));
  // Type 1 makes the frame paint opaquely. The empty rectangle is the same invalidation
  // InvalidateFrame uses to mark the whole window.
  windowType = 1;
  mUi.Invalidate(window, {});
  return true;
}

void FrameWindow::InvalidateButtons(const std::vector<size_t>& changed) {
  // Indices past the end of the list are skipped.
  for (size_t index : changed)
    if (index < buttons.size()) mUi.Invalidate(window, buttons[index].rect);
}

Ui::HitResult FrameWindow::HitTest(Ui::Point point) { return FrameHitTest(buttons, point.x, point.y); }

bool FrameWindow::CursorAt(Ui::Point point, Ui::CursorKind& cursor) {
  const int wanted = FrameCursorAt(buttons, point.x, point.y);
  // -1 means no button is under the cursor, so false lets the port keep its own cursor. 0 gives
  // the arrow and any other value the hand.
  if (wanted < 0) return false;
  cursor = wanted != 0 ? Ui::CursorKind::Hand : Ui::CursorKind::Arrow;
  return true;
}

void FrameWindow::OnPaint(Ui::WindowId, Ui::ICanvas& canvas, const Ui::Rect&) {
  const Ui::Rect client = mUi.GetClientRect(window);
  // The dirty rectangle is ignored; each paint redraws the whole client size.
  PaintFrame(canvas, *this, {client.Width(), client.Height()});
}

bool FrameWindow::OnMessage(Ui::WindowId, const Ui::Message& message, std::intptr_t& result) {
  // A consumed message always reports result 0.
  if (messageHook && messageHook(*this, message)) {
    result = 0;
    return true;
  }
  return false;
}

bool FrameWindow::OnEvent(Ui::WindowId, const Ui::Event& event) {
  // The event hook sees everything first; consuming here skips quit, companion placement and
  // button handling.
  if (eventHook && eventHook(*this, event)) return true;
  switch (event.kind) {
    case Ui::EventKind::Close:
      // Close posts the quit but still returns false.
      mUi.PostQuit(0);
      return false;
    case Ui::EventKind::Activate:
      // Only activation falls through to the companion placement that Move does; deactivation
      // leaves the companion alone.
      if (!event.active) return false;
      [[fallthrough]];
    case Ui::EventKind::Move:
      if (followCompanion) PlaceCompanion();
      return false;
    case Ui::EventKind::Pointer:
      OnPointer(event.pointer);
      return false;
    default:
      return false;
  }
}

// Buttons follow the skin's frame rules: strict insides, every button under the cursor
// reacts, and a release fires wherever the press went down.
void FrameWindow::OnPointer(const Ui::PointerEvent& pointer) {
  const int x = pointer.position.x, y = pointer.position.y;
  switch (pointer.action) {
    case Ui::PointerAction::Move:
      // Hover runs on every move, whatever button is held.
      InvalidateButtons(FrameHover(buttons, x, y).changed);
      return;
    case Ui::PointerAction::Press:
      // Only the left button presses and releases frame buttons.
      if (pointer.button == Ui::kButtonLeft) InvalidateButtons(FramePress(buttons, x, y).changed);
      return;
    case Ui::PointerAction::Release: {
      if (pointer.button != Ui::kButtonLeft) return;
      const FrameMouseOutcome up = FrameRelease(buttons, x, y);
      InvalidateButtons(up.changed);
      // Taken before any handler runs: a handler may add buttons or close the frame.
      std::vector<std::pair<int, ZolvaLauncherButton*>> clicks;
      // Kind and pointer are copied because indices and references into buttons would not survive
      // a handler that adds buttons.
      for (size_t index : up.fired) clicks.emplace_back(buttons[index].kind, buttons[index].button);
      const std::weak_ptr<bool> alive = mAlive;
      for (const auto& [kind, button] : clicks) {
        // Both the frame's life and clickCallback are checked before each click. If the first of
        // two fired buttons closes the frame, the second never runs.
        if (alive.expired() || !clickCallback) break;
        clickCallback(kind, button, *this);
      }
      return;
    }
    default:
      return;
  }
}

} // namespace Zolva
