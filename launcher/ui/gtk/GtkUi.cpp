/*
 * Drives the GTK backend's windows. Each record pairs a GtkFixed area, which receives draw and
 * input signals, with either its own top-level GtkWindow or a place inside its parent's area. The
 * thunks pass the record's address to GtkUi's handlers, so handlers are disconnected by that
 * address before a record is freed. Painting is deferred: Invalidate marks a dirty rectangle,
 * Paint has the handler draw into the record's CairoCanvas, and the draw signal copies that canvas
 * to the screen. Focus changes go through mFocus, and a focus-out is judged on idle. Configure
 * events from the X server update a record only when they are not echoes of the backend's own
 * requests.
 */
#include "launcher/ui/gtk/GtkUi.h"

#include "launcher/ui/ClientArea.h"
#include "launcher/ui/gtk/DesktopFocus.h"
#include "launcher/ui/gtk/GtkBrowserView.h"
#include "launcher/ui/gtk/GtkControls.h"
#include "launcher/ui/gtk/GtkKeys.h"
#include "launcher/ui/gtk/GtkPageContext.h"
#include "launcher/ui/gtk/GtkProgramIcon.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

namespace Zolva::Ui {

namespace {

// How long our own geometry changes may still come back from the X server as configure
// events; one that differs from what we asked for in that time is an echo of an older request.
constexpr long long kEchoWindowMicroseconds = 500 * 1000;

gboolean DrawThunk(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* window = static_cast<GtkWindowRecord*>(data);
  // The record is the user data given in CreateWindow. DestroyWindow disconnects it before freeing
  // it.
  window->ui->OnDraw(*window, cr);
  // FALSE: GTK goes on to draw the widgets inside (pages, native controls) over the canvas.
  return FALSE;
}

gboolean InputThunk(GtkWidget*, GdkEvent* event, gpointer data) {
  auto* window = static_cast<GtkWindowRecord*>(data);
  // TRUE stops GTK from propagating the event. That happens for every recognised pointer event and
  // for keys the model consumed.
  return window->ui->OnInput(*window, event) ? TRUE : FALSE;
}

gboolean ConfigureThunk(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<GtkWindowRecord*>(data);
  window->ui->OnConfigure(*window);
  // FALSE leaves the event to GTK's other handlers as well.
  return FALSE;
}

gboolean DeleteThunk(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<GtkWindowRecord*>(data);
  // Returning TRUE keeps GTK from destroying the window itself. Any destruction goes through
  // DestroyWindow, so the record is cleaned up with it.
  return window->ui->OnDeleteRequest(*window) ? TRUE : FALSE;
}

gboolean FocusInThunk(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<GtkWindowRecord*>(data);
  window->ui->OnFocusIn(*window);
  return FALSE;
}

gboolean FocusOutThunk(GtkWidget*, GdkEvent*, gpointer data) {
  // Which window lost the focus is not needed: OnFocusOut only schedules a later check.
  static_cast<GtkWindowRecord*>(data)->ui->OnFocusOut();
  return FALSE;
}

gboolean FocusSettledThunk(gpointer data) {
  static_cast<GtkUi*>(data)->OnFocusSettled();
  // This is a one-shot idle source. OnFocusSettled clears mFocusCheck so the next focus-out can
  // schedule another.
  return G_SOURCE_REMOVE;
}

GdkWindowEdge GdkEdge(Edge edge) {
  switch (edge) {
    case Edge::Left:
      return GDK_WINDOW_EDGE_WEST;
    case Edge::Right:
      return GDK_WINDOW_EDGE_EAST;
    case Edge::Top:
      return GDK_WINDOW_EDGE_NORTH;
    case Edge::Bottom:
      return GDK_WINDOW_EDGE_SOUTH;
    case Edge::TopLeft:
      return GDK_WINDOW_EDGE_NORTH_WEST;
    case Edge::TopRight:
      return GDK_WINDOW_EDGE_NORTH_EAST;
    case Edge::BottomLeft:
      return GDK_WINDOW_EDGE_SOUTH_WEST;
    case Edge::BottomRight:
      return GDK_WINDOW_EDGE_SOUTH_EAST;
  }
  // Reached only for values outside the enumeration, such as a cast hit.value, which resize from
  // the bottom-right.
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

// GDK numbers the buttons 1 left, 2 middle, 3 right. Any other value, or 0 for events without a
// button, becomes kButtonNone.
unsigned PortButton(unsigned gdkButton) {
  switch (gdkButton) {
    case 1:
      return kButtonLeft;
    case 2:
      return kButtonMiddle;
    case 3:
      return kButtonRight;
    default:
      return kButtonNone;
  }
}

} // namespace

GtkUi::GtkUi() = default;

GtkUi::~GtkUi() {
  // Only parentless records are collected, since DestroyWindow takes children down recursively.
  // The ids are gathered first because destruction erases from mWindows.
  std::vector<WindowId> tops;
  for (auto& [id, record] : mWindows)
    if (record->parent == kNoWindow) tops.push_back(id);
  for (WindowId id : tops) DestroyWindow(id);
  // Any timer source still registered is removed so its thunk cannot call into this object after
  // it is gone.
  for (auto& [key, source] : mTimers) g_source_remove(source);
  if (mFocusCheck != 0) g_source_remove(mFocusCheck);
  UngrabAllHotKeys();
  // Releasing the icons lets each GtkTrayIcon's destructor, when built with the indicator library,
  // hide the indicator and destroy its menu.
  mTrayIcons.clear();
}

// Callers look the record up again after any call into a handler, because a handler may destroy
// windows.
GtkWindowRecord* GtkUi::Find(WindowId window) {
  auto it = mWindows.find(window);
  return it == mWindows.end() ? nullptr : it->second.get();
}

GtkWindowRecord* GtkUi::CreateChild(WindowClass windowClass, WindowId parent, const Rect& rect) {
  WindowSpec spec;
  spec.windowClass = windowClass;
  spec.kind = WindowKind::Child;
  spec.parent = parent;
  spec.rect = rect;
  return Find(CreateWindow(spec));
}

GtkWidget* GtkUi::AreaOf(WindowId window) {
  GtkWindowRecord* record = Find(window);
  return record != nullptr ? record->area : nullptr;
}

bool GtkUi::Deliver(WindowId window, const Event& event) {
  GtkWindowRecord* w = Find(window);
  if (w == nullptr || w->handler == nullptr) return false;
  // This counts every event handed to a handler. WaitForEvents compares the count to end its wait
  // once something was delivered.
  mDelivered++;
  return w->handler->OnEvent(window, event);
}

Capabilities GtkUi::GetCapabilities() {
  Capabilities capabilities;
  capabilities.trayIcon = TrayAvailable();
  // Hot keys are grabbed on the X server, so on any other GDK backend they are reported
  // unavailable.
  capabilities.globalHotKey = GDK_IS_X11_DISPLAY(gdk_display_get_default());
  capabilities.windowPositioning = true;
  capabilities.perPixelAlpha = gdk_screen_is_composited(gdk_screen_get_default()) != FALSE;
  return capabilities;
}

// ---- windows ----

Point GtkUi::ClientOrigin(WindowId parent) {
  GtkWindowRecord* p = Find(parent);
  // Without a parent or handler there are no frame insets to offset by, so the origin is (0,0).
  if (p == nullptr || p->handler == nullptr) return {};
  // The origin is the top-left of the client area, derived from the parent's size, its handler's
  // FrameInsets and its maximized state. Children are placed relative to this origin, not the
  // frame.
  const Rect area = ClientAreaIn({p->rect.Width(), p->rect.Height()}, p->handler->FrameInsets(), p->maximized, {});
  return {area.left, area.top};
}

void GtkUi::MakeToplevel(GtkWindowRecord& window, bool toolWindow) {
  GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window.toplevel = top;
  // The models draw every frame but a plain overlapped one (the title bar is the main window's own).
  const bool decorated = window.kind == WindowKind::Overlapped && window.windowClass != WindowClass::Main;
  gtk_window_set_decorated(GTK_WINDOW(top), decorated);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(top), toolWindow);
  if (toolWindow) gtk_window_set_type_hint(GTK_WINDOW(top), GDK_WINDOW_TYPE_HINT_UTILITY);
  // The application paints the whole window through the area's draw signal, so GTK does not paint
  // a background of its own.
  gtk_widget_set_app_paintable(top, TRUE);
  if (window.layered) {
    GdkScreen* screen = gtk_widget_get_screen(top);
    // An RGBA visual is used only when it exists and a compositor runs. Otherwise the default
    // visual stays.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen); visual != nullptr && gdk_screen_is_composited(screen))
      gtk_widget_set_visual(top, visual);
  }
  gtk_container_add(GTK_CONTAINER(top), window.area);
  gtk_widget_show(window.area);
  // The record's address is stable for its whole life, because mWindows holds it through a
  // unique_ptr.
  g_signal_connect(top, "configure-event", G_CALLBACK(ConfigureThunk), &window);
  g_signal_connect(top, "delete-event", G_CALLBACK(DeleteThunk), &window);
  g_signal_connect(top, "focus-in-event", G_CALLBACK(FocusInThunk), &window);
  g_signal_connect(top, "focus-out-event", G_CALLBACK(FocusOutThunk), &window);
  // Sets the new toplevel to the record's place and size. It also starts the echo period, so the
  // configure events this causes are not taken as moves.
  ApplyGeometry(window);
}

WindowId GtkUi::CreateWindow(const WindowSpec& spec) {
  auto record = std::make_unique<GtkWindowRecord>();
  GtkWindowRecord& w = *record;
  w.ui = this;
  // Ids grow with each window, so a stale id of a destroyed window finds no record.
  w.id = mNext++;
  w.windowClass = spec.windowClass;
  w.kind = spec.kind;
  // Only children keep spec.parent. Other kinds are created without one.
  w.parent = spec.kind == WindowKind::Child ? spec.parent : kNoWindow;
  w.rect = spec.rect;
  w.layered = spec.layered;
  w.handler = spec.handler;
  // A child of a missing parent is refused before any widget is made. The id already taken is
  // skipped.
  if (w.kind == WindowKind::Child && Find(w.parent) == nullptr) return kNoWindow;
  w.area = gtk_fixed_new();
  // With its own GdkWindow the area can receive pointer and key events and take the focus, which a
  // plain GtkFixed cannot.
  gtk_widget_set_has_window(w.area, TRUE);
  gtk_widget_set_app_paintable(w.area, TRUE);
  gtk_widget_set_can_focus(w.area, TRUE);
  gtk_widget_add_events(w.area, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                    GDK_SCROLL_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_KEY_PRESS_MASK |
                                    GDK_KEY_RELEASE_MASK);
  g_signal_connect(w.area, "draw", G_CALLBACK(DrawThunk), &w);
  // All input signals share one thunk, and OnInput tells them apart by event type.
  for (const char* signal : {"button-press-event", "button-release-event", "motion-notify-event", "scroll-event",
                             "leave-notify-event", "key-press-event", "key-release-event"})
    g_signal_connect(w.area, signal, G_CALLBACK(InputThunk), &w);
  const WindowId id = w.id;
  mWindows[id] = std::move(record);
  if (w.kind == WindowKind::Child) {
    const Point origin = ClientOrigin(w.parent);
    gtk_widget_set_size_request(w.area, w.rect.Width(), w.rect.Height());
    // The position is offset by the parent's client origin: a child at (10,10) in a parent whose
    // origin is (8,30) goes at (18,40).
    gtk_fixed_put(GTK_FIXED(Find(w.parent)->area), w.area, w.rect.left + origin.x, w.rect.top + origin.y);
  } else {
    MakeToplevel(w, spec.kind == WindowKind::ToolWindow);
    // An empty title leaves GTK's default title in place.
    if (!spec.title.IsEmpty()) gtk_window_set_title(GTK_WINDOW(w.toplevel), spec.title.ToUtf8().c_str());
  }
  return id;
}

void GtkUi::DestroyWindow(WindowId window) {
  GtkWindowRecord* w = Find(window);
  if (w == nullptr) return;
  std::vector<WindowId> children;
  for (auto& [id, record] : mWindows)
    if (record->parent == window) children.push_back(id);
  // Children go first, depth-first, so no child record outlives its parent's area.
  for (WindowId child : children) DestroyWindow(child);
  // The focus moves away while the record can still be found, so mFocus is never left holding a
  // removed id.
  if (mFocus.Current() == window) mFocus.MoveTo(*this, kNoWindow);
  for (auto it = mTimers.begin(); it != mTimers.end();) {
    if (it->first.window == window) {
      // Removing the source also frees its TimerData through DeleteTimer.
      g_source_remove(it->second);
      it = mTimers.erase(it);
    } else {
      ++it;
    }
  }
  if (mPointerWindow == window) mPointerWindow = kNoWindow;
  RemoveTrayIconsOf(window);
  // The record goes first, so that signals GTK emits while the widgets go find nothing.
  std::unique_ptr<GtkWindowRecord> record = std::move(mWindows[window]);
  mWindows.erase(window);
  // Disconnecting by the record's address removes exactly the handlers connected with it in
  // CreateWindow and MakeToplevel.
  g_signal_handlers_disconnect_by_data(record->area, record.get());
  if (record->toplevel != nullptr) {
    g_signal_handlers_disconnect_by_data(record->toplevel, record.get());
    // Destroying the toplevel also destroys the area inside it. A child's area is destroyed alone,
    // which takes it out of the parent's GtkFixed.
    gtk_widget_destroy(record->toplevel);
  } else {
    gtk_widget_destroy(record->area);
  }
}

void GtkUi::ApplyGeometry(GtkWindowRecord& window) {
  const Rect& r = window.rect;
  // Sizes are clamped to at least 1 pixel, so an empty rect still gets a 1×1 widget.
  gtk_widget_set_size_request(window.area, std::max(r.Width(), 1), std::max(r.Height(), 1));
  // A hosted page gets the unclamped size.
  if (window.page != nullptr) window.page->Resize(r.Width(), r.Height());
  if (window.toplevel != nullptr) {
    // For the next 500 ms, configure events that disagree with rect are treated as echoes of older
    // requests (see OnConfigure).
    window.ignoreConfigureUntil = g_get_monotonic_time() + kEchoWindowMicroseconds;
    gtk_window_move(GTK_WINDOW(window.toplevel), r.left, r.top);
    gtk_window_resize(GTK_WINDOW(window.toplevel), std::max(r.Width(), 1), std::max(r.Height(), 1));
    // A hidden window that was shown before keeps its old place when GTK maps it again; move
    // its X window too.
    if (GdkWindow* native = gtk_widget_get_window(window.toplevel);
        native != nullptr && !gtk_widget_get_visible(window.toplevel))
      gdk_window_move(native, r.left, r.top);
  } else if (GtkWindowRecord* parent = Find(window.parent)) {
    const Point origin = ClientOrigin(window.parent);
    // The move uses the same client-origin offset that CreateWindow and SetParent use when they
    // put the child.
    gtk_fixed_move(GTK_FIXED(parent->area), window.area, r.left + origin.x, r.top + origin.y);
  }
}

void GtkUi::Show(WindowId window, ShowMode mode) {
  GtkWindowRecord* w = Find(window);
  if (w == nullptr) return;
  // This is read before ChangeShowState updates the record, so a restore can tell whether it must
  // deiconify.
  const bool wasMinimized = w->minimized;
  // The models draw the frame, so maximising is placing the window over the work area.
  ChangeShowState(*this, *w, mode, WorkArea());
  // ChangeShowState may call into the model, which can destroy the window, so the record is looked
  // up again.
  if ((w = Find(window)) == nullptr) return;
  GtkWidget* widget = w->toplevel != nullptr ? w->toplevel : w->area;
  if (mode == ShowMode::Hide) {
    // Hiding leaves the geometry alone, and the next show reapplies it.
    gtk_widget_hide(widget);
    return;
  }
  // Geometry is applied before showing so the window maps at the record's place and size.
  ApplyGeometry(*w);
  gtk_widget_show(widget);
  // Windows owned by this one are raised so they stay above it.
  if (w->toplevel != nullptr) RaiseOwned(window);
  if (w->toplevel != nullptr && mode == ShowMode::Minimize) gtk_window_iconify(GTK_WINDOW(w->toplevel));
  if (w->toplevel != nullptr && mode == ShowMode::Restore && wasMinimized)
    gtk_window_deiconify(GTK_WINDOW(w->toplevel));
}

bool GtkUi::IsVisible(WindowId window) {
  GtkWindowRecord* w = Find(window);
  return w != nullptr && w->visible;
}

bool GtkUi::IsMinimized(WindowId window) {
  GtkWindowRecord* w = Find(window);
  return w != nullptr && w->minimized;
}

bool GtkUi::IsMaximized(WindowId window) {
  GtkWindowRecord* w = Find(window);
  return w != nullptr && w->maximized;
}

void GtkUi::Move(WindowId window, const Rect& rect) {
  GtkWindowRecord* w = Find(window);
  if (w == nullptr) return;
  ChangePlace(*this, *w, rect);
  if ((w = Find(window)) != nullptr) ApplyGeometry(*w);
}

Rect GtkUi::GetWindowRect(WindowId window) {
  GtkWindowRecord* w = Find(window);
  return w != nullptr ? w->rect : Rect{};
}

Rect GtkUi::GetClientRect(WindowId window) {
  GtkWindowRecord* w = Find(window);
  return w != nullptr ? ClientRectOf(*w, {}) : Rect{};
}

void GtkUi::SetParent(WindowId window, WindowId parent, bool toolWindow) {
  GtkWindowRecord* w = Find(window);
  GtkWindowRecord* p = Find(parent);
  if (w == nullptr || (parent != kNoWindow && p == nullptr)) return;
  // A child taken out of its window keeps that window's top level as its owner, as owned
  // windows on other systems do: it stays above it.
  WindowId owner = kNoWindow;
  // Climbs the parent chain to its root, so the top-level ancestor becomes the owner: a child of a
  // child of window 3 yields 3.
  for (WindowId up = w->parent; up != kNoWindow; up = Find(up) != nullptr ? Find(up)->parent : kNoWindow) owner = up;
  // The extra reference keeps the area alive while it is in no container. Removing it would
  // otherwise drop the container's reference.
  g_object_ref(w->area);
  if (w->toplevel != nullptr) {
    // The old toplevel's handlers are disconnected first, so its destruction reaches no thunk with
    // this record.
    g_signal_handlers_disconnect_by_data(w->toplevel, w);
    gtk_container_remove(GTK_CONTAINER(w->toplevel), w->area);
    gtk_widget_destroy(w->toplevel);
    w->toplevel = nullptr;
  } else if (GtkWindowRecord* old = Find(w->parent)) {
    gtk_container_remove(GTK_CONTAINER(old->area), w->area);
  }
  w->parent = parent;
  // Entering a parent clears the owner. Leaving one takes the old chain's root as owner, and
  // without a chain the current owner stays.
  if (p != nullptr)
    w->owner = kNoWindow;
  else if (owner != kNoWindow)
    w->owner = owner; // a pop-up made pop-up again keeps the owner it had
  if (p != nullptr) {
    w->kind = WindowKind::Child;
    const Point origin = ClientOrigin(parent);
    gtk_fixed_put(GTK_FIXED(p->area), w->area, w->rect.left + origin.x, w->rect.top + origin.y);
  } else {
    w->kind = toolWindow ? WindowKind::ToolWindow : WindowKind::Popup;
    MakeToplevel(*w, toolWindow);
    // Transient-for asks the window manager to keep the window above its owner's toplevel.
    if (GtkWindowRecord* o = Find(w->owner); o != nullptr && o->toplevel != nullptr)
      gtk_window_set_transient_for(GTK_WINDOW(w->toplevel), GTK_WINDOW(o->toplevel));
  }
  g_object_unref(w->area);
  w->visible = true;
  gtk_widget_show(w->toplevel != nullptr ? w->toplevel : w->area);
  // Reparenting always shows the window and marks all of it dirty, so it is repainted whole in its
  // new place.
  w->dirty = {0, 0, w->rect.Width(), w->rect.Height()};
}

WindowId GtkUi::GetParent(WindowId window) {
  GtkWindowRecord* w = Find(window);
  return w != nullptr ? w->parent : kNoWindow;
}

void GtkUi::SetTitle(WindowId window, const char16_t* title) {
  GtkWindowRecord* w = Find(window);
  if (w != nullptr && w->toplevel != nullptr)
    gtk_window_set_title(GTK_WINDOW(w->toplevel), WString(title != nullptr ? title : u"").ToUtf8().c_str());
}

void GtkUi::SetIcon(WindowId window, IconName) {
  GtkWindowRecord* w = Find(window);
  if (w != nullptr && w->toplevel != nullptr) gtk_window_set_icon_name(GTK_WINDOW(w->toplevel), ProgramIconName());
}

void GtkUi::SetRegion(WindowId window, const Rect* rects, int count) {
  GtkWindowRecord* w = Find(window);
  if (w == nullptr) return;
  GtkWidget* widget = w->toplevel != nullptr ? w->toplevel : w->area;
  if (count <= 0) {
    gtk_widget_shape_combine_region(widget, nullptr);
    return;
  }
  cairo_region_t* region = cairo_region_create();
  for (int i = 0; i < count; i++) {
    const cairo_rectangle_int_t r{rects[i].left, rects[i].top, rects[i].Width(), rects[i].Height()};
    cairo_region_union_rectangle(region, &r);
  }
  gtk_widget_shape_combine_region(widget, region);
  cairo_region_destroy(region);
  w->layered = false;
}

// ---- focus ----

void GtkUi::Focus(WindowId window) {
  // Focus moving inside the active window raises nothing (as on Windows, where only the
  // activation of another top-level window brings it to the front): a frame shown over the
  // main window stays over it when the main window takes the focus back.
  GtkWindowRecord* before = Find(mFocus.Current());
  // This is the toplevel that held the focus before. Presenting is skipped when the new window
  // sits inside that same one.
  GtkWidget* activeTop = before == nullptr ? nullptr : gtk_widget_get_toplevel(before->area);
  // An explicit focus move cancels a pending give-back in OnFocusIn.
  mLeftFrom = kNoWindow;
  mFocus.MoveTo(*this, window);
  GtkWindowRecord* w = Find(window);
  if (w == nullptr) return;
  if (w->toplevel != nullptr && w->toplevel != activeTop) gtk_window_present(GTK_WINDOW(w->toplevel));
  // GTK's keyboard focus goes to the area so key events reach InputThunk.
  gtk_widget_grab_focus(w->area);
  RaiseOwned(window);
}

// Only visible top-level windows owned by this one are raised. Windows not yet realized have no
// GdkWindow and are skipped.
void GtkUi::RaiseOwned(WindowId owner) {
  for (auto& [id, record] : mWindows)
    if (record->owner == owner && record->visible && record->toplevel != nullptr)
      if (GdkWindow* surface = gtk_widget_get_window(record->toplevel)) gdk_window_raise(surface);
}

void GtkUi::OnFocusIn(GtkWindowRecord& window) {
  // Back from another program: the window inside this one that had the focus has it again,
  // as the window system gives it back to the window that lost it.
  WindowId back = window.id;
  // mLeftFrom, set by OnFocusSettled, is used only when nothing of ours holds the focus and it
  // lies inside the window now focused.
  if (GtkWindowRecord* left = Find(mLeftFrom);
      left != nullptr && mFocus.Current() == kNoWindow && gtk_widget_get_toplevel(left->area) == window.toplevel)
    back = mLeftFrom;
  mLeftFrom = kNoWindow;
  // A click or the window manager gave the focus: report it unless it is ours already.
  if (mFocus.Current() == back) return;
  GtkWindowRecord* focused = Find(mFocus.Current());
  if (focused != nullptr && focused->toplevel == nullptr && gtk_widget_get_toplevel(focused->area) == window.toplevel)
    return; // a child inside this window has it
  const WindowId id = window.id;
  mFocus.MoveTo(*this, back);
  RaiseOwned(id);
}

void GtkUi::OnFocusOut() {
  // Judged once GTK has handled what the X server sent with it: the focus moving between two
  // of our windows arrives as an out and an in together.
  if (mFocusCheck == 0) mFocusCheck = g_idle_add(FocusSettledThunk, this);
}

void GtkUi::OnFocusSettled() {
  mFocusCheck = 0;
  // Only another program's window takes the foreground away; a focus left with no one (a
  // window of ours hidden, the pointer's window) changes nothing until someone takes it.
  if (mFocus.Current() == kNoWindow || DesktopFocusHolder() != FocusHolder::AnotherProgram) return;
  const WindowId left = mFocus.Current();
  mFocus.MoveTo(*this, kNoWindow);
  // Remembered so the next OnFocusIn gives the focus back to this window rather than to the
  // toplevel.
  mLeftFrom = left;
}

// ---- painting ----

void GtkUi::Invalidate(WindowId window, const Rect& rect) {
  if (GtkWindowRecord* w = Find(window)) MarkDirty(*w, rect, w->layered && w->toplevel != nullptr);
}

void GtkUi::Paint(GtkWindowRecord& window) {
  Rect dirty = window.dirty;
  // Cleared before painting, so a window that invalidates itself inside OnPaint is painted again
  // on a later pass.
  window.dirty = {};
  if (dirty.IsEmpty() || !window.visible || window.handler == nullptr) return;
  const int width = std::max(window.rect.Width(), 1), height = std::max(window.rect.Height(), 1);
  // A new canvas has no old pixels, so a size change repaints everything. For example, a 300×200
  // window grown to 320×200 paints (0,0)-(320,200) whatever was dirty.
  if (!window.canvas || window.canvas->Width() != width || window.canvas->Height() != height) {
    window.canvas = std::make_unique<CairoCanvas>(width, height);
    dirty = {0, 0, width, height};
  }
  const WindowId id = window.id;
  window.handler->OnPaint(id, *window.canvas, dirty);
  // The handler may have destroyed the window. A surviving one queues a redraw, and GTK then emits
  // draw, which OnDraw answers by copying the canvas.
  if (GtkWindowRecord* still = Find(id))
    gtk_widget_queue_draw_area(still->area, dirty.left, dirty.top, dirty.Width(), dirty.Height());
}

bool GtkUi::PaintDue() const {
  for (const auto& [id, record] : mWindows)
    if (!record->dirty.IsEmpty() && record->visible) return true;
  return false;
}

void GtkUi::PaintPending() {
  // Ids are collected first because a handler painting may create or destroy windows, which would
  // break iteration over mWindows.
  std::vector<WindowId> ids;
  for (auto& [id, record] : mWindows)
    if (!record->dirty.IsEmpty() && record->visible) ids.push_back(id);
  for (WindowId id : ids)
    if (GtkWindowRecord* w = Find(id)) Paint(*w);
}

void GtkUi::Update(WindowId window) {
  // Paints at once, outside the pump's idle pass. Paint returns immediately when nothing is dirty.
  if (GtkWindowRecord* w = Find(window)) Paint(*w);
}

void GtkUi::OnDraw(GtkWindowRecord& window, void* cairoContext) {
  auto* cr = static_cast<cairo_t*>(cairoContext);
  if (!window.canvas) {
    // Shown before its first paint pass: the pump paints it next.
    window.dirty = {0, 0, window.rect.Width(), window.rect.Height()};
    return;
  }
  // A layered window replaces the destination, alpha included, instead of blending the canvas over
  // it.
  if (window.layered) cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, window.canvas->Surface(), 0, 0);
  cairo_paint(cr);
}

// ---- input ----

bool GtkUi::OnInput(GtkWindowRecord& window, GdkEvent* event) {
  const WindowId id = window.id;
  IWindowHandler* handler = window.handler;
  if (handler == nullptr) return false;
  const GdkEventType type = event->type;
  if (type == GDK_KEY_PRESS || type == GDK_KEY_RELEASE) {
    KeyEvent key;
    key.down = type == GDK_KEY_PRESS;
    key.key = KeyFromGdk(event->key.keyval);
    key.modifiers = ModifiersFromGdk(event->key.state);
    // Only printable characters below 0xFFFF become text: control characters below 0x20 and DEL
    // are left out. A key with no character, for which gdk_keyval_to_unicode returns 0, adds none.
    if (const gunichar c = gdk_keyval_to_unicode(event->key.keyval); key.down && c >= 0x20 && c < 0xFFFF && c != 0x7F)
      key.text.push_back(char16_t(c));
    return Deliver(id, Event::Key(key));
  }
  PointerEvent pointer;
  unsigned gdkButton = 0;
  double x = 0, y = 0, rootX = 0, rootY = 0;
  guint32 time = GDK_CURRENT_TIME;
  unsigned state = 0;
  switch (type) {
    case GDK_BUTTON_PRESS:
    // GDK sends a press for each click and then a 2BUTTON_PRESS after the second one. A double
    // click therefore arrives as press, release, press, double-click, release.
    case GDK_2BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
      pointer.action = type == GDK_BUTTON_RELEASE ? PointerAction::Release
                       : type == GDK_BUTTON_PRESS ? PointerAction::Press
                                                  : PointerAction::DoubleClick;
      gdkButton = event->button.button;
      x = event->button.x, y = event->button.y, rootX = event->button.x_root, rootY = event->button.y_root;
      time = event->button.time;
      state = event->button.state;
      break;
    case GDK_MOTION_NOTIFY:
      pointer.action = PointerAction::Move;
      x = event->motion.x, y = event->motion.y;
      state = event->motion.state;
      break;
    case GDK_SCROLL:
      pointer.action = PointerAction::Wheel;
      x = event->scroll.x, y = event->scroll.y;
      state = event->scroll.state;
      // Only vertical steps count: up is +1 and down is -1. Any other direction gives 0.
      pointer.wheel = event->scroll.direction == GDK_SCROLL_UP     ? 1
                      : event->scroll.direction == GDK_SCROLL_DOWN ? -1
                                                                   : 0;
      break;
    case GDK_LEAVE_NOTIFY:
      pointer.action = PointerAction::Leave;
      // A leave has no position inside the window, so it reports (-1,-1).
      x = -1, y = -1;
      state = event->crossing.state;
      break;
    default:
      return false;
  }
  // Coordinates are truncated toward zero: 12.7 becomes 12.
  pointer.position = {int(x), int(y)};
  pointer.modifiers = ModifiersFromGdk(state);
  pointer.button = PortButton(gdkButton);
  // GDK's state shows the buttons held before this event, so a press adds its button and a release
  // removes it.
  mButtons = ButtonsFromGdk(state);
  if (pointer.action == PointerAction::Press) mButtons |= pointer.button;
  if (pointer.action == PointerAction::Release) mButtons &= ~pointer.button;
  pointer.buttons = mButtons;
  mPointerWindow = id;
  // A leave is not hit-tested, since its (-1,-1) position means nothing to the model.
  const HitResult hit =
      pointer.action == PointerAction::Leave ? HitResult::Client() : handler->HitTest(pointer.position);
  CursorKind cursor = CursorKind::Arrow;
  // The cursor is chosen only on moves. When CursorAt declines, the cursor stays as it was.
  if (pointer.action == PointerAction::Move && handler->CursorAt(pointer.position, cursor)) SetCursor(cursor);
  const bool consumed = Deliver(id, Event::Pointer(pointer));
  // What the model left of a left press on its frame is the window system's: a drag.
  GtkWindowRecord* still = Find(id);
  // Only a left press the model did not consume, landing on a Caption or Edge hit, starts a
  // window-manager drag. For edge hits, hit.value is the Edge.
  if (!consumed && still != nullptr && pointer.action == PointerAction::Press && pointer.button == kButtonLeft &&
      (hit.kind == HitKind::Caption || hit.kind == HitKind::Edge)) {
    // The drag acts on the toplevel that holds the area, so a press on a child's caption moves the
    // whole top-level window.
    GtkWindow* top = GTK_WINDOW(gtk_widget_get_toplevel(still->area));
    if (hit.kind == HitKind::Caption)
      gtk_window_begin_move_drag(top, int(gdkButton), int(rootX), int(rootY), time);
    else
      gtk_window_begin_resize_drag(top, GdkEdge(Edge(hit.value)), int(gdkButton), int(rootX), int(rootY), time);
    // onDragBegun receives -1 for a move and the edge value for a resize.
    if (onDragBegun) onDragBegun(id, hit.kind == HitKind::Caption ? -1 : hit.value);
  }
  // Every recognised pointer event is reported handled, so GTK passes none on to enclosing
  // widgets.
  return true;
}

void GtkUi::OnConfigure(GtkWindowRecord& window) {
  // A minimized window keeps its last rect. What GTK reports while the window is iconified is not
  // taken.
  if (window.toplevel == nullptr || window.minimized) return;
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(GTK_WINDOW(window.toplevel), &x, &y);
  gtk_window_get_size(GTK_WINDOW(window.toplevel), &width, &height);
  const Rect now{x, y, x + width, y + height};
  // A configure that matches the record ends the echo period early, because the requested geometry
  // has landed.
  if (now == window.rect) {
    window.ignoreConfigureUntil = 0;
    return;
  }
  // A mismatch inside the echo period is a stale answer and is ignored. After it, the change came
  // from the user or the window manager and goes to the model through ChangePlace.
  if (g_get_monotonic_time() < window.ignoreConfigureUntil) return;
  ChangePlace(*this, window, now);
}

bool GtkUi::OnDeleteRequest(GtkWindowRecord& window) {
  // A model that consumes the close request keeps the window. Otherwise the window is destroyed.
  if (!Deliver(window.id, Event::CloseRequest())) DestroyWindow(window.id);
  return true;
}

} // namespace Zolva::Ui
