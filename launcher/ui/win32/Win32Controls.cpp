// Native controls, message boxes, cursors, the tray icon, global hot keys, the screen, and the
// windows pages and the game live in.
#include "launcher/ui/win32/Win32Window.h"

#include "Platform/SystemCookies.h"
#include "launcher/window/Win32Input.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstring>

namespace Zolva::Ui {

using namespace Win32;

namespace {

// A GDI font from a zeroed description with the face and height = size.
HFONT MakeFont(const char16_t* face, int size) {
  LOGFONTW font{};
  font.lfHeight = size;
  if (face != nullptr) {
    const size_t length = std::char_traits<char16_t>::length(face);
    std::memcpy(font.lfFaceName, face, sizeof(wchar_t) * std::min<size_t>(length, LF_FACESIZE - 1));
  }
  return CreateFontIndirectW(&font);
}

// The notification structure up to its balloon texts and flags: 936 bytes in the 32-bit program.
constexpr DWORD kTrayDataSize = DWORD(NOTIFYICONDATAW_V2_SIZE);
static_assert(sizeof(void*) != 4 || kTrayDataSize == 936);

UINT HotKeyModifiers(unsigned modifiers) {
  return ((modifiers & kModifierShift) ? MOD_SHIFT : 0u) | ((modifiers & kModifierControl) ? MOD_CONTROL : 0u) |
         ((modifiers & kModifierAlt) ? MOD_ALT : 0u);
}

} // namespace

// ---- native controls ----

WindowId Win32Ui::CreateControl(ControlKind kind, WindowId parent, const Rect& rect, const char16_t* text,
                                const char16_t* fontFace, int fontSize) {
  Win32Window* owner = Find(parent);
  if (owner == nullptr) return kNoWindow;
  const wchar_t* className = L"ComboBox";
  DWORD style = WS_CHILD | WS_VISIBLE, exStyle = 0;
  switch (kind) {
    case ControlKind::ComboBox:
      style |= WS_VSCROLL | CBS_DROPDOWNLIST;
      break;
    case ControlKind::CheckBox:
      className = L"Button";
      style |= BS_FLAT | BS_AUTOCHECKBOX;
      break;
    case ControlKind::HotkeyBox:
      className = HOTKEY_CLASSW;
      exStyle = WS_EX_CLIENTEDGE;
      break;
  }
  HWND hwnd = CreateWindowExW(exStyle, className, Wide(text != nullptr ? text : u""), style, rect.left, rect.top,
                              rect.Width(), rect.Height(), owner->hwnd, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (hwnd == nullptr) return kNoWindow;
  auto record = std::make_unique<Win32Window>();
  record->ui = this;
  record->id = Id(hwnd);
  record->hwnd = hwnd;
  record->kind = WindowKind::Child;
  record->control = true;
  record->rect = rect;
  if ((fontFace != nullptr && fontFace[0] != 0) || fontSize != 0) {
    record->font = MakeFont(fontFace, fontSize);
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(record->font), TRUE);
  }
  if (kind == ControlKind::ComboBox && fontSize > 0) {
    // The selection field and the list items are as tall as the font.
    SendMessageW(hwnd, CB_SETITEMHEIGHT, WPARAM(-1), fontSize);
    SendMessageW(hwnd, CB_SETITEMHEIGHT, 0, fontSize);
  }
  const WindowId id = record->id;
  mWindows[id] = std::move(record);
  return id;
}

void Win32Ui::SetCheck(WindowId control, bool checked) {
  if (Win32Window* w = Find(control)) SendMessageW(w->hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool Win32Ui::GetCheck(WindowId control) {
  Win32Window* w = Find(control);
  return w != nullptr && SendMessageW(w->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The hot-key control keeps the stored layout: low byte virtual key, high byte
// HOTKEYF_SHIFT 1, HOTKEYF_CONTROL 2, HOTKEYF_ALT 4.
void Win32Ui::SetHotkey(WindowId control, HotKey key) {
  if (Win32Window* w = Find(control)) SendMessageW(w->hwnd, HKM_SETHOTKEY, WPARAM(CodeFromHotKey(key)), 0);
}

HotKey Win32Ui::GetHotkey(WindowId control) {
  Win32Window* w = Find(control);
  return w != nullptr ? HotKeyFromCode(_dword(SendMessageW(w->hwnd, HKM_GETHOTKEY, 0, 0)) & 0xFFFF) : HotKey{};
}

void Win32Ui::ComboClear(WindowId control) {
  if (Win32Window* w = Find(control)) SendMessageW(w->hwnd, CB_RESETCONTENT, 0, 0);
}

void Win32Ui::ComboAdd(WindowId control, const char16_t* text) {
  if (Win32Window* w = Find(control))
    SendMessageW(w->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(text != nullptr ? text : u"")));
}

int Win32Ui::ComboSelection(WindowId control) {
  Win32Window* w = Find(control);
  if (w == nullptr) return -1;
  const LRESULT selected = SendMessageW(w->hwnd, CB_GETCURSEL, 0, 0);
  return selected == CB_ERR ? -1 : int(selected);
}

void Win32Ui::ComboSelect(WindowId control, int index) {
  Win32Window* w = Find(control);
  if (w == nullptr) return;
  // Past the items nothing is selected; not every system clears the selection by itself then.
  const LRESULT count = SendMessageW(w->hwnd, CB_GETCOUNT, 0, 0);
  SendMessageW(w->hwnd, CB_SETCURSEL, index >= 0 && index < count ? WPARAM(index) : WPARAM(-1), 0);
}

// ---- user interaction ----

MessageAnswer Win32Ui::MessageBox(WindowId owner, const char16_t* text, const char16_t* caption, MessageButtons buttons,
                                  MessageIcon icon) {
  UINT type = buttons == MessageButtons::YesNo ? MB_YESNO : buttons == MessageButtons::OkCancel ? MB_OKCANCEL : MB_OK;
  switch (icon) {
    case MessageIcon::Information:
      type |= MB_ICONINFORMATION;
      break;
    case MessageIcon::Question:
      type |= MB_ICONQUESTION;
      break;
    case MessageIcon::Warning:
      type |= MB_ICONWARNING;
      break;
    case MessageIcon::None:
      break;
  }
  HWND parent = Find(owner) != nullptr ? Hwnd(owner) : nullptr;
  switch (MessageBoxW(parent, Wide(text != nullptr ? text : u""), Wide(caption != nullptr ? caption : u""), type)) {
    case IDOK:
      return MessageAnswer::Ok;
    case IDYES:
      return MessageAnswer::Yes;
    case IDNO:
      return MessageAnswer::No;
    default: // Cancel, and a box that could not be shown (neither yes nor no)
      return MessageAnswer::Cancel;
  }
}

void Win32Ui::SetCursor(CursorKind cursor) {
  ::SetCursor(LoadCursorW(nullptr, cursor == CursorKind::Hand ? IDC_HAND : IDC_ARROW));
}

// ---- tray icon, global hot key, screen ----

bool Win32Ui::AddTrayIcon(WindowId window, _dword id, const char16_t* tip) {
  Win32Window* w = Find(window);
  if (w == nullptr) return false;
  NOTIFYICONDATAW data{};
  data.cbSize = kTrayDataSize;
  data.hWnd = w->hwnd;
  data.uID = id;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kWmTrayNotify;
  HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                           GetSystemMetrics(SM_CYSMICON), 0);
  data.hIcon = icon != nullptr ? static_cast<HICON>(icon) : LoadIconW(nullptr, IDI_APPLICATION);
  // The tip field holds 127 characters and the end.
  const size_t length = tip != nullptr ? std::char_traits<char16_t>::length(tip) : 0;
  const size_t kept = std::min<size_t>(length, sizeof(data.szTip) / sizeof(data.szTip[0]) - 1);
  if (kept > 0) std::memcpy(data.szTip, tip, kept * sizeof(wchar_t));
  return Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

void Win32Ui::RemoveTrayIcon(WindowId window, _dword id) {
  NOTIFYICONDATAW data{};
  data.cbSize = kTrayDataSize;
  data.hWnd = Hwnd(window);
  data.uID = id;
  Shell_NotifyIconW(NIM_DELETE, &data);
}

bool Win32Ui::RegisterHotKey(WindowId window, int id, HotKey key) {
  Win32Window* w = Find(window);
  const _dword virtualKey = VirtualKeyOf(key.key);
  if (w == nullptr || virtualKey == 0) return false;
  ::UnregisterHotKey(w->hwnd, id);
  return ::RegisterHotKey(w->hwnd, id, HotKeyModifiers(key.modifiers), UINT(virtualKey)) != FALSE;
}

void Win32Ui::UnregisterHotKey(WindowId window, int id) {
  if (Win32Window* w = Find(window)) ::UnregisterHotKey(w->hwnd, id);
}

Size Win32Ui::ScreenSize() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

Rect Win32Ui::WorkArea() {
  RECT work{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return {0, 0, ScreenSize().width, ScreenSize().height};
  return FromRECT(work);
}

// ---- pages and the game ----

IBrowserView* Win32Ui::HostPage(WindowId owner, const Rect& rect) {
  Win32Window* o = Find(owner);
  // The browser host is its own library; a program without it hosts no pages.
  if (o == nullptr || !mPageFactory) return nullptr;
  WindowSpec spec;
  spec.windowClass = WindowClass::Web;
  spec.rect = rect;
  // A child cannot show over a layered window: the page is then a pop-up over the owner's
  // client area that follows it.
  const bool companion = o->layered;
  if (companion) {
    const Rect outer = GetWindowRect(owner);
    const Point origin = ClientOrigin(o->hwnd);
    spec.kind = WindowKind::ToolWindow;
    spec.rect = {outer.left + origin.x + rect.left, outer.top + origin.y + rect.top, outer.left + origin.x + rect.right,
                 outer.top + origin.y + rect.bottom};
  } else {
    spec.kind = WindowKind::Child;
    spec.parent = owner;
  }
  const WindowId window = CreateWindow(spec);
  Win32Window* w = Find(window);
  if (w == nullptr) return nullptr;
  w->nativeContent = true;
  if (companion) {
    SetWindowLongPtrW(w->hwnd, GWL_STYLE, WS_POPUP | WS_CLIPCHILDREN);
    SetWindowLongPtrW(w->hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(o->hwnd));
    w->companionOf = owner;
  }
  ShowWindow(w->hwnd, SW_SHOWNA);
  IBrowserView* view = mPageFactory(window);
  if (view == nullptr) DestroyWindow(window);
  return view;
}

WindowId Win32Ui::CreateGameSurface(WindowId parent, const Rect& rect, IWindowHandler* handler) {
  WindowSpec spec;
  spec.windowClass = WindowClass::Main;
  spec.kind = WindowKind::Child;
  spec.parent = parent;
  spec.rect = rect;
  spec.handler = handler;
  // Painted like any other window: until the plug-in runs, its model draws the loading screen;
  // then the plug-in draws on the window itself and the model leaves the canvas alone.
  return CreateWindow(spec);
}

NativeHandle Win32Ui::NativeHandleOf(WindowId window) { return Find(window) != nullptr ? NativeHandle(window) : 0; }

WString Win32Ui::CookiesFor(const char16_t* url) {
  const WString text(url != nullptr ? url : u"");
  if (!text.StartsWith(u"http://") && !text.StartsWith(u"https://")) return WString();
  return GetSystemCookies(text.CStr());
}

} // namespace Zolva::Ui
