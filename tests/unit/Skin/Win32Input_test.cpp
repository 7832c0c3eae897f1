// The game window's events as the plug-in receives them: the numbers the loader interface
// publishes, parameters packed as a Win32 message loop packs them, and a key that types text
// giving the key's message and then its characters.
#include "launcher/window/Win32Input.h"

#include "ZolvaLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ZolvaTest {
namespace {

using namespace Zolva;

// One translated message reduced to its three fields, so produced and expected lists compare entry
// by entry.
struct Expected {
  _dword message;
  std::uintptr_t wparam;
  std::intptr_t lparam;
};

// Copies the first count entries of the returned items into a vector; an event that maps to
// nothing yields an empty vector.
std::vector<Expected> Translate(const Ui::Event& event) {
  const PluginMessages messages = ToPluginMessages(event);
  std::vector<Expected> out;
  for (int i = 0; i < messages.count; ++i)
    out.push_back({messages.items[i].message, messages.items[i].wparam, messages.items[i].lparam});
  return out;
}

// With the default empty text a key press yields only the key's own message and no character
// messages.
Ui::Event KeyEvent(bool down, Ui::Key key, std::u16string text = {}) {
  Ui::KeyEvent k;
  k.down = down;
  k.key = key;
  k.text = std::move(text);
  return Ui::Event::Key(k);
}

// button is the button that changed; buttons is the set still held after the event, and that set
// becomes the message's wParam.
Ui::Event PointerEvent(Ui::PointerAction action, unsigned button, unsigned buttons, Ui::Point at, int wheel = 0) {
  Ui::PointerEvent p;
  p.action = action;
  p.button = button;
  p.buttons = buttons;
  p.position = at;
  p.wheel = wheel;
  return Ui::Event::Pointer(p);
}

// Packs a position as Win32 packs lParam: y in the high 16 bits, x in the low 16, so At(12, 34) is
// 0x0022000C.
constexpr std::intptr_t At(int x, int y) { return std::intptr_t(y) << 16 | x; }

TEST(PluginMessages, EventsBecomeTheMessagesTheLoaderInterfacePublishes) {
  using Ui::PointerAction;
  struct Case {
    const char* what;
    Ui::Event event;
    std::vector<Expected> messages;
  };
  // Key codes are Win32 virtual-key codes (0x41 for A, 0x74 for F5). One wheel step is 120 in the
  // high word of wParam, so -1 gives -120, held as the 16-bit 0xFF88. A release carries wParam 0
  // because the released button is no longer held. A surrogate pair gives one character message
  // per UTF-16 unit, high unit first.
  const Case cases[] = {
      {"letter typed", KeyEvent(true, Ui::Key::A, u"a"), {{ZOLVA_WM_KEYDOWN, 0x41, 0}, {ZOLVA_WM_CHAR, u'a', 0}}},
      {"letter released", KeyEvent(false, Ui::Key::A), {{ZOLVA_WM_KEYUP, 0x41, 0}}},
      {"key without text", KeyEvent(true, Ui::Key::F5), {{ZOLVA_WM_KEYDOWN, 0x74, 0}}},
      {"text without a key", KeyEvent(true, Ui::Key::Unknown, u"é"), {{ZOLVA_WM_CHAR, u'é', 0}}},
      {"surrogate pair",
       KeyEvent(true, Ui::Key::Unknown, u"😀"),
       {{ZOLVA_WM_CHAR, 0xD83D, 0}, {ZOLVA_WM_CHAR, 0xDE00, 0}}},
      {"no key, no text", KeyEvent(true, Ui::Key::Unknown), {}},
      {"move",
       PointerEvent(PointerAction::Move, 0, Ui::kButtonLeft, {12, 34}),
       {{ZOLVA_WM_MOUSEMOVE, 0x01, At(12, 34)}}},
      {"left press",
       PointerEvent(PointerAction::Press, Ui::kButtonLeft, Ui::kButtonLeft, {5, 6}),
       {{ZOLVA_WM_LBUTTONDOWN, 0x01, At(5, 6)}}},
      {"left release",
       PointerEvent(PointerAction::Release, Ui::kButtonLeft, 0, {5, 6}),
       {{ZOLVA_WM_LBUTTONUP, 0, At(5, 6)}}},
      {"left double click",
       PointerEvent(PointerAction::DoubleClick, Ui::kButtonLeft, Ui::kButtonLeft, {1, 2}),
       {{ZOLVA_WM_LBUTTONDBLCLK, 0x01, At(1, 2)}}},
      {"right press",
       PointerEvent(PointerAction::Press, Ui::kButtonRight, Ui::kButtonRight, {7, 8}),
       {{ZOLVA_WM_RBUTTONDOWN, 0x02, At(7, 8)}}},
      {"right release",
       PointerEvent(PointerAction::Release, Ui::kButtonRight, 0, {7, 8}),
       {{ZOLVA_WM_RBUTTONUP, 0, At(7, 8)}}},
      {"wheel away",
       PointerEvent(PointerAction::Wheel, 0, 0, {3, 4}, 1),
       {{ZOLVA_WM_MOUSEWHEEL, 120u << 16, At(3, 4)}}},
      {"wheel towards",
       PointerEvent(PointerAction::Wheel, 0, 0, {3, 4}, -1),
       {{ZOLVA_WM_MOUSEWHEEL, 0xFF88u << 16, At(3, 4)}}},
      {"activated", Ui::Event::Activated(true), {{ZOLVA_WM_ACTIVATE, 1, 0}}},
      {"deactivated", Ui::Event::Activated(false), {{ZOLVA_WM_ACTIVATE, 0, 0}}},
      {"focus in", Ui::Event::Focused(true), {{ZOLVA_WM_SETFOCUS, 0, 0}}},
      {"focus out", Ui::Event::Focused(false), {{ZOLVA_WM_KILLFOCUS, 0, 0}}},
      {"menu command", Ui::Event::WithId(Ui::EventKind::Command, 7), {}},
  };
  // Every failure names its case and message index, so a failing row can be found in the table.
  for (const Case& c : cases) {
    const std::vector<Expected> got = Translate(c.event);
    // ASSERT ends the whole test at the first case with a wrong count, so later cases go unchecked
    // until that one passes.
    ASSERT_EQ(got.size(), c.messages.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].message, c.messages[i].message) << c.what << ", message " << i;
      EXPECT_EQ(got[i].wparam, c.messages[i].wparam) << c.what << ", message " << i;
      EXPECT_EQ(got[i].lparam, c.messages[i].lparam) << c.what << ", message " << i;
    }
  }
}

} // namespace
} // namespace ZolvaTest
