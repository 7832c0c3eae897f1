// The native controls in the system's own classes and layouts, the hot key, the tray callback
// and the screen queries.
#include "launcher/window/Win32Input.h"
#include "tests/unit/Ui/win32/Win32Driver.h"
#include "tests/unit/Ui/win32/Win32Model.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

namespace ZolvaTest {
namespace {

using namespace Zolva;
using namespace Zolva::Ui;

// Each test gets a fresh top-level window at (100, 100)–(500, 400) whose events go to the model,
// and TearDown destroys it.
class Win32Controls : public ::testing::Test {
protected:
  void SetUp() override {
    WindowSpec spec;
    spec.rect = {100, 100, 500, 400};
    spec.handler = &model;
    window = driver.ui.CreateWindow(spec);
    ASSERT_NE(window, kNoWindow);
  }
  void TearDown() override { driver.ui.DestroyWindow(window); }

  Win32Driver driver;
  Win32Model model;
  WindowId window = kNoWindow;
};

// The zero-filled buffer gives an empty string if the call fails; names longer than 63 characters
// are cut short.
std::wstring ClassOf(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

std::wstring TextOf(HWND hwnd) {
  wchar_t text[64] = {};
  GetWindowTextW(hwnd, text, 64);
  return text;
}

TEST_F(Win32Controls, EachControlIsTheSystemsClassWithItsStylesAndFont) {
  struct Row {
    ControlKind kind;
    const char16_t* text;
    const wchar_t* className;
    LONG_PTR style, exStyle;
  } rows[] = {
      // The system hands the combo box's scroll bar to its list.
      {ControlKind::ComboBox, u"ZOLVACOMBOBOX", L"ComboBox", CBS_DROPDOWNLIST, 0},
      {ControlKind::CheckBox, u"ZOLVACHECKBOX", L"Button", BS_FLAT | BS_AUTOCHECKBOX, 0},
      {ControlKind::HotkeyBox, u"ZOLVAHOTKEYBOX", L"msctls_hotkey32", 0, WS_EX_CLIENTEDGE},
  };
  for (const Row& row : rows) {
    const WindowId control = driver.ui.CreateControl(row.kind, window, {10, 10, 210, 34}, row.text, u"Tahoma", 14);
    ASSERT_NE(control, kNoWindow);
    HWND hwnd = reinterpret_cast<HWND>(control);
    // The control's window class must be the system's own class named in the row.
    EXPECT_EQ(ClassOf(hwnd), row.className);
    // A drop-down list's text is its selection; the others show the text they were made with.
    if (row.kind != ControlKind::ComboBox) {
      // The cast relies on wchar_t being 16 bits on Windows, so the char16_t text compares
      // unchanged with the window text.
      EXPECT_EQ(TextOf(hwnd), std::wstring(reinterpret_cast<const wchar_t*>(row.text)));
    }
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    // Only the row's bits plus WS_CHILD and WS_VISIBLE must be set; any other style bits may be
    // present too.
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | row.style), WS_CHILD | WS_VISIBLE | row.style);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & row.exStyle, row.exStyle);
    EXPECT_EQ(GetParent(hwnd), reinterpret_cast<HWND>(window));
    LOGFONTW font{};
    // GetObjectW returns 0 when the handle is no font, which fails the test before the face and
    // height are read.
    ASSERT_NE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)), sizeof(font), &font), 0);
    EXPECT_EQ(std::wstring(font.lfFaceName), L"Tahoma");
    // The size passed to CreateControl must appear unchanged as the font's lfHeight.
    EXPECT_EQ(font.lfHeight, 14);
    driver.ui.DestroyWindow(control);
    EXPECT_FALSE(driver.ui.WindowExists(control));
  }
}

TEST_F(Win32Controls, TheHotKeyBoxKeepsTheStoredCodeLayout) {
  const WindowId box = driver.ui.CreateControl(ControlKind::HotkeyBox, window, {10, 10, 210, 34}, u"", u"", 12);
  HWND hwnd = reinterpret_cast<HWND>(box);
  struct Row {
    _dword code; // low byte virtual key, high byte 1 Shift, 2 Ctrl, 4 Alt
    HotKey key;
  } rows[] = {
      {0x0641, {kModifierControl | kModifierAlt, Key::A}},
      {0x0200, {kModifierControl, Key::Unknown}}, // Ctrl alone: the box's start when no key was set
      {0x0170, {kModifierShift, Key::F1}},
  };
  for (const Row& row : rows) {
    driver.ui.SetHotkey(box, row.key);
    // SetHotkey must put the stored layout into the box: for Ctrl+Alt+A, high byte 2 | 4 = 6 and
    // low byte 0x41 give 0x0641. Setting that code directly must read back as the same HotKey.
    EXPECT_EQ(_dword(SendMessageW(hwnd, HKM_GETHOTKEY, 0, 0)) & 0xFFFF, row.code);
    SendMessageW(hwnd, HKM_SETHOTKEY, row.code, 0);
    EXPECT_EQ(driver.ui.GetHotkey(box), row.key) << std::hex << row.code;
  }
}

TEST_F(Win32Controls, TheCheckBoxAnswersWhatWasSet) {
  // A newly created check box must start unchecked.
  const WindowId check = driver.ui.CreateControl(ControlKind::CheckBox, window, {10, 40, 210, 60}, u"", u"", 0);
  EXPECT_FALSE(driver.ui.GetCheck(check));
  driver.ui.SetCheck(check, true);
  EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(check), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_TRUE(driver.ui.GetCheck(check));
  driver.ui.SetCheck(check, false);
  EXPECT_FALSE(driver.ui.GetCheck(check));
}

TEST_F(Win32Controls, HotKeyAndTrayMessagesBecomeTheirEvents) {
  // Ctrl+Alt+A, as the stored code 0x0641 says.
  ASSERT_TRUE(driver.ui.RegisterHotKey(window, 0, HotKeyFromCode(0x0641)));
  // Registering the same combination with no window succeeds only once the backend's registration
  // has been released, which shows the backend's hot key is held by the system.
  EXPECT_FALSE(RegisterHotKey(nullptr, 77, MOD_CONTROL | MOD_ALT, 'A')) << "the combination is taken";
  driver.ui.UnregisterHotKey(window, 0);
  EXPECT_TRUE(RegisterHotKey(nullptr, 77, MOD_CONTROL | MOD_ALT, 'A')) << "and given back";
  UnregisterHotKey(nullptr, 77);
  // A modifier with Key::Unknown must be refused rather than registered.
  EXPECT_FALSE(driver.ui.RegisterHotKey(window, 0, HotKey{kModifierControl, Key::Unknown})) << "no key, no hot key";

  HWND hwnd = reinterpret_cast<HWND>(window);
  // Messages are posted straight to the window rather than produced by real key presses or clicks;
  // WM_HOTKEY carries the modifiers in the low word and the key in the high word.
  PostMessageW(hwnd, WM_HOTKEY, 0, MAKELPARAM(MOD_CONTROL | MOD_ALT, 'A'));
  PostMessageW(hwnd, kWmTrayNotify, 0, WM_LBUTTONDOWN);
  PostMessageW(hwnd, kWmTrayNotify, 0, WM_RBUTTONUP);
  // Other events, such as those from creating the window, may arrive as well, so only HotKey and
  // Tray events are kept, in the order they came.
  PumpIdle(driver.ui);
  std::vector<Event> seen;
  for (const Event& e : model.events)
    if (e.kind == EventKind::HotKey || e.kind == EventKind::Tray) seen.push_back(e);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].kind, EventKind::HotKey);
  EXPECT_EQ(seen[0].id, 0);
  EXPECT_EQ(seen[1].kind, EventKind::Tray);
  EXPECT_EQ(seen[1].trayAction, PointerAction::Press);
  EXPECT_EQ(seen[1].trayButton, unsigned(kButtonLeft));
  EXPECT_EQ(seen[2].trayAction, PointerAction::Release);
  EXPECT_EQ(seen[2].trayButton, unsigned(kButtonRight));
  // The tray callback must reach the handler only as an event, with nothing added to the model's
  // bus messages.
  EXPECT_TRUE(model.messages.empty()) << "the tray's callback is not a bus message";
}

TEST_F(Win32Controls, TheTrayTakesTheIconWithALongTip) {
  // The test only checks that a 200-character title is accepted and the icon can then be removed.
  const std::u16string title(200, u'x');
  EXPECT_TRUE(driver.ui.AddTrayIcon(window, 0, title.c_str()));
  driver.ui.RemoveTrayIcon(window, 0);
}

TEST_F(Win32Controls, WorkAreaLiesInsideTheScreen) {
  const Size screen = driver.ui.ScreenSize();
  const Rect work = driver.ui.WorkArea();
  EXPECT_EQ(screen.width, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_GT(work.Width(), 0);
  // The work area must be non-empty and lie within (0, 0) to the screen size.
  EXPECT_TRUE(work.left >= 0 && work.top >= 0 && work.right <= screen.width && work.bottom <= screen.height);
  // Both capabilities are expected on this backend without any setup.
  EXPECT_TRUE(driver.ui.GetCapabilities().trayIcon && driver.ui.GetCapabilities().perPixelAlpha);
}

} // namespace
} // namespace ZolvaTest
