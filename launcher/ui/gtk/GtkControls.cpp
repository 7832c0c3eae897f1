// Native controls, message boxes, cursors and the screen on GTK.
#include "launcher/ui/gtk/GtkControls.h"

#include "launcher/ui/gtk/GtkKeys.h"
#include "launcher/ui/gtk/GtkUi.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <string>

namespace Zolva::Ui {

namespace {

// Converts a script's UTF-16 text to UTF-8 for GTK. A null pointer is read as empty text, so
// callers can pass optional strings straight through.
std::string Utf8(const char16_t* text) { return WString(text != nullptr ? text : u"").ToUtf8(); }

// What a hot-key box shows for the key it holds.
std::string HotKeyText(HotKey key) {
  // Modifiers come first, always in the order Ctrl, Shift, Alt, each followed by " + ". For
  // example, Control|Shift with Key::F5 yields "Ctrl + Shift + F5".
  std::string text;
  if (key.modifiers & kModifierControl) text += "Ctrl + ";
  if (key.modifiers & kModifierShift) text += "Shift + ";
  if (key.modifiers & kModifierAlt) text += "Alt + ";
  // Letters, digits and F1–F12 are named from their offset inside Key's ranges. Any other key gets
  // no name, so the last modifier's 3-character " + " is cut off: Ctrl with an unnamed key reads
  // "Ctrl", not "Ctrl + ".
  if (key.key >= Key::A && key.key <= Key::Z)
    text += char('A' + (int(key.key) - int(Key::A)));
  else if (key.key >= Key::Digit0 && key.key <= Key::Digit9)
    text += char('0' + (int(key.key) - int(Key::Digit0)));
  else if (key.key >= Key::F1 && key.key <= Key::F12)
    text += "F" + std::to_string(int(key.key) - int(Key::F1) + 1);
  else if (!text.empty())
    text.resize(text.size() - 3);
  // With no modifiers and no named key the text is empty, which the box shows as "None".
  return text.empty() ? "None" : text;
}

// A hot-key box records the key pressed with its modifiers instead of typing text.
gboolean HotKeyPress(GtkWidget* entry, GdkEventKey* event, gpointer data) {
  // data is the GtkControlState connected in CreateControl. The record later owns it through a
  // unique_ptr, and moving that pointer does not change the state's address.
  auto* state = static_cast<GtkControlState*>(data);
  const Key key = KeyFromGdk(event->keyval);
  // Tab is handed on (FALSE) so focus can still leave the box. Every other key is consumed (TRUE),
  // so nothing is ever typed into the entry.
  if (key == Key::Tab) return FALSE;
  state->hotkey.modifiers = ModifiersFromGdk(event->state);
  // Pressing a modifier on its own keeps the modifiers but no key. Holding Ctrl therefore shows
  // "Ctrl" until a key joins it.
  state->hotkey.key = key == Key::Shift || key == Key::Control || key == Key::Alt ? Key::Unknown : key;
  // Backspace or Delete empties the hot key whatever modifiers are held, so the box reads "None"
  // again.
  if (key == Key::Backspace || key == Key::Delete) state->hotkey = {};
  gtk_entry_set_text(GTK_ENTRY(entry), HotKeyText(state->hotkey).c_str());
  return TRUE;
}

// Scripts place controls in boxes drawn into their frame's background (26 pixels high for the
// default skin's fields, 15 for its tick box); the theme's padding would make them spill over.
void FitControlsToTheirBoxes(GtkWidget* widget) {
  // Built once, on the first control, and added to the whole default screen. Later calls only tag
  // their widget with the class the CSS selects, so the provider itself is never used again here.
  static GtkCssProvider* provider = [] {
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css,
                                    ".zolva-control, .zolva-control button, .zolva-control entry { min-height: 0; "
                                    "padding-top: 0; padding-bottom: 0; } checkbutton.zolva-control { padding: 0; } "
                                    "checkbutton.zolva-control check { min-width: 11px; min-height: 11px; margin: 0; }",
                                    -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    return css;
  }();
  (void)provider;
  // Only widgets carrying this class get the zero padding and the small tick; other GTK widgets on
  // the screen keep the theme.
  gtk_style_context_add_class(gtk_widget_get_style_context(widget), "zolva-control");
}

// The script's face and pixel size for the control's text (children such as a list box's text
// inherit it). Quotes and backslashes cannot end the family string early.
void ApplyScriptFont(GtkWidget* widget, const char16_t* face, int size) {
  // A face of null or all stripped characters leaves family empty, and then no font-family rule is
  // written.
  std::string family;
  for (char c : Utf8(face))
    if (c != '"' && c != '\\' && c != '\n') family += c;
  // For example, face "Sans" and size 12 give `* { font-family: "Sans"; font-size: 12px; }`. A
  // size of 0 or less leaves the font-size out, so an empty face with size 0 gives `* { }`.
  std::string css = "* {";
  if (!family.empty()) css += " font-family: \"" + family + "\";";
  if (size > 0) css += " font-size: " + std::to_string(size) + "px;";
  css += " }";
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  // The provider goes on this widget's own style context only, so other controls are untouched.
  // The context keeps its own reference, which is why the local one is dropped right after.
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

} // namespace

WindowId GtkUi::CreateControl(ControlKind kind, WindowId parent, const Rect& rect, const char16_t* text,
                              const char16_t* fontFace, int fontSize) {
  // Each control lives in its own child frame window. If the frame cannot be created, no GTK
  // widget is made and kNoWindow is returned.
  GtkWindowRecord* w = CreateChild(WindowClass::Frame, parent, rect);
  if (w == nullptr) return kNoWindow;
  const WindowId id = w->id;
  auto state = std::make_unique<GtkControlState>();
  state->kind = kind;
  switch (kind) {
    case ControlKind::ComboBox:
      state->widget = gtk_combo_box_text_new();
      break;
    case ControlKind::CheckBox:
      // The control's text names it and is never shown: the script's box is the size of the tick
      // alone, with its caption drawn in the frame's background.
      state->widget = gtk_check_button_new();
      // The name is the only place the check box's text goes; nothing is drawn from it.
      gtk_widget_set_name(state->widget, Utf8(text).c_str());
      break;
    case ControlKind::HotkeyBox:
      state->widget = gtk_entry_new();
      gtk_entry_set_width_chars(GTK_ENTRY(state->widget), 1); // as narrow as the script's box
      gtk_entry_set_text(GTK_ENTRY(state->widget), HotKeyText({}).c_str());
      g_signal_connect(state->widget, "key-press-event", G_CALLBACK(HotKeyPress), state.get());
      break;
  }
  FitControlsToTheirBoxes(state->widget);
  // Check boxes show no text, so no font is applied to them.
  if (kind != ControlKind::CheckBox) ApplyScriptFont(state->widget, fontFace, fontSize);
  // The widget asks for exactly the script's box size. The CSS above lets GTK honour heights as
  // small as the box.
  gtk_widget_set_size_request(state->widget, rect.Width(), rect.Height());
  // The widget is placed at (0,0) in the frame's fixed area, so the frame's own position sets
  // where the control appears.
  gtk_fixed_put(GTK_FIXED(w->area), state->widget, 0, 0);
  gtk_widget_show(state->widget);
  w->control = std::move(state);
  // The record is marked visible and its area shown, so a new control appears at once without a
  // separate show call.
  w->visible = true;
  gtk_widget_show(w->area);
  return id;
}

void GtkUi::SetCheck(WindowId control, bool checked) {
  // Unknown ids and controls of another kind are ignored silently; the same guard is used by the
  // other setters below.
  GtkWindowRecord* w = Find(control);
  if (w != nullptr && w->control && w->control->kind == ControlKind::CheckBox)
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w->control->widget), checked);
}

bool GtkUi::GetCheck(WindowId control) {
  GtkWindowRecord* w = Find(control);
  return w != nullptr && w->control && w->control->kind == ControlKind::CheckBox &&
         gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w->control->widget));
}

void GtkUi::SetHotkey(WindowId control, HotKey key) {
  GtkWindowRecord* w = Find(control);
  if (w == nullptr || !w->control || w->control->kind != ControlKind::HotkeyBox) return;
  w->control->hotkey = key;
  gtk_entry_set_text(GTK_ENTRY(w->control->widget), HotKeyText(key).c_str());
}

HotKey GtkUi::GetHotkey(WindowId control) {
  // No kind check here: a control that is not a hot-key box returns its default-constructed, empty
  // hot key, as an unknown id does.
  GtkWindowRecord* w = Find(control);
  return w != nullptr && w->control ? w->control->hotkey : HotKey{};
}

void GtkUi::ComboClear(WindowId control) {
  GtkWindowRecord* w = Find(control);
  if (w != nullptr && w->control && w->control->kind == ControlKind::ComboBox)
    gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(w->control->widget));
}

void GtkUi::ComboAdd(WindowId control, const char16_t* text) {
  GtkWindowRecord* w = Find(control);
  if (w != nullptr && w->control && w->control->kind == ControlKind::ComboBox)
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(w->control->widget), Utf8(text).c_str());
}

int GtkUi::ComboSelection(WindowId control) {
  GtkWindowRecord* w = Find(control);
  if (w == nullptr || !w->control || w->control->kind != ControlKind::ComboBox) return -1;
  // Returns -1 for a wrong id or kind, and also when the combo box has no active item.
  return gtk_combo_box_get_active(GTK_COMBO_BOX(w->control->widget));
}

void GtkUi::ComboSelect(WindowId control, int index) {
  GtkWindowRecord* w = Find(control);
  if (w == nullptr || !w->control || w->control->kind != ControlKind::ComboBox) return;
  GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(w->control->widget));
  // An index outside 0..count-1 clears the selection (-1) instead of being passed to GTK. For
  // example, with 3 items, index 5 or -2 both deselect.
  const int count = model != nullptr ? gtk_tree_model_iter_n_children(model, nullptr) : 0;
  gtk_combo_box_set_active(GTK_COMBO_BOX(w->control->widget), index >= 0 && index < count ? index : -1);
}

// ---- user interaction ----

MessageAnswer GtkUi::MessageBox(WindowId owner, const char16_t* text, const char16_t* caption, MessageButtons buttons,
                                MessageIcon icon) {
  GtkWindowRecord* w = Find(owner);
  // An unknown owner gives a dialog with no parent window, still modal for the application.
  GtkWindow* parent = w != nullptr ? GTK_WINDOW(gtk_widget_get_toplevel(w->area)) : nullptr;
  // Any icon other than Information, Question or Warning uses GTK_MESSAGE_OTHER, and no picture is
  // added for it below.
  const GtkMessageType type = icon == MessageIcon::Information ? GTK_MESSAGE_INFO
                              : icon == MessageIcon::Question  ? GTK_MESSAGE_QUESTION
                              : icon == MessageIcon::Warning   ? GTK_MESSAGE_WARNING
                                                               : GTK_MESSAGE_OTHER;
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s", Utf8(text).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), Utf8(caption).c_str());
  // GTK 3's message dialogs show no picture of their kind: the icon goes beside the text.
  const char* iconName = icon == MessageIcon::Information ? "dialog-information-symbolic"
                         : icon == MessageIcon::Question  ? "dialog-question-symbolic"
                         : icon == MessageIcon::Warning   ? "dialog-warning-symbolic"
                                                          : nullptr;
  // The message area's parent is the box that lays out the dialog's content. The image is added
  // only when that parent really is a GtkBox, then moved to index 0 so it sits before the text.
  GtkWidget* beside = gtk_widget_get_parent(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog)));
  if (iconName != nullptr && GTK_IS_BOX(beside)) {
    GtkWidget* image = gtk_image_new_from_icon_name(iconName, GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(image, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(beside), image, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(beside), image, 0);
    gtk_widget_show(image);
  }
  switch (buttons) {
    case MessageButtons::Ok:
      gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", GTK_RESPONSE_OK);
      break;
    case MessageButtons::OkCancel:
      gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_OK", GTK_RESPONSE_OK, "_Cancel", GTK_RESPONSE_CANCEL, nullptr);
      break;
    case MessageButtons::YesNo:
      gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Yes", GTK_RESPONSE_YES, "_No", GTK_RESPONSE_NO, nullptr);
      break;
  }
  // Blocks in a nested main loop until a button is pressed or the window is closed. The dialog is
  // destroyed before the answer is mapped.
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  switch (response) {
    case GTK_RESPONSE_OK:
      return MessageAnswer::Ok;
    case GTK_RESPONSE_YES:
      return MessageAnswer::Yes;
    case GTK_RESPONSE_NO:
      return MessageAnswer::No;
    case GTK_RESPONSE_CANCEL:
      return MessageAnswer::Cancel;
    default: // closed without a button: the answer that changes nothing
      // For example, closing an OkCancel box from the title bar returns Cancel, and closing a
      // YesNo box returns No.
      return buttons == MessageButtons::Ok      ? MessageAnswer::Ok
             : buttons == MessageButtons::YesNo ? MessageAnswer::No
                                                : MessageAnswer::Cancel;
  }
}

void GtkUi::SetCursor(CursorKind cursor) {
  // The cursor is set on the window the pointer is over (mPointerWindow). If that window is
  // unknown or its area is not realized, nothing changes.
  GtkWindowRecord* w = Find(mPointerWindow);
  GdkWindow* surface = w != nullptr ? gtk_widget_get_window(w->area) : nullptr;
  if (surface == nullptr) return;
  GdkCursor* shape =
      gdk_cursor_new_from_name(gdk_window_get_display(surface), cursor == CursorKind::Hand ? "pointer" : "default");
  gdk_window_set_cursor(surface, shape);
  // The window keeps its own reference to the cursor, so this one is released at once.
  if (shape != nullptr) g_object_unref(shape);
}

// ---- screen and the game ----

namespace {

GdkMonitor* PrimaryMonitor() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Falls back to monitor 0 when the display reports no primary monitor.
  return monitor != nullptr ? monitor : gdk_display_get_monitor(display, 0);
}

} // namespace

Size GtkUi::ScreenSize() {
  // Zero-initialised, so with no monitor at all the size is 0×0 rather than garbage.
  GdkRectangle r{};
  if (GdkMonitor* monitor = PrimaryMonitor()) gdk_monitor_get_geometry(monitor, &r);
  return {r.width, r.height};
}

Rect GtkUi::WorkArea() {
  GdkRectangle r{};
  if (GdkMonitor* monitor = PrimaryMonitor()) gdk_monitor_get_workarea(monitor, &r);
  // GDK's x, y, width and height become left, top, right and bottom. For example, x 0, y 32,
  // 1920×1048 gives {0, 32, 1920, 1080}.
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

WindowId GtkUi::CreateGameSurface(WindowId parent, const Rect& rect, IWindowHandler* handler) {
  // The game surface is an ordinary Main-class child window made through the general CreateWindow,
  // with the caller's handler receiving its events.
  WindowSpec spec;
  spec.windowClass = WindowClass::Main;
  spec.kind = WindowKind::Child;
  spec.parent = parent;
  spec.rect = rect;
  spec.handler = handler;
  return CreateWindow(spec);
}

NativeHandle GtkUi::NativeHandleOf(WindowId window) {
  GtkWindowRecord* w = Find(window);
  if (w == nullptr) return 0;
  // Realizing creates the GdkWindow if it does not exist yet, so a handle can be asked for before
  // the window is shown.
  gtk_widget_realize(w->area);
#ifdef GDK_WINDOWING_X11
  GdkWindow* surface = gtk_widget_get_window(w->area);
  // Only an X11 window yields a handle. Any other backend, or a build without X11, returns 0, as
  // an unknown window does.
  if (surface != nullptr && GDK_IS_X11_WINDOW(surface)) return NativeHandle(gdk_x11_window_get_xid(surface));
#endif
  return 0;
}

} // namespace Zolva::Ui
