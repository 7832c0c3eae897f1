// What only the GTK backend can show: the paint pass reaching the screen, message box answers
// from a real modal dialog, the hot-key box recording a key press, and the foreground as other
// programs on the X server take the keyboard focus.
#include "launcher/ui/gtk/GtkUi.h"
#include "tests/unit/Ui/gtk/XServer.h"
#include "tests/unit/Ui/gtk/XOtherClient.h"
#include "tests/unit/Ui/gtk/XStacking.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <gtk/gtk.h>

namespace ZolvaTest {
namespace {

using namespace Zolva::Ui;

class GtkBackend : public ::testing::Test {
protected:
  void SetUp() override {
    if (!GtkDisplayProblem().empty()) GTEST_SKIP() << GtkDisplayProblem();
    ui = std::make_unique<GtkUi>();
  }
  void Pump(int rounds) {
    Message message;
    for (int i = 0; i < rounds; i++) {
      ui->WaitForEvents(10);
      while (ui->TakeMessage(message)) ui->Dispatch(message);
    }
  }
  void PumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 300 && !done(); i++) Pump(1);
  }
  bool HasXFocus(WindowId window) {
    return gtk_window_is_active(GTK_WINDOW(gtk_widget_get_toplevel(ui->AreaOf(window))));
  }
  std::unique_ptr<GtkUi> ui;
};

struct FillModel : IWindowHandler {
  bool OnEvent(WindowId, const Event&) override { return false; }
  void OnPaint(WindowId, ICanvas& canvas, const Rect&) override { canvas.FillRect({0, 0, 40, 30}, 0xFFFF0000); }
};

TEST_F(GtkBackend, APaintPassReachesTheScreen) {
  FillModel model;
  WindowSpec spec;
  spec.rect = {20, 20, 120, 100};
  spec.handler = &model;
  const WindowId window = ui->CreateWindow(spec);
  ui->Show(window, ShowMode::Show);
  GdkWindow* surface = nullptr;
  for (int i = 0; i < 100 && (surface == nullptr || !gdk_window_is_viewable(surface)); i++) {
    Pump(1);
    surface = gtk_widget_get_window(ui->AreaOf(window));
  }
  ASSERT_NE(surface, nullptr);
  Pump(20);
  GdkPixbuf* pixels = gdk_pixbuf_get_from_window(surface, 5, 5, 1, 1);
  ASSERT_NE(pixels, nullptr);
  const guchar* p = gdk_pixbuf_get_pixels(pixels);
  // The canvas takes opaque ARGB: red where the model filled.
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 0);
  g_object_unref(pixels);
  ui->DestroyWindow(window);
}

TEST_F(GtkBackend, AChildTurnedPopUpShowsWhereItWasMovedWhileHidden) {
  FillModel model;
  WindowSpec spec;
  spec.rect = {40, 120, 640, 520};
  spec.handler = &model;
  const WindowId frame = ui->CreateWindow(spec);
  ui->Show(frame, ShowMode::Show);
  spec.kind = WindowKind::Child;
  spec.parent = frame;
  spec.rect = {200, 100, 400, 300};
  const WindowId page = ui->CreateWindow(spec);
  Pump(10);
  // What the shell does with a page that rides on a frame: out of the frame, hidden, placed.
  ui->SetParent(page, kNoWindow, true);
  ui->Show(page, ShowMode::Hide);
  ui->Move(page, {240, 220, 440, 420});
  ui->Show(page, ShowMode::Show);
  GdkWindow* surface = nullptr;
  int x = 0, y = 0;
  for (int i = 0; i < 100 && !(x == 240 && y == 220); i++) {
    Pump(1);
    surface = gtk_widget_get_window(gtk_widget_get_toplevel(ui->AreaOf(page)));
    if (surface != nullptr && gdk_window_is_viewable(surface)) gdk_window_get_origin(surface, &x, &y);
  }
  EXPECT_EQ(x, 240);
  EXPECT_EQ(y, 220);
  EXPECT_EQ(ui->GetWindowRect(page), (Rect{240, 220, 440, 420}));
  ui->DestroyWindow(page);
  ui->DestroyWindow(frame);
}

struct HotKeyModel : IWindowHandler {
  std::vector<int> hotKeys;
  bool OnEvent(WindowId, const Event& event) override {
    if (event.kind == EventKind::HotKey) hotKeys.push_back(event.id);
    return false;
  }
};

// A global hot key is pressed anywhere on the desktop, whatever window has the keyboard, with
// Num Lock on or off; unregistered, the same press reaches nothing.
TEST_F(GtkBackend, FocusInsideTheActiveWindowRaisesNothingButActivationDoes) {
  FillModel model;
  WindowSpec spec;
  spec.handler = &model;
  spec.rect = {0, 0, 600, 400};
  const WindowId main = ui->CreateWindow(spec);
  ui->Show(main, ShowMode::Show);
  ui->Focus(main);
  Pump(10);
  spec.rect = {100, 100, 300, 200};
  const WindowId frame = ui->CreateWindow(spec); // shown over the main window, not activated
  ui->Show(frame, ShowMode::Show);
  Pump(10);
  ASSERT_TRUE(StackedAbove(*ui, frame, main));
  ui->Focus(main); // e.g. a click ends on the main window, which has the focus already
  Pump(10);
  EXPECT_TRUE(StackedAbove(*ui, frame, main)) << "the frame went under the main window";
  ui->Focus(frame); // activating another window brings it forward, and back again
  ui->Focus(main);
  Pump(10);
  EXPECT_TRUE(StackedAbove(*ui, main, frame));
  ui->DestroyWindow(frame);
  ui->DestroyWindow(main);
}

struct FocusModel : FillModel {
  IUiPort* port = nullptr;
  std::vector<std::pair<EventKind, bool>> seen; // activation and focus changes, in order
  std::vector<WindowId> foregrounds; // the foreground as each of them was told
  bool OnEvent(WindowId, const Event& event) override {
    if (event.kind != EventKind::Activate && event.kind != EventKind::Focus) return false;
    seen.push_back({event.kind, event.active});
    if (port != nullptr) foregrounds.push_back(port->GetForeground());
    return false;
  }
};

// The foreground is none while another program's window has the keyboard focus, and ours again
// when the focus comes back, with the activation and focus changes a window system reports; a
// focus left with no one (a window of ours hidden, focus on the desktop) takes nothing away.
TEST_F(GtkBackend, ForegroundIsNoneWhileAnotherProgramHasTheFocus) {
  XOtherClient other;
  ASSERT_TRUE(other.Connected());
  FocusModel model;
  WindowSpec spec;
  spec.handler = &model;
  spec.rect = {0, 0, 600, 400};
  const WindowId main = ui->CreateWindow(spec);
  ui->Show(main, ShowMode::Show);
  ui->Focus(main);
  const struct {
    const char* focusTo;
    std::function<void()> move;
    WindowId foreground;
  } cases[] = {
      {"another program's window", [&] { other.TakeFocus(); }, kNoWindow},
      {"no window", [&] { other.FocusNoWindow(); }, main},
      {"the root window", [&] { other.FocusRoot(); }, main},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.focusTo);
    other.GiveFocus(*ui, main); // as a window manager does on a click
    PumpUntil([&] { return HasXFocus(main) && ui->GetForeground() == main; });
    ASSERT_EQ(ui->GetForeground(), main);
    model.seen.clear();
    c.move();
    PumpUntil([&] { return !HasXFocus(main) && ui->GetForeground() == c.foreground; });
    Pump(2); // what the focus change leads to has been judged
    EXPECT_EQ(ui->GetForeground(), c.foreground);
    if (c.foreground == kNoWindow) {
      EXPECT_EQ(model.seen,
                (std::vector<std::pair<EventKind, bool>>{{EventKind::Focus, false}, {EventKind::Activate, false}}));
      model.seen.clear();
      other.GiveFocus(*ui, main);
      PumpUntil([&] { return ui->GetForeground() == main; });
      EXPECT_EQ(ui->GetForeground(), main) << "back from another program";
      EXPECT_EQ(model.seen,
                (std::vector<std::pair<EventKind, bool>>{{EventKind::Activate, true}, {EventKind::Focus, true}}));
    } else {
      EXPECT_TRUE(model.seen.empty());
    }
  }
  ui->DestroyWindow(main);
}

// The focus moving from one of our windows to another leaves this program in front all along,
// also for the windows told of the move.
TEST_F(GtkBackend, FocusMovingBetweenOurWindowsKeepsUsInFront) {
  XOtherClient other;
  ASSERT_TRUE(other.Connected());
  FocusModel model;
  model.port = ui.get();
  WindowSpec spec;
  spec.handler = &model;
  spec.rect = {0, 0, 600, 400};
  const WindowId main = ui->CreateWindow(spec);
  spec.rect = {100, 100, 300, 200};
  const WindowId frame = ui->CreateWindow(spec);
  ui->Show(main, ShowMode::Show);
  ui->Show(frame, ShowMode::Show);
  other.GiveFocus(*ui, main);
  PumpUntil([&] { return HasXFocus(main); });
  std::vector<WindowId> seen;
  for (WindowId to : {frame, main, frame}) {
    other.GiveFocus(*ui, to);
    for (int i = 0; i < 300 && !(HasXFocus(to) && ui->GetForeground() == to); i++) {
      Pump(1);
      seen.push_back(ui->GetForeground());
    }
    Pump(2);
    seen.push_back(ui->GetForeground());
    EXPECT_EQ(ui->GetForeground(), to);
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), kNoWindow), 0);
  EXPECT_FALSE(model.foregrounds.empty());
  EXPECT_EQ(std::count(model.foregrounds.begin(), model.foregrounds.end(), kNoWindow), 0);
  ui->DestroyWindow(frame);
  ui->DestroyWindow(main);
}

TEST_F(GtkBackend, GlobalHotKeyReachesItsWindowFromAnywhere) {
  ASSERT_TRUE(ui->GetCapabilities().globalHotKey);
  HotKeyModel model;
  WindowSpec spec;
  spec.rect = {10, 10, 110, 110};
  spec.handler = &model;
  const WindowId window = ui->CreateWindow(spec);
  ASSERT_TRUE(ui->RegisterHotKey(window, 7, HotKey{kModifierControl | kModifierAlt, Key::B}));
  const auto press = [&](const char* keys, size_t expected) {
    ASSERT_EQ(std::system((std::string("xdotool key --clearmodifiers ") + keys).c_str()), 0) << "xdotool";
    for (int i = 0; i < 200 && model.hotKeys.size() < expected; i++) Pump(1);
  };
  press("ctrl+alt+b", 1);
  EXPECT_EQ(model.hotKeys, (std::vector<int>{7}));
  ASSERT_EQ(std::system("xdotool key Num_Lock"), 0);
  press("ctrl+alt+b", 2);
  ASSERT_EQ(std::system("xdotool key Num_Lock"), 0);
  EXPECT_EQ(model.hotKeys, (std::vector<int>{7, 7})) << "with Num Lock on";
  press("ctrl+b", 3); // another chord: not the hot key
  EXPECT_EQ(model.hotKeys.size(), 2u);
  ui->UnregisterHotKey(window, 7);
  press("ctrl+alt+b", 3);
  EXPECT_EQ(model.hotKeys.size(), 2u) << "no longer grabbed";
  ui->DestroyWindow(window);
}

// Answers the first message dialog that appears with the response, as a user's click would.
gboolean Answer(gpointer data) {
  const int response = GPOINTER_TO_INT(data);
  GList* windows = gtk_window_list_toplevels();
  bool answered = false;
  for (GList* w = windows; w != nullptr && !answered; w = w->next)
    if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))) {
      if (response == GTK_RESPONSE_DELETE_EVENT)
        gtk_window_close(GTK_WINDOW(w->data));
      else
        gtk_dialog_response(GTK_DIALOG(w->data), response);
      answered = true;
    }
  g_list_free(windows);
  return answered ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

TEST_F(GtkBackend, MessageBoxAnswersAreTheButtonsClicked) {
  const struct {
    MessageButtons buttons;
    int response;
    MessageAnswer answer;
  } cases[] = {
      {MessageButtons::Ok, GTK_RESPONSE_OK, MessageAnswer::Ok},
      {MessageButtons::OkCancel, GTK_RESPONSE_CANCEL, MessageAnswer::Cancel},
      {MessageButtons::OkCancel, GTK_RESPONSE_OK, MessageAnswer::Ok},
      {MessageButtons::YesNo, GTK_RESPONSE_YES, MessageAnswer::Yes},
      {MessageButtons::YesNo, GTK_RESPONSE_NO, MessageAnswer::No},
      // Closed with the window's close: the answer that changes nothing.
      {MessageButtons::YesNo, GTK_RESPONSE_DELETE_EVENT, MessageAnswer::No},
      {MessageButtons::OkCancel, GTK_RESPONSE_DELETE_EVENT, MessageAnswer::Cancel},
  };
  for (const auto& c : cases) {
    // The answer ends its source, and only the answer ends the box.
    g_timeout_add(20, Answer, GINT_TO_POINTER(c.response));
    EXPECT_EQ(ui->MessageBox(kNoWindow, u"Log off?", u"zolva", c.buttons, MessageIcon::Question), c.answer)
        << int(c.buttons) << " " << c.response;
  }
}

// The icon a visible message dialog shows beside its text ("" for none), then answers it.
gboolean ReadIcon(gpointer data) {
  auto* iconName = static_cast<std::string*>(data);
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* dialog = nullptr;
  for (GList* w = windows; w != nullptr && dialog == nullptr; w = w->next)
    if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))) dialog = GTK_WIDGET(w->data);
  g_list_free(windows);
  if (dialog == nullptr) return G_SOURCE_CONTINUE;
  GtkWidget* beside = gtk_widget_get_parent(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog)));
  GList* children = gtk_container_get_children(GTK_CONTAINER(beside));
  for (GList* c = children; c != nullptr; c = c->next)
    if (GTK_IS_IMAGE(c->data) && gtk_widget_get_visible(GTK_WIDGET(c->data))) {
      const gchar* name = nullptr;
      gtk_image_get_icon_name(GTK_IMAGE(c->data), &name, nullptr);
      *iconName = name != nullptr ? name : "?";
    }
  g_list_free(children);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  return G_SOURCE_REMOVE;
}

TEST_F(GtkBackend, MessageBoxShowsThePictureOfItsKind) {
  const struct {
    MessageIcon icon;
    std::string shown;
  } cases[] = {
      {MessageIcon::Question, "dialog-question-symbolic"},
      {MessageIcon::Information, "dialog-information-symbolic"},
      {MessageIcon::Warning, "dialog-warning-symbolic"},
      {MessageIcon::None, ""},
  };
  for (const auto& c : cases) {
    std::string shown;
    g_timeout_add(20, ReadIcon, &shown); // it ends itself with the answer, which ends the box
    ui->MessageBox(kNoWindow, u"Clean the cache?", u"zolva", MessageButtons::Ok, c.icon);
    EXPECT_EQ(shown, c.shown) << int(c.icon);
  }
}

TEST_F(GtkBackend, HotKeyBoxRecordsTheKeyWithItsModifiers) {
  FillModel model;
  WindowSpec spec;
  spec.rect = {0, 0, 300, 200};
  spec.handler = &model;
  const WindowId window = ui->CreateWindow(spec);
  ui->Show(window, ShowMode::Show);
  const WindowId box = ui->CreateControl(ControlKind::HotkeyBox, window, {10, 10, 200, 40}, u"", u"", 12);
  GtkWidget* area = ui->AreaOf(box);
  ASSERT_NE(area, nullptr);
  GList* children = gtk_container_get_children(GTK_CONTAINER(area));
  ASSERT_NE(children, nullptr);
  GtkWidget* entry = GTK_WIDGET(children->data);
  g_list_free(children);
  gtk_widget_realize(entry);
  GdkEvent* press = gdk_event_new(GDK_KEY_PRESS);
  press->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(entry)));
  press->key.keyval = GDK_KEY_a;
  press->key.state = GDK_CONTROL_MASK | GDK_MOD1_MASK;
  gdk_event_set_device(press, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gboolean handled = FALSE;
  g_signal_emit_by_name(entry, "key-press-event", press, &handled);
  gdk_event_free(press);
  EXPECT_TRUE(handled);
  EXPECT_EQ(ui->GetHotkey(box), (HotKey{kModifierControl | kModifierAlt, Key::A}));
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "Ctrl + Alt + A");
  ui->SetHotkey(box, {});
  EXPECT_EQ(ui->GetHotkey(box), HotKey{});
  ui->DestroyWindow(window);
}

TEST_F(GtkBackend, ControlsFitTheBoxesScriptsDrawForThem) {
  // The default skin draws 100 x 26 fields and a 15 x 15 tick box into its frames' backgrounds:
  // the theme's padding and a check box's caption must not spill over the art around them.
  FillModel model;
  WindowSpec spec;
  spec.rect = {0, 0, 349, 164};
  spec.handler = &model;
  const WindowId window = ui->CreateWindow(spec);
  ui->Show(window, ShowMode::Show);
  struct Case {
    ControlKind kind;
    Rect box;
    const char16_t* text;
  } cases[] = {{ControlKind::ComboBox, {134, 54, 234, 80}, u"ZOLVACOMBOBOX"},
               {ControlKind::HotkeyBox, {134, 54, 234, 80}, u"ZOLVAHOTKEYBOX"},
               {ControlKind::CheckBox, {136, 102, 151, 117}, u"ZOLVACHECKBOX"}};
  for (const Case& c : cases) {
    const WindowId control = ui->CreateControl(c.kind, window, c.box, c.text, u"DejaVu Sans", 12);
    GList* children = gtk_container_get_children(GTK_CONTAINER(ui->AreaOf(control)));
    ASSERT_NE(children, nullptr);
    GtkWidget* widget = GTK_WIDGET(children->data);
    g_list_free(children);
    int minimumWidth = 0, minimumHeight = 0;
    gtk_widget_get_preferred_width(widget, &minimumWidth, nullptr);
    gtk_widget_get_preferred_height(widget, &minimumHeight, nullptr);
    EXPECT_LE(minimumWidth, c.box.Width()) << int(c.kind);
    EXPECT_LE(minimumHeight, c.box.Height()) << int(c.kind);
  }
  ui->DestroyWindow(window);
}

} // namespace
} // namespace ZolvaTest
