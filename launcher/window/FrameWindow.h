#pragma once
// Frame windows: the launcher frame (0) and the small dialog frames the script declares.
// The record keeps every control the script placed; the window itself comes from the UI port.
#include "launcher/window/FrameRecords.h"

#include <functional>
#include <memory>
#include <vector>

namespace Zolva {

class FrameWindow : public Ui::IWindowHandler {
public:
  FrameWindow(Ui::IUiPort& ui, int frameId) : id(frameId), mUi(ui) {}
  ~FrameWindow() override;

  Ui::WindowId window = Ui::kNoWindow;
  int windowType = 1; // 0 per-pixel-alpha pop-up, 1 opaque pop-up, 2 opaque tool window
  int createdWidth = 0, createdHeight = 0;
  int id;
  bool followCompanion = true;
  SkinImage background;
  WString regionResource; // the script's region data resource (setupRegion)
  Ui::WindowId companion = Ui::kNoWindow;
  int companionX = 0, companionY = 0, companionW = 0, companionH = 0;
  std::vector<FrameButton> buttons;
  std::vector<FrameControl> comboBoxes;
  std::vector<FrameLabel> labels;
  std::vector<FrameCheck> checkBoxes;
  std::vector<FrameControl> hotkeyBoxes;
  std::vector<FrameProgressBar> progressBars;

  // Set by the shell: a button released under the mouse, and the frame hooks (the event hook
  // sees window events first, the message hook the bus's messages; both may consume).
  std::function<void(int kind, ZolvaLauncherButton* button, FrameWindow& frame)> clickCallback;
  std::function<bool(FrameWindow& frame, const Ui::Event& event)> eventHook;
  std::function<bool(FrameWindow& frame, const Ui::Message& message)> messageHook;

  // Creates the window (not shown); false when the port refuses.
  bool Create(int width, int height, const char16_t* title, int x, int y, int style);
  void AddButton(const Ui::Rect& rect, int kind, ZolvaLauncherButton* button, const char16_t* normal,
                 const char16_t* hover, const char16_t* pressed, int cursor);
  void AddComboBox(const FrameControl& record);
  void AddCheckBox(const FrameCheck& record);
  void AddHotkeyBox(const FrameControl& record);

  void SetLabelText(int labelId, const char16_t* text);
  void SetCheck(bool checked);
  bool GetCheck(int controlId);
  // Hot keys in their stored code (see Win32Input.h).
  void SetHotkey(_dword code);
  void SetHotkeyOf(const FrameControl& box, _dword code);
  _dword GetHotkey(int controlId);
  bool SetProgress(double fraction);
  // Moves the frame (screen coordinates) and its companion when it follows.
  void Move(const Ui::Rect& rect);
  // Puts the companion at its offset from the frame's corner, with its own size.
  void PlaceCompanion();
  // Clips the window to region data (the rectangle-list form); from then on the frame paints
  // opaquely. False, and nothing changes, when the data is not a valid rectangle list.
  bool SetupRegion(const void* data, size_t size);

  Ui::HitResult HitTest(Ui::Point point) override;
  bool CursorAt(Ui::Point point, Ui::CursorKind& cursor) override;
  bool OnEvent(Ui::WindowId window, const Ui::Event& event) override;
  void OnPaint(Ui::WindowId window, Ui::ICanvas& canvas, const Ui::Rect& dirty) override;
  bool OnMessage(Ui::WindowId window, const Ui::Message& message, std::intptr_t& result) override;

private:
  void OnPointer(const Ui::PointerEvent& pointer);
  void InvalidateButtons(const std::vector<size_t>& changed);
  Ui::IUiPort& mUi;
  // Expires with the frame, so a click handler that destroys it stops the remaining clicks.
  std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace Zolva
