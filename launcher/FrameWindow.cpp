/*
 * Wraps one platform window, created through mUi, as a skinned frame. Create makes the window with
 * this object as its message handler. The Add methods record drawn buttons or create native combo,
 * check and hotkey controls parented to that window, so Create must run first. OnMessage turns
 * mouse messages into hover and pressed button states and a click callback. Controls are found by
 * linear scans on id, and the setters that take no id act on the entry whose id is 0.
 */
#include "launcher/FrameWindow.h"

namespace Zolva {

FrameWindow::~FrameWindow() {
  // Create leaves window at cNoWindow when creation fails, so only a window that was actually made
  // is destroyed.
  if (window != Ui::cNoWindow)
    mUi.DestroyWindow(window);
}

bool FrameWindow::Create(int width, int height, const char16_t* title, int x, int y, int style) {
  Ui::WindowSpec spec;
  spec.windowClass = Ui::WindowClass::Frame;
  // Styles 0 and 1 give a popup, 2 a tool window, and any other value an overlapped window; only
  // style 0 is also layered.
  spec.kind = style == 0 || style == 1 ? Ui::WindowKind::Popup
              : style == 2           ? Ui::WindowKind::ToolWindow
                                     : Ui::WindowKind::Overlapped;
  // The rect is left, top, right, bottom: x 100 with width 300 gives right 400.
  spec.rect = {x, y, x + width, y + height};
  spec.title = title;
  spec.layered = style == 0;
  // Messages for the window reach OnMessage through this pointer, which is why the destructor
  // tears the window down first.
  spec.handler = this;
  window = mUi.CreateWindow(spec);
  if (window == Ui::cNoWindow)
    return false;
  // These are recorded only on success; a failed Create keeps the earlier values.
  windowType = style;
  createdWidth = width;
  createdHeight = height;
  return true;
}

void FrameWindow::AddButton(const Ui::Rect& rect, int kind, ZolvaLauncherButton* button,
                            const char16_t* normal, const char16_t* hover, const char16_t* pressed,
                            int cursor) {
  FrameButton record;
  record.kind = kind;
  record.button = button;
  record.rect = rect;
  record.normal = LoadSkinImage(normal);
  record.hover = LoadSkinImage(hover);
  record.pressed = LoadSkinImage(pressed);
  record.cursor = cursor;
  // A button's index in buttons is what HitButton returns, so the first added button wins where
  // rects overlap.
  buttons.push_back(std::move(record));
}

void FrameWindow::AddComboBox(const FrameControl& record) {
  FrameControl control = record;
  control.parent = window;
  control.control = mUi.CreateControl(Ui::ControlKind::ComboBox, window, record.rect,
                                      u"ZOLVACOMBOBOX", record.font.CStr(), record.size);
  comboBoxes.push_back(std::move(control));
}

void FrameWindow::AddCheckBox(const FrameCheck& record) {
  FrameCheck check = record;
  check.parent = window;
  check.control = mUi.CreateControl(Ui::ControlKind::CheckBox, window, record.rect,
                                    u"ZOLVACHECKBOX", u"", 0);
  // The control shows its initial state as soon as it exists.
  mUi.SetCheck(check.control, record.initialCheck);
  checkBoxes.push_back(std::move(check));
}

void FrameWindow::AddHotkeyBox(const FrameControl& record) {
  FrameControl control = record;
  control.parent = window;
  control.control = mUi.CreateControl(Ui::ControlKind::HotkeyBox, window, record.rect,
                                      u"ZOLVAHOTKEYBOX", record.font.CStr(), record.size);
  hotkeyBoxes.push_back(std::move(control));
}

// Only the first label with labelId changes; an unknown id does nothing, and the whole window is
// invalidated, not just the label.
void FrameWindow::SetLabelText(int labelId, const char16_t* text) {
  for (FrameLabel& label : labels)
    if (label.id == labelId) {
      label.text = text;
      mUi.Invalidate(window);
      return;
    }
}

void FrameWindow::SetCheck(bool checked) {
  for (FrameCheck& check : checkBoxes)
    if (check.id == 0) {
      mUi.SetCheck(check.control, checked);
      return;
    }
}

// An unknown id also reads as unchecked.
bool FrameWindow::GetCheck(int controlId) {
  for (FrameCheck& check : checkBoxes)
    if (check.id == controlId)
      return mUi.GetCheck(check.control);
  return false;
}

void FrameWindow::SetHotkey(_dword code) {
  for (FrameControl& box : hotkeyBoxes)
    if (box.id == 0) {
      mUi.SetHotkey(box.control, code);
      return;
    }
}

// An unknown id returns 0, the same as a box whose hotkey reads 0.
_dword FrameWindow::GetHotkey(int controlId) {
  for (FrameControl& box : hotkeyBoxes)
    if (box.id == controlId)
      return mUi.GetHotkey(box.control);
  return 0;
}

bool FrameWindow::SetProgress(double fraction) {
  for (FrameProgressBar& bar : progressBars)
    if (bar.id == 0) {
      bar.fraction = fraction;
      // Update right after Invalidate asks for the repaint now instead of at the next paint
      // message; false means no bar has id 0.
      mUi.Invalidate(window);
      mUi.Update(window);
      return true;
    }
  return false;
}

void FrameWindow::Move(const Ui::Rect& rect) {
  mUi.Move(window, rect);
  // The companion keeps its offset from the frame's new top-left: frame at (100,50) with offsets
  // (10,20) and size 200x30 gives (110,70,310,100).
  if (companion != Ui::cNoWindow && followCompanion)
    mUi.Move(companion, {rect.left + companionX, rect.top + companionY,
                         rect.left + companionX + companionW, rect.top + companionY + companionH});
}

int FrameWindow::HitButton(int x, int y) const {
  for (size_t i = 0; i < buttons.size(); i++)
    if (buttons[i].rect.Contains(x, y))
      return int(i);
  return -1;
}

bool FrameWindow::OnMessage(Ui::WindowId, const Ui::Message& message, std::intptr_t& result) {
  // The hook sees every message first and can consume it.
  if (messageHook && messageHook(*this, message))
    return true;
  // Casting each 16-bit half to short keeps points left of or above the client origin negative:
  // 0xFFFF becomes -1.
  const int x = short(message.lparam & 0xFFFF);
  const int y = short((message.lparam >> 16) & 0xFFFF);
  switch (message.message) {
  case cWmMouseMove: {
    const int hit = HitButton(x, y);
    for (size_t i = 0; i < buttons.size(); i++)
      if (buttons[i].state != 2 || int(i) != mPressed)
        buttons[i].state = int(i) == hit ? 1 : 0;
    // The cursor is changed only over a button; a nonzero cursor field means the hand cursor.
    if (hit >= 0)
      mUi.SetCursor(buttons[size_t(hit)].cursor != 0 ? Ui::CursorKind::Hand : Ui::CursorKind::Arrow);
    result = 0;
    return true;
  }
  case cWmLButtonDown:
    // A press that misses every button stores -1.
    mPressed = HitButton(x, y);
    if (mPressed >= 0)
      buttons[size_t(mPressed)].state = 2;
    result = 0;
    return true;
  case cWmLButtonUp: {
    const int pressed = mPressed;
    // Cleared before any early return, so a later release never pairs with this press.
    mPressed = -1;
    if (pressed < 0)
      return true;
    buttons[size_t(pressed)].state = 0;
    // A click counts only when the button is released over the button it started on.
    if (HitButton(x, y) != pressed)
      return true;
    // A copy, so the callback sees stable data even if it adds buttons to the vector.
    const FrameButton button = buttons[size_t(pressed)];
    if (clickCallback)
      clickCallback(button.kind, button.button, *this);
    result = 0;
    return true;
  }
  default:
    // Unhandled messages return false so default processing applies.
    return false;
  }
}

} // namespace Zolva
