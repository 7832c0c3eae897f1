#pragma once
// The records a frame window is made of: the controls the script placed on it. The skin draws
// them and the frame window model owns them.
#include "launcher/skin/SkinImage.h"
#include "launcher/ui/UiPort.h"

namespace Zolva {

class ZolvaLauncherButton;

inline constexpr int cFrameCount = 7;
enum FrameIndex : int {
  cLauncherFrame = 0,
  cServerListFrame = 1,
  cBossKeyFrame = 2,
  cPromptFrame = 3,
  cPluginPromptFrame = 4,
  cPluginSetupFrame = 5,
  cCopyProgressFrame = 6,
};

enum FrameButtonKind : int { cButtonClose = 0, cButtonMinimize = 1, cButtonUser = 2 };

struct FrameButton {
  int kind = cButtonUser;
  ZolvaLauncherButton* button = _null;
  int state = 0;   // 0 normal, 1 hover, 2 pressed
  Ui::Rect rect;
  SkinImage normal, hover, pressed;
  int cursor = 0;  // 0 arrow, other values hand
};

// Drop-down lists and hot-key boxes share one layout.
struct FrameControl {
  int id = 0;
  Ui::Rect rect;
  WString font;
  _dword textColour = 0;
  int size = 0;
  _dword backColour = 0;
  Ui::WindowId parent = Ui::cNoWindow;
  Ui::WindowId control = Ui::cNoWindow;
};

struct FrameCheck {
  int id = 0;
  Ui::Rect rect;
  bool initialCheck = false;
  Ui::WindowId parent = Ui::cNoWindow;
  Ui::WindowId control = Ui::cNoWindow;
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
