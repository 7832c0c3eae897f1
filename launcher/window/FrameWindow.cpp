#include "launcher/window/FrameWindow.h"

#include "launcher/window/FrameSkin.h"
#include "launcher/window/RegionData.h"

namespace Zolva {

FrameWindow::~FrameWindow() {
  if (window != Ui::cNoWindow)
    mUi.DestroyWindow(window);
}

bool FrameWindow::Create(int width, int height, const char16_t* title, int x, int y, int style) {
  Ui::WindowSpec spec;
  spec.windowClass = Ui::WindowClass::Frame;
  spec.kind = style == 0 || style == 1 ? Ui::WindowKind::Popup
              : style == 2           ? Ui::WindowKind::ToolWindow
                                     : Ui::WindowKind::Overlapped;
  spec.rect = {x, y, x + width, y + height};
  spec.title = title;
  spec.layered = style == 0;
  spec.handler = this;
  window = mUi.CreateWindow(spec);
  if (window == Ui::cNoWindow)
    return false;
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
      mUi.Invalidate(window);
      mUi.Update(window);
      return true;
    }
  return false;
}

void FrameWindow::Move(const Ui::Rect& rect) {
  mUi.Move(window, rect);
  if (companion != Ui::cNoWindow && followCompanion)
    mUi.Move(companion, {rect.left + companionX, rect.top + companionY,
                         rect.left + companionX + companionW, rect.top + companionY + companionH});
}

void FrameWindow::PlaceCompanion() {
  if (companion == Ui::cNoWindow)
    return;
  const Ui::Rect rect = mUi.GetWindowRect(window);
  mUi.Move(companion, CompanionRect(rect, companionX, companionY, companionW, companionH));
}

bool FrameWindow::SetupRegion(const void* data, size_t size) {
  std::vector<Ui::Rect> rects;
  if (!ParseRegionData(data, size, rects))
    return false;
  mUi.SetRegion(window, rects.data(), int(rects.size()));
  windowType = 1;
  mUi.Invalidate(window);
  return true;
}

void FrameWindow::Paint() {
  if (surfaces == _null)
    return;
  const Ui::Rect client = mUi.GetClientRect(window);
  PaintFrame(*surfaces, *this, {client.Width(), client.Height()});
}

void FrameWindow::RepaintChanged(const std::vector<size_t>& changed) {
  if (changed.empty())
    return;
  if (surfaces == _null) {
    mUi.Invalidate(window);
    return;
  }
  const Ui::Rect client = mUi.GetClientRect(window);
  RepaintButtons(*surfaces, *this, {client.Width(), client.Height()}, changed);
}

// Buttons follow the skin's frame rules: strict insides, every button under the cursor
// reacts, and a release fires wherever the press went down.
bool FrameWindow::OnMessage(Ui::WindowId, const Ui::Message& message, std::intptr_t& result) {
  if (messageHook && messageHook(*this, message)) {
    result = 0;
    return true;
  }
  const int x = short(message.lparam & 0xFFFF);
  const int y = short((message.lparam >> 16) & 0xFFFF);
  switch (message.message) {
  case cWmClose:
    mUi.PostQuit(0);
    return false;
  case cWmNcPaint:
    result = 0;
    return true;
  case cWmEraseBackground:
    result = 1;
    return true;
  case cWmPaint:
    if (surfaces == _null)
      return false;
    Paint();
    result = 0;
    return true;
  case cWmActivate:
    if (message.wparam == 0)
      return false;
    [[fallthrough]];
  case cWmMove:
  case cWmMouseActivate:
    if (followCompanion)
      PlaceCompanion();
    return false;
  case cWmNcHitTest: {
    // Frames have no border: the window's corner is the client origin.
    const Ui::Rect rect = mUi.GetWindowRect(window);
    mCursorX = x - rect.left;
    mCursorY = y - rect.top;
    const FrameMouseOutcome hover = FrameHover(buttons, mCursorX, mCursorY);
    RepaintChanged(hover.changed);
    result = FrameHitCode(hover);
    return true;
  }
  case cWmSetCursor: {
    const int cursor = FrameCursorAt(buttons, mCursorX, mCursorY);
    if (cursor < 0)
      return false;
    mUi.SetCursor(cursor != 0 ? Ui::CursorKind::Hand : Ui::CursorKind::Arrow);
    result = 1;
    return true;
  }
  case cWmMouseMove: {
    // Backends without a hit test report motion only: the same hover rule and cursor.
    mCursorX = x;
    mCursorY = y;
    const FrameMouseOutcome hover = FrameHover(buttons, x, y);
    RepaintChanged(hover.changed);
    const int cursor = FrameCursorAt(buttons, x, y);
    if (cursor >= 0)
      mUi.SetCursor(cursor != 0 ? Ui::CursorKind::Hand : Ui::CursorKind::Arrow);
    return false;
  }
  case cWmLButtonDown: {
    mCursorX = x;
    mCursorY = y;
    RepaintChanged(FramePress(buttons, x, y).changed);
    return false;
  }
  case cWmLButtonUp: {
    mCursorX = x;
    mCursorY = y;
    const FrameMouseOutcome up = FrameRelease(buttons, x, y);
    RepaintChanged(up.changed);
    // Taken before any handler runs: a handler may add buttons or close the frame.
    std::vector<std::pair<int, ZolvaLauncherButton*>> clicks;
    for (size_t index : up.fired)
      clicks.emplace_back(buttons[index].kind, buttons[index].button);
    const std::weak_ptr<bool> alive = mAlive;
    for (const auto& [kind, button] : clicks) {
      if (alive.expired() || !clickCallback)
        break;
      clickCallback(kind, button, *this);
    }
    return false;
  }
  default:
    return false;
  }
}

} // namespace Zolva
