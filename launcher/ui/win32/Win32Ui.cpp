// Windows of the Win32 backend: the three classes, their styles, geometry, show states,
// parents, focus and the non-client frame a model draws itself.
#include "launcher/ui/win32/Win32Window.h"

#include "launcher/LauncherState.h"
#include "launcher/ui/ClientArea.h"

#include <commctrl.h>
#include <objidl.h>
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
} // namespace Gdiplus
#include <gdiplus.h>

#include <vector>

namespace Zolva::Ui {

using namespace Win32;

namespace {

// All three classes share one window procedure and differ only in name and icon, so the class
// chosen in CreateWindow changes the icon and the name, and RegisterClassExW's result is not
// checked.
void RegisterClasses() {
  // Double clicks, a full repaint on resizing, the arrow cursor; registering again (a second
  // backend on the thread) fails harmlessly.
  struct ClassInfo {
    const wchar_t* name;
    const wchar_t* icon;
  } classes[] = {{kMainClass, IDI_APPLICATION}, {kFrameClass, IDI_APPLICATION}, {kWebClass, IDI_WINLOGO}};
  for (const ClassInfo& info : classes) {
    WNDCLASSEXW c{};
    c.cbSize = sizeof(c);
    c.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    c.lpfnWndProc = Win32Procedures::Window;
    c.hInstance = GetModuleHandleW(nullptr);
    c.hIcon = LoadIconW(nullptr, info.icon);
    c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    c.lpszClassName = info.name;
    RegisterClassExW(&c);
  }
}

// The style is assigned, discarding what the caller passed, while the extended style only gains
// bits; for example Caption plus MaxButton on a resizable window without a custom title bar gives
// WS_CAPTION | WS_MAXIMIZEBOX | WS_THICKFRAME. With a custom title bar the system, minimize and
// maximize buttons are left out.
void MainStyles(_dword flags, bool customTitleBar, DWORD& style, DWORD& exStyle) {
  if (flags & kFlagToolWindow) exStyle |= WS_EX_APPWINDOW | WS_EX_TOOLWINDOW;
  if (flags & kFlagTopmost) exStyle |= WS_EX_TOPMOST;
  style = (flags & kFlagCaption) ? WS_CAPTION : WS_POPUP;
  if (!customTitleBar) {
    if (flags & kFlagSystemButton) style |= WS_SYSMENU;
    if (flags & kFlagMaxButton) style |= WS_MAXIMIZEBOX;
    if (flags & kFlagMinButton) style |= WS_MINIMIZEBOX;
  }
  // Resizing is on unless kFlagNotResizable is set, and it applies to WS_POPUP windows as well.
  if ((flags & kFlagNotResizable) == 0) style |= WS_THICKFRAME;
}

// Only the Main class uses the flags and customFrame; Frame and Web windows are styled by kind
// alone.
void StylesFor(const WindowSpec& spec, bool customFrame, DWORD& style, DWORD& exStyle) {
  if (spec.windowClass == WindowClass::Main) return MainStyles(spec.flags, customFrame, style, exStyle);
  const bool frame = spec.windowClass == WindowClass::Frame;
  switch (spec.kind) {
    case WindowKind::Popup:
      style = WS_POPUP | (frame ? WS_SYSMENU | WS_MINIMIZEBOX : 0u);
      // The one pop-up page (the companion over the launcher frame) has no task-bar button.
      if (spec.windowClass == WindowClass::Web) exStyle |= WS_EX_TOOLWINDOW;
      break;
    case WindowKind::ToolWindow:
      // A frame of style 2 is a pop-up; the video page an ordinary window; neither in the task bar.
      style = frame ? WS_POPUP : WS_OVERLAPPEDWINDOW;
      exStyle |= WS_EX_TOOLWINDOW;
      break;
    // CreateWindow only calls this for windows that are not children, so a Child kind never
    // arrives here from it.
    default:
      style = WS_OVERLAPPEDWINDOW;
      break;
  }
}

// The size is used for both width and height, so callers pass one system metric such as SM_CXICON.
HICON ProgramIcon(int size) {
  // The program's icon is resource 101; a program without one shows the system's.
  HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101), IMAGE_ICON, size, size, 0);
  return icon != nullptr ? static_cast<HICON>(icon) : LoadIconW(nullptr, IDI_APPLICATION);
}

} // namespace

namespace Win32 {

// WS_CAPTION is WS_BORDER together with WS_DLGFRAME, so any captioned window also counts as
// framed.
bool HasSystemFrame(HWND hwnd) {
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  return (style & (WS_THICKFRAME | WS_DLGFRAME | WS_BORDER)) != 0;
}

// Frame thicknesses are measured by growing an empty rectangle with AdjustWindowRectEx under the
// window's own extended style, once with a sizing border and once without. For example, a sizing
// rectangle of {-8,-31,8,8} gives sizingX 8, sizingY 8 and a caption height of 31 - 8 = 23.
SystemFrame SystemFrameOf(HWND hwnd) {
  const DWORD style = DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE));
  const DWORD exStyle = DWORD(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  SystemFrame frame;
  // Starting from zero rectangles makes each resulting edge a pure offset: the left edge is
  // negative and the bottom edge is the border alone, since the caption only adds to the top.
  RECT sizing{0, 0, 0, 0}, dialog{0, 0, 0, 0};
  AdjustWindowRectEx(&sizing, WS_CAPTION | WS_THICKFRAME, FALSE, exStyle);
  AdjustWindowRectEx(&dialog, WS_CAPTION, FALSE, exStyle);
  frame.sizingX = int(-sizing.left);
  frame.sizingY = int(sizing.bottom);
  frame.dialogX = int(-dialog.left);
  frame.dialogY = int(dialog.bottom);
  // The caption the system puts above the client area; a frame without caption has none, and
  // the title then needs the whole top adjustment.
  frame.captionHeight = (style & WS_CAPTION) == WS_CAPTION ? int(-sizing.top) - frame.sizingY : 0;
  // This code never sets the flag to true.
  frame.titleBarEmpty = false;
  return frame;
}

// Top-level windows get screen coordinates, while children get coordinates in their parent's
// client area, the same space Move and SetWindowPos use for them.
Rect OuterRect(HWND hwnd) {
  RECT r{};
  ::GetWindowRect(hwnd, &r);
  if ((GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) != 0) {
    // A RECT is two POINTs, so mapping two points converts both corners.
    if (HWND parent = ::GetParent(hwnd)) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  }
  return FromRECT(r);
}

// Gives the client area's top-left corner relative to the window's top-left; for example, a window
// left at 100 with its client origin at screen x 108 gives x 8.
Point ClientOrigin(HWND hwnd) {
  RECT window{};
  ::GetWindowRect(hwnd, &window);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  return {int(origin.x - window.left), int(origin.y - window.top)};
}

} // namespace Win32

// The thread id is later the target of Post when no window is given. The GDI+ token is only stored
// on success, so the destructor skips shutdown after a failed start, and the message hook watches
// this thread only.
Win32Ui::Win32Ui() {
  mThreadId = GetCurrentThreadId();
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_HOTKEY_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) mGdiplusToken = token;
  RegisterClasses();
  mGetMessageHook = SetWindowsHookExW(WH_GETMESSAGE, Win32Procedures::GetMessageHook, nullptr, mThreadId);
}

// The order matters: handlers are cleared before any destroy messages go out, windows go before
// their fonts, and GDI+ stops only after every window is gone.
Win32Ui::~Win32Ui() {
  // Windows still open go without telling their models, which may be gone already.
  std::vector<HWND> tops;
  for (auto& [id, record] : mWindows) {
    record->handler = nullptr;
    // Handles are gathered before anything is destroyed, so the map is not walked while
    // destruction runs; children are left out because they go with their top-level window.
    if ((GetWindowLongPtrW(record->hwnd, GWL_STYLE) & WS_CHILD) == 0) tops.push_back(record->hwnd);
  }
  for (HWND hwnd : tops)
    if (IsWindow(hwnd)) ::DestroyWindow(hwnd);
  for (auto& [id, record] : mWindows)
    if (record->font != nullptr) DeleteObject(record->font);
  mWindows.clear();
  if (mGetMessageHook != nullptr) UnhookWindowsHookEx(static_cast<HHOOK>(mGetMessageHook));
  // Canvases hold GDI+ objects: they are gone with their windows before GDI+ stops.
  if (mGdiplusToken != 0) Gdiplus::GdiplusShutdown(mGdiplusToken);
}

// Every lookup also drops a record whose HWND no longer exists, deleting its font. A pointer from
// an earlier Find can therefore dangle after any call that may destroy the window, which is why
// callers look it up again after such calls.
Win32Window* Win32Ui::Find(WindowId window) {
  auto it = mWindows.find(window);
  if (it == mWindows.end()) return nullptr;
  if (!IsWindow(it->second->hwnd)) {
    // A control went with its parent without telling us.
    if (it->second->font != nullptr) DeleteObject(it->second->font);
    mWindows.erase(it);
    return nullptr;
  }
  return it->second.get();
}

Capabilities Win32Ui::GetCapabilities() { return {}; }

// ---- windows ----

WindowId Win32Ui::CreateWindow(const WindowSpec& spec) {
  // A Main window with kFlagChild but no parent is created as a top-level window.
  const bool child = spec.kind == WindowKind::Child || (spec.windowClass == WindowClass::Main &&
                                                        (spec.flags & kFlagChild) != 0 && spec.parent != kNoWindow);
  HWND parent = nullptr;
  if (child) {
    parent = Hwnd(spec.parent);
    // An invalid parent returns kNoWindow before anything is allocated.
    if (!IsWindow(parent)) return kNoWindow;
  }
  // A handler reporting non-zero frame insets means the model draws its own frame, which drops the
  // system buttons in MainStyles and forces the frame to be recomputed after creation.
  const bool customFrame = spec.handler != nullptr && !spec.handler->FrameInsets().IsZero();
  // Children get no extended style, so a layered request is ignored for them.
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS, exStyle = 0;
  if (!child) {
    style = 0;
    StylesFor(spec, customFrame, style, exStyle);
    if (spec.layered) exStyle |= WS_EX_LAYERED;
  }
  style |= WS_CLIPCHILDREN;
  const wchar_t* className = spec.windowClass == WindowClass::Main    ? kMainClass
                             : spec.windowClass == WindowClass::Frame ? kFrameClass
                                                                      : kWebClass;
  // The record is handed to CreateWindowExW as its creation parameter; whether the map adopted it
  // is checked only on failure.
  auto* record = new Win32Window;
  record->ui = this;
  record->handler = spec.handler;
  record->windowClass = spec.windowClass;
  record->kind = child ? WindowKind::Child : spec.kind;
  record->layered = spec.layered && !child;
  record->rect = spec.rect;
  const Rect& r = spec.rect;
  HWND hwnd = CreateWindowExW(exStyle, className, Wide(spec.title.CStr()), style, r.left, r.top, r.Width(), r.Height(),
                              parent, nullptr, GetModuleHandleW(nullptr), record);
  if (hwnd == nullptr) {
    // Adopted records go with their window's last message; the others are still ours.
    bool adopted = false;
    // If the map already holds the record, deleting it here would free it a second time.
    for (auto& [id, held] : mWindows) adopted = adopted || held.get() == record;
    if (!adopted) delete record;
    return kNoWindow;
  }
  const WindowId id = Id(hwnd);
  // The model's frame is computed now that the window exists (WM_NCCALCSIZE with valid
  // rectangles; the creation's own computation has none).
  if (customFrame)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The size the system actually gave is stored. The record is looked up again because
  // SetWindowPos sends messages that may destroy the window.
  if (Win32Window* w = Find(id)) w->rect = OuterRect(hwnd);
  return id;
}

void Win32Ui::DestroyWindow(WindowId window) {
  Win32Window* w = Find(window);
  if (w == nullptr) return;
  ::DestroyWindow(w->hwnd);
  // If the window procedure did not remove the record, this lookup finds the dead HWND and erases
  // it.
  Find(window); // a control's record goes here
}

bool Win32Ui::WindowExists(WindowId window) { return Find(window) != nullptr; }

// Child windows cannot be maximized or minimized, so for them maximize only shows and minimize
// hides.
void Win32Ui::Show(WindowId window, ShowMode mode) {
  Win32Window* w = Find(window);
  if (w == nullptr) return;
  HWND hwnd = w->hwnd;
  const bool wasVisible = IsWindowVisible(hwnd) != FALSE;
  const bool child = w->kind == WindowKind::Child;
  int command = SW_SHOWNA;
  switch (mode) {
    case ShowMode::Hide:
      command = SW_HIDE;
      break;
    case ShowMode::Show:
      command = SW_SHOWNA; // showing is not activating: focus moves only with Focus
      break;
    case ShowMode::ShowMaximized:
      command = child ? SW_SHOWNA : SW_SHOWMAXIMIZED;
      break;
    case ShowMode::Minimize:
      command = child ? SW_HIDE : SW_MINIMIZE;
      break;
    case ShowMode::Restore:
      command = SW_RESTORE;
      break;
  }
  ShowWindow(hwnd, command);
  // ShowWindow sends messages, so the record is checked again; a window that has just become
  // visible is invalidated whole.
  if ((w = Find(window)) == nullptr || mode == ShowMode::Hide) return;
  if (!wasVisible && IsWindowVisible(hwnd)) Invalidate(window, {});
}

// Only this window's own WS_VISIBLE bit is read, so a shown child of a hidden parent still counts
// as visible.
bool Win32Ui::IsVisible(WindowId window) {
  Win32Window* w = Find(window);
  return w != nullptr && (GetWindowLongPtrW(w->hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

bool Win32Ui::IsMinimized(WindowId window) {
  Win32Window* w = Find(window);
  return w != nullptr && IsIconic(w->hwnd);
}

bool Win32Ui::IsMaximized(WindowId window) {
  Win32Window* w = Find(window);
  return w != nullptr && IsZoomed(w->hwnd);
}

void Win32Ui::Move(WindowId window, const Rect& rect) {
  Win32Window* w = Find(window);
  if (w == nullptr) return;
  SetWindowPos(w->hwnd, nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

Rect Win32Ui::GetWindowRect(WindowId window) {
  Win32Window* w = Find(window);
  if (w == nullptr) return {};
  // While the window is minimized the system reports an icon placement, so the last stored
  // rectangle is returned instead.
  return IsIconic(w->hwnd) ? w->rect : OuterRect(w->hwnd);
}

// The size comes from the outer rectangle less the model's insets and any maximized overhang, not
// from the system's client rectangle; a negative result such as a width of -4 becomes 0.
Rect Win32Ui::GetClientRect(WindowId window) {
  Win32Window* w = Find(window);
  if (w == nullptr) return {};
  const Rect outer = GetWindowRect(window);
  const Rect area = ClientAreaIn({outer.Width(), outer.Height()}, Win32Procedures::InsetsOf(*w),
                                 IsZoomed(w->hwnd) != FALSE, MaximizedOverhang(window));
  return {0, 0, std::max(area.Width(), 0), std::max(area.Height(), 0)};
}

// Returns empty insets for missing windows, children and windows without border bits; otherwise
// the result depends on the frame metrics and on whether the window has a sizing border.
Insets Win32Ui::MaximizedOverhang(WindowId window) {
  Win32Window* w = Find(window);
  if (w == nullptr || w->kind == WindowKind::Child || !HasSystemFrame(w->hwnd)) return {};
  const bool resizable = (GetWindowLongPtrW(w->hwnd, GWL_STYLE) & WS_THICKFRAME) != 0;
  return Win32::MaximizedOverhang(SystemFrameOf(w->hwnd), resizable);
}

void Win32Ui::SetParent(WindowId window, WindowId parent, bool toolWindow) {
  Win32Window* w = Find(window);
  if (w == nullptr || (parent != kNoWindow && Find(parent) == nullptr)) return;
  HWND hwnd = w->hwnd;
  // The stored rectangle is reapplied after the style change.
  const Rect rect = w->rect;
  LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  const LONG_PTR frameBits = WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  if (parent != kNoWindow) {
    // A child sets its style before it moves in, and carries no extended style.
    SetWindowLongPtrW(hwnd, GWL_STYLE, (style & ~frameBits) | WS_CHILD | WS_CLIPSIBLINGS);
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, 0);
    ::SetParent(hwnd, Hwnd(parent));
    w->kind = WindowKind::Child;
    w->layered = false;
  } else {
    // A child taken out stays above the top-level window it came from (its owner).
    HWND owner = GetAncestor(hwnd, GA_ROOT);
    // GA_ROOT returns the window itself when it is already top-level, and then no owner is set.
    if (owner == hwnd) owner = nullptr;
    ::SetParent(hwnd, nullptr);
    SetWindowLongPtrW(hwnd, GWL_STYLE, (style & ~(frameBits | WS_CHILD)) | WS_POPUP);
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, toolWindow ? WS_EX_TOOLWINDOW : 0);
    // For a top-level window, GWLP_HWNDPARENT sets the owner rather than a parent.
    if (owner != nullptr) SetWindowLongPtrW(hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    w->kind = toolWindow ? WindowKind::ToolWindow : WindowKind::Popup;
  }
  // SWP_FRAMECHANGED makes the new styles take effect, and the window is shown without being
  // activated.
  SetWindowPos(hwnd, HWND_TOP, rect.left, rect.top, rect.Width(), rect.Height(),
               SWP_FRAMECHANGED | SWP_SHOWWINDOW | SWP_NOACTIVATE);
  Invalidate(window, {});
}

WindowId Win32Ui::GetParent(WindowId window) {
  Win32Window* w = Find(window);
  // ::GetParent returns the owner of a pop-up, so the WS_CHILD check keeps owners from being
  // reported as parents.
  if (w == nullptr || (GetWindowLongPtrW(w->hwnd, GWL_STYLE) & WS_CHILD) == 0) return kNoWindow;
  return Id(::GetParent(w->hwnd));
}

void Win32Ui::SetTitle(WindowId window, const char16_t* title) {
  // A null title clears the text.
  if (Win32Window* w = Find(window)) SetWindowTextW(w->hwnd, Wide(title != nullptr ? title : u""));
}

void Win32Ui::SetIcon(WindowId window, IconName) {
  Win32Window* w = Find(window);
  if (w == nullptr) return;
  // The icon name is ignored: both sizes always come from the program icon.
  SendMessageW(w->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(ProgramIcon(GetSystemMetrics(SM_CXICON))));
  SendMessageW(w->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(ProgramIcon(GetSystemMetrics(SM_CXSMICON))));
}

// The region is the union of the rectangles; with a count of 0 the region stays null, which
// removes any window region.
void Win32Ui::SetRegion(WindowId window, const Rect* rects, int count) {
  Win32Window* w = Find(window);
  if (w == nullptr) return;
  HRGN region = nullptr;
  for (int i = 0; i < count; i++) {
    HRGN part = CreateRectRgn(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
    if (region == nullptr) {
      region = part;
    } else {
      // The first rectangle's region collects the union, and each later part is deleted once it
      // has been merged.
      CombineRgn(region, region, part, RGN_OR);
      DeleteObject(part);
    }
  }
  // A clipped window is painted opaquely from then on.
  if (w->layered) {
    w->layered = false;
    SetWindowLongPtrW(w->hwnd, GWL_EXSTYLE, GetWindowLongPtrW(w->hwnd, GWL_EXSTYLE) & ~LONG_PTR(WS_EX_LAYERED));
  }
  SetWindowRgn(w->hwnd, region, TRUE); // the system owns the region now
  Invalidate(window, {});
}

// ---- focus ----

void Win32Ui::Focus(WindowId window) {
  Win32Window* w = Find(window);
  if (w == nullptr) return;
  // Only top-level windows are brought to the foreground and activated; a child only takes
  // keyboard focus.
  if (w->kind != WindowKind::Child) {
    SetForegroundWindow(w->hwnd);
    SetActiveWindow(w->hwnd);
  }
  SetFocus(w->hwnd);
}

WindowId Win32Ui::GetForeground() {
  // Focus is checked first, then the active window, then the foreground window, so one of our
  // focused controls wins over its top-level window.
  for (HWND candidate : {::GetFocus(), GetActiveWindow(), GetForegroundWindow()})
    if (candidate != nullptr && Find(Id(candidate)) != nullptr) return Id(candidate);
  return kNoWindow;
}

// ---- painting ----

void Win32Ui::Invalidate(WindowId window, const Rect& rect) {
  Win32Window* w = Find(window);
  // Control windows are never marked dirty here.
  if (w == nullptr || w->control) return;
  // A model whose frame changed (a title image set later) gets the system's client area again.
  if (rect.IsEmpty() && w->kind != WindowKind::Child && !(Win32Procedures::InsetsOf(*w) == w->frameInsets)) {
    SetWindowPos(w->hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if ((w = Find(window)) == nullptr) return;
  }
  const Rect outer = GetWindowRect(window);
  const Rect whole{0, 0, outer.Width(), outer.Height()};
  // A layered window is composed whole each time.
  const Rect part = rect.IsEmpty() || w->layered ? whole : Intersection(rect, whole);
  // The dirty rectangle is kept in window coordinates and grows by union until a paint pass uses
  // it.
  w->dirty = Union(w->dirty, part);
  if (w->layered || part.IsEmpty()) return;
  // The system's own update region brings WM_PAINT, also inside modal loops.
  const Point origin = ClientOrigin(w->hwnd);
  // The part is moved into client coordinates; for example, part {10,40,110,70} with origin (8,31)
  // becomes {2,9,102,39}.
  RECT client = ToRECT({part.left - origin.x, part.top - origin.y, part.right - origin.x, part.bottom - origin.y});
  InvalidateRect(w->hwnd, &client, FALSE);
}

void Win32Ui::Update(WindowId window) {
  if (Find(window) == nullptr) return;
  // PaintPass returns the area it painted, and it is presented only if that area is not empty and
  // the window still exists.
  const Rect painted = Win32Procedures::PaintPass(*this, window);
  if (Win32Window* w = Find(window); w != nullptr && !painted.IsEmpty()) Win32Procedures::Present(*w, painted);
}

_dword Win32Ui::CanvasPixel(WindowId window, int x, int y) {
  Win32Window* w = Find(window);
  // 0 is also what is returned when there is no window or no canvas.
  return w != nullptr && w->canvas ? w->canvas->Pixel(x, y) : 0;
}

// Each call replaces the previous callback.
void Win32Ui::WatchPageSize(WindowId pageWindow, std::function<void(Size)> resized) {
  if (Win32Window* w = Find(pageWindow)) w->pageResized = std::move(resized);
}

// RouteKeyDown calls this for a key press inside the page; returning true swallows the WM_KEYDOWN
// before it is translated and dispatched.
void Win32Ui::WatchPageKeys(WindowId pageWindow, std::function<bool(const MSG&)> keyDown) {
  if (Win32Window* w = Find(pageWindow)) w->pageKeyDown = std::move(keyDown);
}

} // namespace Zolva::Ui
