#pragma once
// The records a frame window is made of: the controls the script placed on it. The skin draws
// them and the frame window model owns them.
#include "launcher/skin/SkinImage.h"
#include "launcher/ui/UiPort.h"

namespace Zolva {

class ZolvaLauncherButton;

inline constexpr int kFrameCount = 7;
enum FrameIndex : int {
  kLauncherFrame = 0,
  kServerListFrame = 1,
  kBossKeyFrame = 2,
  kPromptFrame = 3,
  kPluginPromptFrame = 4,
  kPluginSetupFrame = 5,
  kCopyProgressFrame = 6,
};

enum FrameButtonKind : int { kButtonClose = 0, kButtonMinimize = 1, kButtonUser = 2 };

struct FrameButton {
  int kind = kButtonUser;
  ZolvaLauncherButton* button = nullptr;
  int state = 0; // 0 normal, 1 hover, 2 pressed
  Ui::Rect rect;
  SkinImage normal, hover, pressed;
  int cursor = 0; // 0 arrow, other values hand
};

// Drop-down lists and hot-key boxes share one layout.
struct FrameControl {
  int id = 0;
  Ui::Rect rect;
  WString font;
  _dword textColour = 0;
  int size = 0;
  _dword backColour = 0;
  Ui::WindowId parent = Ui::kNoWindow;
  Ui::WindowId control = Ui::kNoWindow;
};

struct FrameCheck {
  int id = 0;
  Ui::Rect rect;
  bool initialCheck = false;
  Ui::WindowId parent = Ui::kNoWindow;
  Ui::WindowId control = Ui::kNoWindow;
};

struct FrameLabel {
  int id = 0;
  Ui::Rect rect;
  WString font;
  WString text;
  _dword colour = 0;
  int size = 0;
  int align = 0;
};

struct FrameProgressBar {
  int id = 0;
  Ui::Rect rect;
  WString font;
  _dword colour = 0;
  int size = 0;
  int align = 0;
  SkinImage fill, track;
  double fraction = 0;
};

} // namespace Zolva
