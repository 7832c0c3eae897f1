/*
 * Exposes the launcher to Lua scripts as the classes _Launcher and _LauncherButton, and adds a
 * print function. Each script method is a captureless lambda taking the Shell and the object.
 * Registration stores the lambda's pointer as the member, together with a MethodThunk instantiated
 * for the same signature. On a call the thunk gets the member back, casts it to that signature,
 * reads the arguments by their declared types and writes the result. Most methods only store
 * values in shell.launcher or shell.mainWindow for other parts to read later; those that change
 * what is drawn repaint at once.
 */
#include "launcher/LauncherBinding.h"

#include "Common/MemoryBlock.h"
#include "Common/Output.h"
#include "Common/StringFormatter.h"
#include "Common/Variable.h"
#include "Platform/Environment.h"
#include "Platform/FileSystem.h"
#include "Platform/Process.h"
#include "Platform/Resources.h"
#include "Platform/Shell.h"
#include "Platform/SystemInfo.h"
#include "launcher/InstallLayout.h"
#include "launcher/Shell.h"
#include "launcher/ShellActions.h"

#include <type_traits>
#include <utility>

namespace Zolva {

namespace {

using Text = const char16_t*;
using uint = _dword;

// ---- argument readers and result writers by kind ----

template <typename T>
T ReadArg(IScriptManager& m, int index);
template <>
bool ReadArg<bool>(IScriptManager& m, int index) {
  // Each ReadArg specialisation picks the manager getter for one parameter type, so the lambda's
  // signature alone decides how arguments are read.
  return m.GetArgBool(index);
}
template <>
int ReadArg<int>(IScriptManager& m, int index) {
  return m.GetArgInt(index);
}
template <>
uint ReadArg<uint>(IScriptManager& m, int index) {
  return m.GetArgUInt(index);
}
template <>
Text ReadArg<Text>(IScriptManager& m, int index) {
  // A missing or non-text argument becomes the empty string, so the lambdas can test text[0]
  // without a null check.
  const char16_t* text = m.GetArgString(index);
  return text != nullptr ? text : u"";
}

// A list setting: a Lua table of strings. Anything else is refused with a clear error and the
// setting keeps its value.
struct TextList {
  // The accepted strings, in list order.
  Array<WString> items;
  // Cleared when the argument is refused, so list setters know to keep their old value.
  bool valid = true;
};
template <>
TextList ReadArg<TextList>(IScriptManager& m, int index) {
  TextList list;
  Variable value;
  // Arrays and maps are both accepted, and a map's children are walked the same way; anything else
  // sets a script error.
  if (!m.GetArgValue(index, value) || ((value.GetType() & kVarArray) == 0 && !value.IsMap())) {
    m.SetError(u"a list of strings is expected");
    list.valid = false;
    return list;
  }
  // Entries that are not strings are skipped and logged by 1-based position: {"a", 5, "b"} keeps a
  // and b and reports entry 2.
  for (_dword i = 0; i < value.GetChildCount(); i++) {
    const Variable& item = value.GetChild(i);
    if (item.GetBaseType() == kVarString)
      list.items.Add(WString(item.GetString()));
    else
      OutputError(u"[KL] List entry %u is not a string; skipped", unsigned(i + 1));
  }
  return list;
}

// These overloads are chosen by the lambda's return type R.
int WriteResult(IScriptManager& m, bool value) { return m.ReturnBool(value); }
int WriteResult(IScriptManager& m, int value) { return m.ReturnInt(value); }
int WriteResult(IScriptManager& m, uint value) { return m.ReturnUInt(value); }
int WriteResult(IScriptManager& m, double value) { return m.ReturnNumber(value); }
int WriteResult(IScriptManager& m, const WString& value) { return m.ReturnString(value.CStr()); }
int WriteResult(IScriptManager& m, const TextList& list) {
  Variable value;
  // Builds an array of the same length and fills each slot in order.
  value.Reset(WString(), kVarArray);
  value.SetArrayLength(list.items.Number());
  for (_dword i = 0; i < list.items.Number(); i++)
    if (Variable* item = value.ChildAt(i)) item->AssignString(list.items[i].CStr());
  return m.ReturnValue(value);
}
int WriteResult(IScriptManager& m, ScriptObject* value) {
  // No object: nil, not the object itself that ReturnNothing would give back.
  return value != nullptr ? m.ReturnObject(value) : m.ReturnValue(Variable());
}

// ---- the trampoline: one instantiation per signature, the member travels with the closure ----

template <typename Obj, typename R, typename... A>
using MemberFn = R (*)(Shell&, Obj&, A...);

template <typename Obj, typename R, typename... A, size_t... I>
int Invoke(IScriptManager& m, MemberFn<Obj, R, A...> fn, Shell& shell, Obj& self, std::index_sequence<I...>) {
  if constexpr (std::is_void_v<R>) {
    fn(shell, self, ReadArg<A>(m, int(I))...);
    return m.ReturnNothing(); // gives the object back: calls chain
  } else {
    return WriteResult(m, fn(shell, self, ReadArg<A>(m, int(I))...));
  }
}

template <typename Obj, typename R, typename... A>
int MethodThunk(lua_State*) {
  IScriptManager& m = *GetScriptManager();
  ScriptMember member = m.EnterNativeCall();
  // A call that reaches no member sets an error and returns the object.
  if (member == nullptr) {
    m.SetError(u"Internal Error : function empty");
    return m.ReturnNothing();
  }
  // A dot call (or a foreign object in the self position) reaches no member.
  Obj* self = dynamic_cast<Obj*>(m.GetSelf());
  Shell* shell = GetShell();
  // Without a Shell there is nothing for the lambdas to act on, so the call returns the object
  // untouched.
  if (self == nullptr || shell == nullptr) return m.ReturnNothing();
  // Profiling brackets only the real call; the early returns above are not profiled.
  m.ProfileEnter(member);
  // The cast goes back to exactly the type AsMember was given at registration, since both use the
  // same template arguments.
  auto fn = reinterpret_cast<MemberFn<Obj, R, A...>>(member);
  const int results = Invoke<Obj, R, A...>(m, fn, *shell, *self, std::index_sequence_for<A...>());
  m.ProfileLeave();
  return results;
}

template <typename Obj, typename R, typename... A>
ScriptMember AsMember(MemberFn<Obj, R, A...> fn) {
  return reinterpret_cast<ScriptMember>(fn);
}

template <typename Obj, typename R, typename... A>
void Method(IScriptManager& m, const char* name, MemberFn<Obj, R, A...> fn) {
  m.RegisterMethod(name, AsMember(fn), &MethodThunk<Obj, R, A...>);
}

template <typename Obj, typename R>
void ReadOnly(IScriptManager& m, const char* name, MemberFn<Obj, R> getter) {
  // A getter takes no script arguments, so its thunk reads none.
  m.RegisterReadOnlyProperty(name, AsMember(getter), &MethodThunk<Obj, R>);
}

template <typename Obj, typename R, typename T>
void ReadWrite(IScriptManager& m, const char* name, MemberFn<Obj, R> getter, MemberFn<Obj, void, T> setter) {
  // The setter receives the assigned value as its single argument of type T.
  m.RegisterProperty(name, AsMember(getter), &MethodThunk<Obj, R>, AsMember(setter), &MethodThunk<Obj, void, T>);
}

template <typename T>
int Constructor(lua_State*) {
  IScriptManager& m = *GetScriptManager();
  m.EnterNativeCall(reinterpret_cast<void*>(&Constructor<T>));
  m.ProfileEnter(reinterpret_cast<void*>(&Constructor<T>));
  // The new object is handed to ReturnObject; this function keeps no pointer to it.
  const int results = m.ReturnObject(new T);
  m.ProfileLeave();
  return results;
}

void SetClassConstants(IScriptManager& m, int typeId, const char16_t* typeText) {
  Variable id;
  id.SetInt(typeId);
  Variable text;
  text.AssignString(typeText);
  // typeid and typestr are each set twice, once with the third argument true, both times with the
  // same value.
  m.SetClassValue("typeid", id);
  m.SetClassValue("typeid", id, true);
  m.SetClassValue("typestr", text);
  m.SetClassValue("typestr", text, true);
}

using L = ZolvaLauncher;

// Sets or clears one bit of mainWindowFlags, leaving the others unchanged.
void SetFlag(Shell& s, int bit, bool on) {
  if (on)
    s.launcher.mainWindowFlags |= bit;
  else
    s.launcher.mainWindowFlags &= ~bit;
}

void RepaintMain(Shell& s) {
  // Repaints at once, but only once the main window exists; before that the stored values are used
  // when it is first drawn.
  if (s.mainWindow.window != Ui::kNoWindow) {
    s.ui.Invalidate(s.mainWindow.window, {});
    s.ui.Update(s.mainWindow.window);
  }
}

// Width and height become right and bottom: (10, 20, 100, 50) gives {10, 20, 110, 70}.
Ui::Rect RectOf(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

void AddCommand(Shell& s, int id, Text text, Text url, int bitmap, bool right, bool custom) {
  CommandRecord record;
  record.id = id;
  record.text = text;
  record.url = url;
  record.bitmap = bitmap;
  record.right = right;
  record.custom = custom;
  // Appended without a duplicate check, so adding an id twice gives two records.
  s.launcher.menus.push_back(std::move(record));
}

// A custom menu item: the command record, then the item in its row.
void AddMenuItem(Shell& s, bool right, int order, int id, Text url, Text normal, Text hover, Text third, Text text,
                 int textOffset, Text highlight, Text hoverHighlight, _byte mask) {
  // The command record carries the id and url; it has no text, bitmap -1 and custom set, and its
  // look comes from the item built below.
  AddCommand(s, id, u"", url, -1, right, true);
  CustomItem item;
  item.id = id;
  // The order is truncated to 16 bits: 70000 becomes 4464 and -1 becomes 65535.
  item.order = _word(order);
  item.normal = LoadSkinImage(normal);
  item.hover = LoadSkinImage(hover);
  item.third = LoadSkinImage(third);
  item.mask = mask;
  item.url = url;
  item.text = text;
  item.textOffset = textOffset;
  item.highlight = LoadSkinImage(highlight);
  item.hoverHighlight = LoadSkinImage(hoverHighlight);
  // The item is inserted into the right or left row by its order.
  MainWindow::InsertSorted(right ? s.mainWindow.rightMenus : s.mainWindow.leftMenus, std::move(item));
  RepaintMain(s);
}

// A custom title-bar button: only when all three images exist.
void AddTitleButton(Shell& s, int id, _byte mask, int order, Text normal, Text hover, Text third, Text text) {
  // If any of the three images is missing, neither the command record nor the button is added.
  if (!SkinResourceExists(normal) || !SkinResourceExists(hover) || !SkinResourceExists(third)) return;
  AddCommand(s, id, u"", u"", -1, true, true);
  CustomItem item;
  item.id = id;
  item.order = _word(order);
  item.normal = LoadSkinImage(normal);
  item.hover = LoadSkinImage(hover);
  item.third = LoadSkinImage(third);
  item.mask = mask;
  item.text = text;
  MainWindow::InsertSorted(s.mainWindow.titleButtons, std::move(item));
  RepaintMain(s);
}

void AddUrls(Array<WString>& list, std::initializer_list<Text> urls) {
  // Empty entries are skipped and the rest are appended in order, so repeated calls add to the
  // list.
  for (Text url : urls)
    if (url[0] != 0) list.Add(WString(url));
}

WString Trimmed(Text text) {
  WString value(text);
  // Spaces and tabs are trimmed from both ends, so " C:\x " becomes "C:\x".
  value.Trim(u" \t");
  return value;
}

void RegisterProperties(IScriptManager& m) {
  // Every property reads and writes the one Shell, not the object, so all _Launcher objects share
  // the same values.
  ReadOnly<L, WString>(
      m, "exeName", +[](Shell& s, L&) { return s.launcher.exeName; });
  ReadOnly<L, WString>(
      m, "cmd", +[](Shell& s, L&) { return s.launcher.cmd; });
  // The screen size is read fresh on each access.
  ReadOnly<L, int>(
      m, "screenWidth", +[](Shell& s, L&) { return s.ui.ScreenSize().width; });
  ReadOnly<L, int>(
      m, "screenHeight", +[](Shell& s, L&) { return s.ui.ScreenSize().height; });
  // The tick is returned as a script number.
  ReadOnly<L, double>(
      m, "tick", +[](Shell& s, L&) { return double(s.ui.Tick()); });

  ReadWrite<L, WString, Text>(
      m, "appName", +[](Shell& s, L&) { return s.launcher.appName; },
      +[](Shell& s, L&, Text v) { s.launcher.appName = v; });
  ReadWrite<L, WString, Text>(
      m, "title", +[](Shell& s, L&) { return s.launcher.title; }, +[](Shell& s, L&, Text v) { s.launcher.title = v; });
  ReadWrite<L, WString, Text>(
      m, "titleFont", +[](Shell& s, L&) { return s.mainWindow.titleFont; },
      +[](Shell& s, L&, Text v) {
        s.mainWindow.titleFont = v;
        RepaintMain(s);
      });
  ReadWrite<L, uint, uint>(
      m, "titleColor", +[](Shell& s, L&) { return s.mainWindow.titleColour; },
      +[](Shell& s, L&, uint v) {
        s.mainWindow.titleColour = v;
        RepaintMain(s);
      });
  ReadWrite<L, int, int>(
      m, "borderWidth", +[](Shell& s, L&) { return s.mainWindow.borderWidth; },
      +[](Shell& s, L&, int v) {
        s.mainWindow.borderWidth = v;
        RepaintMain(s);
      });
  ReadWrite<L, int, int>(
      m, "borderColor", +[](Shell& s, L&) { return int(s.mainWindow.borderColour); },
      +[](Shell& s, L&, int v) {
        // Only the low 24 bits are kept: 0xFF112233 is stored as 0x112233.
        s.mainWindow.borderColour = _dword(v) & 0xFFFFFF;
        RepaintMain(s);
      });
  // Stored inverted: resizable true clears kFlagNotResizable.
  ReadWrite<L, bool, bool>(
      m, "resizable", +[](Shell& s, L&) { return (s.launcher.mainWindowFlags & kFlagNotResizable) == 0; },
      +[](Shell& s, L&, bool v) { SetFlag(s, kFlagNotResizable, !v); });
  ReadWrite<L, int, int>(
      m, "width", +[](Shell& s, L&) { return s.launcher.width; }, +[](Shell& s, L&, int v) { s.launcher.width = v; });
  ReadWrite<L, int, int>(
      m, "height", +[](Shell& s, L&) { return s.launcher.height; },
      +[](Shell& s, L&, int v) { s.launcher.height = v; });
  ReadWrite<L, bool, bool>(
      m, "maximAtStart", +[](Shell& s, L&) { return (s.launcher.mainWindowFlags & kFlagMaximAtStart) != 0; },
      +[](Shell& s, L&, bool v) { SetFlag(s, kFlagMaximAtStart, v); });
  ReadWrite<L, bool, bool>(
      m, "useCurrentPath", +[](Shell& s, L&) { return s.launcher.useCurrentPath; },
      +[](Shell& s, L&, bool v) { s.launcher.useCurrentPath = v; });
  ReadWrite<L, int, int>(
      m, "appSize", +[](Shell& s, L&) { return s.launcher.appSize; },
      +[](Shell& s, L&, int v) { s.launcher.appSize = v; });
  ReadWrite<L, int, int>(
      m, "appTimeout", +[](Shell& s, L&) { return s.launcher.appTimeout; },
      +[](Shell& s, L&, int v) { s.launcher.appTimeout = v; });
  ReadWrite<L, bool, bool>(
      m, "appAutoStart", +[](Shell& s, L&) { return s.launcher.appAutoStart; },
      +[](Shell& s, L&, bool v) { s.launcher.appAutoStart = v; });
  ReadWrite<L, WString, Text>(
      m, "passArgs", +[](Shell& s, L&) { return s.launcher.passArgs; },
      +[](Shell& s, L&, Text v) { s.launcher.passArgs = v; });
}

// The loader host's trust settings (read when a loader is loaded).
void RegisterLoaderSettings(IScriptManager& m) {
  ReadWrite<L, TextList, TextList>(
      m, "trustedPublishers", +[](Shell& s, L&) { return TextList{s.launcher.trustedPublishers}; },
      +[](Shell& s, L&, TextList v) {
        if (v.valid) s.launcher.trustedPublishers = v.items;
      });
  ReadWrite<L, TextList, TextList>(
      m, "acceptedLoaderDigests", +[](Shell& s, L&) { return TextList{s.launcher.acceptedLoaderDigests}; },
      +[](Shell& s, L&, TextList v) {
        if (v.valid) s.launcher.acceptedLoaderDigests = v.items;
      });
  ReadWrite<L, WString, Text>(
      m, "revocationListUrl", +[](Shell& s, L&) { return s.launcher.revocationListUrl; },
      +[](Shell& s, L&, Text v) { s.launcher.revocationListUrl = v; });
  ReadWrite<L, WString, Text>(
      m, "supportContact", +[](Shell& s, L&) { return s.launcher.supportContact; },
      +[](Shell& s, L&, Text v) { s.launcher.supportContact = v; });
}

void RegisterStartupMethods(IScriptManager& m) {
  // Only raises the flag; nothing stops here.
  Method<L, void>(
      m, "abort", +[](Shell& s, L&) { s.launcher.abort = true; });
  Method<L, void, Text>(
      m, "startGame", +[](Shell& s, L&, Text url) {
        // Records the page URL and sets mcType to 0.
        s.launcher.mcType = 0;
        s.launcher.gamePageUrl = url;
      });
  Method<L, void, Text, bool>(
      m, "setLoader", +[](Shell& s, L&, Text file, bool force) {
        // An empty file name does nothing.
        if (file[0] == 0) return;
        bool written = false;
        const WString target = WriteLoaderFile(s, file, force, &written);
        // loaderPath changes only when force is set and the file was written; without force the
        // file is written only if missing, and loaderPath stays as it was.
        if (force && written) s.launcher.loaderPath = target;
      });
  Method<L, void, Text, Text, Text, Text, Text, Text, Text, Text, Text, Text>(
      m, "startLoader",
      +[](Shell& s, L&, Text file, Text p1, Text p2, Text p3, Text p4, Text p5, Text p6, Text p7, Text p8, Text p9) {
        if (file[0] == 0) return;
        // Sets mcType to 2 and always rewrites the file; loaderPath takes the returned target even
        // when the write failed.
        s.launcher.mcType = 2;
        s.launcher.loaderPath = WriteLoaderFile(s, file, true, nullptr);
        // Up to nine parameters, empty ones skipped; entries such as "liburl=..." and "libmd5=..."
        // are looked up later by the loader stage.
        AddUrls(s.launcher.loaderParams, {p1, p2, p3, p4, p5, p6, p7, p8, p9});
      });
  Method<L, void, int, int>(
      m, "setMinSize", +[](Shell& s, L&, int w, int h) {
        // Both sizes must be nonzero; otherwise the minimum stays as it was.
        if (w != 0 && h != 0) {
          s.mainWindow.minWidth = w;
          s.mainWindow.minHeight = h;
        }
      });
}

void RegisterFrameMethods(IScriptManager& m) {
  Method<L, void, uint, Text, int, int, int, int, uint>(
      m, "newFrameWin", +[](Shell& s, L&, uint id, Text title, int x, int y, int w, int h, uint style) {
        // An id outside kFrameCount or a slot already in use is ignored, so a frame id is created
        // at most once.
        if (id >= _dword(kFrameCount) || s.launcher.frames[id]) return;
        CreateFrame(s, int(id), title, x, y, w, h, int(style));
      });
  Method<L, void, int, int, int, int, uint>(
      m, "resize", +[](Shell& s, L&, int x, int y, int w, int h, uint frame) {
        // An unknown frame makes this and the other frame methods do nothing.
        if (FrameWindow* f = s.launcher.Frame(frame)) f->Move(RectOf(x, y, w, h));
      });
  Method<L, void, Text, uint>(
      m, "setBackground", +[](Shell& s, L&, Text image, uint frame) {
        FrameWindow* f = s.launcher.Frame(frame);
        // A missing image leaves the old background in place.
        if (f == nullptr || !SkinResourceExists(image)) return;
        f->background = LoadSkinImage(image);
        s.ui.Invalidate(f->window, {});
        s.ui.Update(f->window);
      });
  Method<L, void, Text>(
      m, "setBackgroundLogo", +[](Shell& s, L&, Text image) {
        if (SkinResourceExists(image)) {
          s.mainWindow.logo = LoadSkinImage(image);
          RepaintMain(s);
        }
      });
  Method<L, void, Text, Text, Text>(
      m, "setCustomTitleBarBackground", +[](Shell& s, L&, Text left, Text middle, Text right) {
        if (!SkinResourceExists(left) || !SkinResourceExists(middle) || !SkinResourceExists(right)) return;
        s.mainWindow.titleLeft = LoadSkinImage(left);
        s.mainWindow.titleMiddle = LoadSkinImage(middle);
        s.mainWindow.titleRight = LoadSkinImage(right);
        RepaintMain(s);
      });
  Method<L, void, Text>(
      m, "setCustomTitleBarIcon", +[](Shell& s, L&, Text image) {
        if (SkinResourceExists(image)) {
          s.mainWindow.titleIcon = LoadSkinImage(image);
          RepaintMain(s);
        }
      });
  Method<L, void, int, int, int, int>(
      m, "setCustomMenuBarMargins", +[](Shell& s, L&, int top, int left, int right, int spacing) {
        s.mainWindow.menuBarTop = top;
        s.mainWindow.menuBarLeft = left;
        s.mainWindow.menuBarRight = right;
        s.mainWindow.menuSpacing = spacing;
        RepaintMain(s);
      });
  Method<L, void, uint, uint>(
      m, "setCustomMenuTextColor", +[](Shell& s, L&, uint normal, uint hover) {
        s.mainWindow.menuTextColour = normal;
        s.mainWindow.menuHoverColour = hover;
        RepaintMain(s);
      });
  Method<L, void, Text, uint>(
      m, "setupRegion", +[](Shell& s, L&, Text resource, uint frame) {
        FrameWindow* f = s.launcher.Frame(frame);
        MemoryBlock bytes;
        // A missing frame or an unreadable resource changes nothing.
        if (f == nullptr || !LoadResourceBlock(nullptr, resource, bytes)) return;
        // Region data is a resource file's bytes: a damaged one leaves the frame as it was.
        if (!f->SetupRegion(bytes.Data(), bytes.Size())) {
          OutputError(u"[KL] Region data %ls of frame %u is not a rectangle list", resource, frame);
          return;
        }
        // Recorded only after the region was applied.
        f->regionResource = resource;
      });
}

void RegisterMiscMethods(IScriptManager& m) {
  Method<L, void, Text>(
      m, "createShortcut", +[](Shell& s, L&, Text name) {
        // Turns shortcuts on for this and every later shortcut request, and points the shortcut at
        // the running program.
        s.launcher.shortcutEnabled = true;
        CreateDesktopShortcut(s, name, u"");
      });
  Method<L, void, Text>(
      m, "browse", +[](Shell& s, L&, Text url) { Browse(s, url); });
  Method<L, void>(
      m, "cleanCache", +[](Shell& s, L&) { s.services.askCleanCache(); });
  Method<L, void, uint, int, uint>(
      m, "sendMsg", +[](Shell& s, L&, uint msg, int wparam, uint lparam) {
        // Only the low 16 bits of wparam are passed: -1 becomes 0xFFFF.
        SendShellMessage(s, msg, std::uintptr_t(_dword(wparam) & 0xFFFF), std::intptr_t(lparam));
      });
  Method<L, void, Text, Text>(
      m, "setCleanCachePrompt", +[](Shell& s, L&, Text caption, Text text) {
        s.launcher.cleanCacheCaption = caption;
        s.launcher.cleanCacheText = text;
      });
  Method<L, void, Text, Text, Text, Text>(
      m, "setPrompts", +[](Shell& s, L&, Text exitText, Text imText, Text bossKey, Text sameServer) {
        // Each empty prompt keeps its previous text.
        if (exitText[0] != 0) s.launcher.exitText = exitText;
        if (imText[0] != 0) s.launcher.imMenuText = imText;
        if (bossKey[0] != 0) s.launcher.bossKeyText = bossKey;
        if (sameServer[0] != 0) s.launcher.sameServerText = sameServer;
      });
  Method<L, WString, Text, Text, Text>(
      m, "getIniValue",
      +[](Shell&, L&, Text file, Text section, Text key) { return ReadIniValue(file, section, key); });
  Method<L, bool, Text>(
      m, "createTencentClient", +[](Shell& s, L&, Text name) { return s.services.createTencentClient(name); });
  Method<L, bool, Text>(
      m, "installPreloadPack", +[](Shell& s, L&, Text folder) { return s.services.installPreloadPack(folder); });
  Method<L, void, bool>(
      m, "enableMaxButton", +[](Shell& s, L&, bool on) { SetFlag(s, kFlagMaxButton, on); });
  Method<L, void, bool>(
      m, "enableMinButton", +[](Shell& s, L&, bool on) { SetFlag(s, kFlagMinButton, on); });
  Method<L, void, bool>(
      m, "enableSystemButton", +[](Shell& s, L&, bool on) { SetFlag(s, kFlagSystemButton, on); });
}

void RegisterControlMethods(IScriptManager& m) {
  Method<L, void, int, int, int, int, Text, Text, Text, uint>(
      m, "addCloseButton",
      +[](Shell& s, L&, int x, int y, int w, int h, Text normal, Text hover, Text pressed, uint frame) {
        if (FrameWindow* f = s.launcher.Frame(frame))
          f->AddButton(RectOf(x, y, w, h), kButtonClose, nullptr, normal, hover, pressed, 0);
      });
  Method<L, void, int, int, int, int, Text, Text, Text, uint>(
      m, "addMinimizeButton",
      +[](Shell& s, L&, int x, int y, int w, int h, Text normal, Text hover, Text pressed, uint frame) {
        if (FrameWindow* f = s.launcher.Frame(frame))
          f->AddButton(RectOf(x, y, w, h), kButtonMinimize, nullptr, normal, hover, pressed, 0);
      });
  Method<L, void, uint, int, int, int, int, Text, uint, uint, uint, uint>(
      m, "addComboBox",
      +[](Shell& s, L&, uint id, int x, int y, int w, int h, Text font, uint textColour, uint size, uint backColour,
          uint frame) {
        FrameWindow* f = s.launcher.Frame(frame);
        if (f == nullptr) return;
        FrameControl record;
        record.id = int(id);
        record.rect = RectOf(x, y, w, h);
        record.font = font;
        record.textColour = textColour;
        record.size = int(size);
        record.backColour = backColour;
        // The frame gives the record its parent and creates the native control.
        f->AddComboBox(record);
      });
  Method<L, void, uint, int, int, int, int, Text, Text, uint, uint, uint, uint>(
      m, "addLabel",
      +[](Shell& s, L&, uint id, int x, int y, int w, int h, Text font, Text text, uint colour, uint size, uint align,
          uint frame) {
        FrameWindow* f = s.launcher.Frame(frame);
        if (f == nullptr) return;
        FrameLabel label;
        label.id = int(id);
        label.rect = RectOf(x, y, w, h);
        label.font = font;
        label.text = text;
        label.colour = colour;
        label.size = int(size);
        label.align = int(align);
        // Labels are only stored and get no native control; SetLabelText later finds them by id.
        f->labels.push_back(std::move(label));
      });
  Method<L, void, uint, int, int, int, int, uint>(
      m, "addCheckBox", +[](Shell& s, L&, uint id, int x, int y, int w, int h, uint frame) {
        FrameWindow* f = s.launcher.Frame(frame);
        if (f == nullptr) return;
        FrameCheck check;
        check.id = int(id);
        check.rect = RectOf(x, y, w, h);
        // Every check box starts from the boss-key enabled setting, whatever its id.
        check.initialCheck = s.launcher.bossKeyEnabled;
        f->AddCheckBox(check);
      });
  Method<L, void, uint, int, int, int, int, Text, uint, uint, uint, uint>(
      m, "addHotkeyBox",
      +[](Shell& s, L&, uint id, int x, int y, int w, int h, Text font, uint textColour, uint size, uint backColour,
          uint frame) {
        FrameWindow* f = s.launcher.Frame(frame);
        if (f == nullptr) return;
        FrameControl record;
        record.id = int(id);
        record.rect = RectOf(x, y, w, h);
        record.font = font;
        record.textColour = textColour;
        record.size = int(size);
        record.backColour = backColour;
        f->AddHotkeyBox(record);
        // The box just added shows the current boss key at once.
        f->SetHotkeyOf(f->hotkeyBoxes.back(), s.launcher.bossKey);
      });
  Method<L, void, uint, int, int, int, int, Text, uint, uint, uint, Text, Text, uint>(
      m, "addProgressBar",
      +[](Shell& s, L&, uint id, int x, int y, int w, int h, Text font, uint colour, uint size, uint align, Text fill,
          Text track, uint frame) {
        FrameWindow* f = s.launcher.Frame(frame);
        if (f == nullptr) return;
        FrameProgressBar bar;
        bar.id = int(id);
        bar.rect = RectOf(x, y, w, h);
        bar.font = font;
        bar.colour = colour;
        bar.size = int(size);
        bar.align = int(align);
        bar.fill = LoadSkinImage(fill);
        bar.track = LoadSkinImage(track);
        // Stored only; FrameWindow::SetProgress later updates the bar whose id is 0.
        f->progressBars.push_back(std::move(bar));
      });
  Method<L, ScriptObject*, int, int, int, int, Text, Text, Text, uint, uint>(
      m, "addUserButton",
      +[](Shell& s, L&, int x, int y, int w, int h, Text normal, Text hover, Text pressed, uint cursor,
          uint frame) -> ScriptObject* {
        FrameWindow* f = s.launcher.Frame(frame);
        // A missing frame returns nil to the script.
        if (f == nullptr) return nullptr;
        auto* button = new ZolvaLauncherButton;
        // The frame keeps this button (and reaches its click handler through the button's
        // table) for the life of the scripts: a reference to the table keeps the collector from
        // destroying the button when the script drops what this call returns.
        if (IScriptManager* scripts = GetScriptManager()) scripts->RetainObject(button);
        // A nonzero cursor gives the hand cursor over this button.
        f->AddButton(RectOf(x, y, w, h), kButtonUser, button, normal, hover, pressed, int(cursor));
        return button;
      });
  Method<L, void, int, int, int, int, Text, uint, bool, uint>(
      m, "addWebWindow", +[](Shell& s, L&, int x, int y, int w, int h, Text url, uint kind, bool flag, uint frame) {
        // The frame argument is passed through without the Frame lookup that the other frame
        // methods do.
        AddWebWindow(s, RectOf(x, y, w, h), url, int(kind), flag, frame);
      });
}

void RegisterMenuMethods(IScriptManager& m) {
  Method<L, void, Text, uint, bool>(
      m, "addGameMenu", +[](Shell& s, L&, Text text, uint bitmap, bool right) {
        AddCommand(s, kCmdGame, text, u"", int(bitmap), right, false);
      });
  Method<L, void, uint, Text, Text, uint, bool>(
      m, "addURLMenu", +[](Shell& s, L&, uint id, Text text, Text url, uint bitmap, bool right) {
        // Ids above 1000 are ignored.
        if (id <= 1000) AddCommand(s, int(id), text, url, int(bitmap), right, false);
      });
  Method<L, void, Text, uint, bool>(
      m, "addRefreshMenu", +[](Shell& s, L&, Text text, uint bitmap, bool right) {
        AddCommand(s, kCmdRefresh, text, u"", int(bitmap), right, false);
      });
  Method<L, void, Text, uint, bool>(
      m, "addClearMenu", +[](Shell& s, L&, Text text, uint bitmap, bool right) {
        AddCommand(s, kCmdCleanCache, text, u"", int(bitmap), right, false);
      });
  Method<L, void, Text, Text, uint, bool>(
      m, "addShortcutMenu", +[](Shell& s, L&, Text text, Text name, uint bitmap, bool right) {
        AddCommand(s, kCmdShortcut, text, name, int(bitmap), right, false);
      });
  Method<L, void, bool, int, uint, Text, Text, Text, Text, Text, uint, Text>(
      m, "addCustomURLMenu",
      +[](Shell& s, L&, bool right, int order, uint id, Text url, Text normal, Text hover, Text third, Text text,
          uint offset, Text highlight) {
        // URL items have no hover highlight and use kMaskAlways.
        AddMenuItem(s, right, order, int(id), url, normal, hover, third, text, int(offset), highlight, u"",
                    kMaskAlways);
      });
  Method<L, void, bool, int, Text, Text, Text, Text, uint>(
      m, "addCustomGameMenu",
      +[](Shell& s, L&, bool right, int order, Text normal, Text hover, Text third, Text text, uint offset) {
        AddMenuItem(s, right, order, kCmdGame, u"", normal, hover, third, text, int(offset), u"", u"", kMaskAlways);
      });
  Method<L, void, bool, int, Text, Text, Text, Text, Text, Text, uint, Text>(
      m, "addCustomUserMenu",
      +[](Shell& s, L&, bool right, int order, Text normal, Text hover, Text third, Text text, Text userNameKey,
          Text logoffKey, uint offset, Text highlight) {
        // The keys are stored on the info-server settings before the item is added.
        s.launcher.infoServer.userNameKey = userNameKey;
        s.launcher.infoServer.logoffKey = logoffKey;
        AddMenuItem(s, right, order, kCmdUser, u"", normal, hover, third, text, int(offset), highlight, u"",
                    kMaskNever);
      });
  Method<L, void, bool, int, Text, Text, Text, Text, Text, Text>(
      m, "addCustomDropDownMenu",
      +[](Shell& s, L&, bool right, int order, Text normal, Text hover, Text third, Text currentKey, Text listNameKey,
          Text listUrlKey) {
        s.launcher.infoServer.currentServerKey = currentKey;
        s.launcher.infoServer.listNameKey = listNameKey;
        s.launcher.infoServer.listUrlKey = listUrlKey;
        // The drop-down item has no text, offset or highlights and uses kMaskNever.
        AddMenuItem(s, right, order, kCmdDropDown, u"", normal, hover, third, u"", 0, u"", u"", kMaskNever);
      });
  Method<L, void, bool, int, Text, Text, Text, Text, Text, Text, uint, Text, Text>(
      m, "addCustomIMMenu",
      +[](Shell& s, L&, bool right, int order, Text normal, Text hover, Text third, Text text, Text imUrlKey,
          Text loginFlagKey, uint offset, Text highlight, Text hoverHighlight) {
        s.launcher.infoServer.imUrlKey = imUrlKey;
        s.launcher.infoServer.loginFlagKey = loginFlagKey;
        AddMenuItem(s, right, order, kCmdIM, u"", normal, hover, third, text, int(offset), highlight, hoverHighlight,
                    kMaskNever);
      });
  Method<L, void, bool, int, Text, Text, Text, Text, uint, Text>(
      m, "addCustomBossMenu",
      +[](Shell& s, L&, bool right, int order, Text normal, Text hover, Text third, Text text, uint offset,
          Text highlight) {
        AddMenuItem(s, right, order, kCmdBossKey, u"", normal, hover, third, text, int(offset), highlight, u"",
                    kMaskAlways);
      });
  Method<L, void, bool, int, Text, Text, Text, Text, uint, Text>(
      m, "addCustomRefreshMenu",
      +[](Shell& s, L&, bool right, int order, Text normal, Text hover, Text third, Text text, uint offset,
          Text highlight) {
        AddMenuItem(s, right, order, kCmdRefresh, u"", normal, hover, third, text, int(offset), highlight, u"",
                    kMaskAlways);
      });
  Method<L, void, bool, int, Text, Text, Text, Text>(
      m, "addCustomCleanMenu",
      +[](Shell& s, L&, bool right, int order, Text normal, Text hover, Text third, Text text) {
        AddMenuItem(s, right, order, kCmdCleanCache, u"", normal, hover, third, text, 0, u"", u"", kMaskAlways);
      });
  Method<L, void, int, Text, Text, Text, Text>(
      m, "addCustomCloseButton", +[](Shell& s, L&, int order, Text n, Text h, Text t, Text text) {
        AddTitleButton(s, kCmdClose, kMaskAlways, order, n, h, t, text);
      });
  Method<L, void, int, Text, Text, Text, Text>(
      m, "addCustomMaxButton", +[](Shell& s, L&, int order, Text n, Text h, Text t, Text text) {
        // Maximise and restore buttons use opposite masks, kMaskNotMaximized and kMaskMaximized.
        AddTitleButton(s, kCmdMaximize, kMaskNotMaximized, order, n, h, t, text);
      });
  Method<L, void, int, Text, Text, Text, Text>(
      m, "addCustomRestoreButton", +[](Shell& s, L&, int order, Text n, Text h, Text t, Text text) {
        AddTitleButton(s, kCmdRestore, kMaskMaximized, order, n, h, t, text);
      });
  Method<L, void, int, Text, Text, Text, Text>(
      m, "addCustomMinButton", +[](Shell& s, L&, int order, Text n, Text h, Text t, Text text) {
        AddTitleButton(s, kCmdMinimize, kMaskAlways, order, n, h, t, text);
      });
  Method<L, void, int, Text, Text, Text, Text>(
      m, "addCustomTrayButton", +[](Shell& s, L&, int order, Text n, Text h, Text t, Text text) {
        AddTitleButton(s, kCmdTray, kMaskAlways, order, n, h, t, text);
      });
}

void RegisterPageMethods(IScriptManager& m) {
  Method<L, void, Text, Text>(
      m, "setEnvironment", +[](Shell&, L&, Text name, Text value) { SetEnvText(name, value); });
  Method<L, void, Text, Text, Text, Text>(
      m, "setFrameURLs", +[](Shell& s, L&, Text a, Text b, Text c, Text d) {
        // Up to four URLs, empty ones skipped, appended to any earlier ones.
        AddUrls(s.launcher.frameUrls, {a, b, c, d});
      });
  Method<L, void, Text>(
      m, "setExitURL", +[](Shell& s, L&, Text url) {
        // An empty URL keeps the previous one.
        if (url[0] != 0) s.launcher.exitUrl = url;
      });
  Method<L, void, Text>(
      m, "setKickFunc", +[](Shell& s, L&, Text name) {
        if (name[0] != 0) s.launcher.kickFunction = name;
      });
  Method<L, void, Text, Text, Text, Text>(
      m, "setQuietURLs", +[](Shell& s, L&, Text a, Text b, Text c, Text d) {
        AddUrls(s.launcher.quietUrls, {a, b, c, d});
      });
  Method<L, void, Text>(
      m, "setupPlugin", +[](Shell& s, L&, Text url) { s.launcher.pluginSetupUrl = url; });
  Method<L, void, uint, uint, uint, uint, uint, uint, Text, Text>(
      m, "setIMParams",
      +[](Shell& s, L&, uint x, uint y, uint w, uint h, uint frameColour, uint captionColour, Text font, Text suffix) {
        IMSettings& im = s.launcher.im;
        im.x = x;
        im.y = y;
        im.w = w;
        im.h = h;
        im.frameColour = frameColour;
        im.captionColour = captionColour;
        im.font = font;
        im.captionSuffix = suffix;
      });
  Method<L, void, Text>(
      m, "setIMTitleBg", +[](Shell& s, L&, Text image) { s.launcher.im.titleImage = image; });
  Method<L, void, Text, Text, uint, uint>(
      m, "setIMCloseButton", +[](Shell& s, L&, Text normal, Text hover, uint x, uint y) {
        s.launcher.im.closeNormal = normal;
        s.launcher.im.closeHover = hover;
        s.launcher.im.closeX = x;
        s.launcher.im.closeY = y;
      });
  Method<L, void, Text, Text, Text, Text, Text, Text>(
      m, "setInfoServer", +[](Shell& s, L&, Text url, Text p1, Text p2, Text statusKey, Text expected, Text sign) {
        InfoServerSettings& info = s.launcher.infoServer;
        info.url = url;
        info.serverParam1 = p1;
        info.serverParam2 = p2;
        info.statusKey = statusKey;
        info.expectedStatus = expected;
        info.signTemplate = sign;
      });
  Method<L, void, Text, Text>(
      m, "checkMC", +[](Shell& s, L&, Text url, Text md5Url) {
        s.launcher.mcUrl = url;
        s.launcher.mcMd5Url = md5Url;
      });
  Method<L, void, Text>(
      m, "copyTo", +[](Shell& s, L&, Text path) {
        // Mode 1 means copy and mode 2 delete; only the mode and the trimmed path are recorded
        // here.
        s.launcher.handOverMode = 1;
        s.launcher.handOverPath = Trimmed(path);
      });
  Method<L, void, Text>(
      m, "deleteFile", +[](Shell& s, L&, Text path) {
        s.launcher.handOverMode = 2;
        s.launcher.handOverPath = Trimmed(path);
      });
  Method<L, WString>(
      m, "getMACAddress", +[](Shell&, L&) { return GetMacAddress(); });
  Method<L, void, Text>(
      m, "reportChannel", +[](Shell& s, L&, Text url) { s.launcher.channelReportUrl = url; });
  Method<L, void, Text, Text, Text>(
      m, "download", +[](Shell& s, L&, Text url, Text args, Text key) {
        // The download is recorded only when the registry key does not exist; otherwise nothing
        // changes.
        if (!s.services.registryKeyExists(key)) {
          s.launcher.hallUrl = url;
          s.launcher.hallArgs = args;
        }
      });
}

int PrintThunk(lua_State*) {
  // Joins all arguments with ", ": print("a", nil, "b") logs "a, , b" and returns nil.
  IScriptManager& m = *GetScriptManager();
  m.EnterNativeCall();
  WString line;
  const int count = m.GetArgCount();
  for (int i = 0; i < count; i++) {
    if (i > 0) line.Append(u", ");
    // A value without a text form (nil, a table) contributes the empty string.
    const char16_t* text = m.GetArgString(i);
    if (text != nullptr) line.Append(text);
  }
  OutputTrace(u"%ls", line.CStr());
  return m.ReturnValue(Variable());
}

} // namespace

void registerLauncherClass(IScriptManager& m) {
  // Everything registered between BeginClass and EndClass belongs to _Launcher, created through
  // Constructor.
  m.BeginClass("_Launcher", &Constructor<ZolvaLauncher>);
  SetClassConstants(m, kLauncherTypeId, u"_Launcher");
  RegisterProperties(m);
  RegisterLoaderSettings(m);
  // The groups below keep the methods' fixed registration order.
  RegisterStartupMethods(m);
  RegisterFrameMethods(m);
  RegisterMiscMethods(m);
  RegisterControlMethods(m);
  RegisterMenuMethods(m);
  RegisterPageMethods(m);
  m.EndClass();
}

void registerLauncherButtonClass(IScriptManager& m) {
  m.BeginClass("_LauncherButton", &Constructor<ZolvaLauncherButton>);
  SetClassConstants(m, kLauncherButtonTypeId, u"_LauncherButton");
  // The onClick getter always returns 0.
  m.RegisterProperty("onClick", AsMember<ZolvaLauncherButton, int>(+[](Shell&, ZolvaLauncherButton&) { return 0; }),
                     &MethodThunk<ZolvaLauncherButton, int>,
                     AsMember<ZolvaLauncherButton, void>(+[](Shell&, ZolvaLauncherButton& button) {
                       IScriptManager& manager = *GetScriptManager();
                       // A previously stored handler reference is released before the new one is
                       // stored, so reassigning onClick keeps only one reference.
                       if (button.clickHandlerKey != 0) manager.ReleaseFunctionRef(&button, button.clickHandlerKey);
                       // The setter is registered with no argument type, so MethodThunk reads no
                       // value and StoreFunctionRef takes the assigned function itself.
                       button.clickHandlerKey = manager.StoreFunctionRef(&button, kClickHandlerKey, 0);
                     }),
                     &MethodThunk<ZolvaLauncherButton, void>);
  m.EndClass();
}

void registerPrintFunctions(IScriptManager& m) {
  // Both names share one thunk; the member is null because PrintThunk does not use it.
  m.RegisterMethod("print", nullptr, PrintThunk);
  m.RegisterMethod("_info", nullptr, PrintThunk);
}

void CallButtonHandler(ZolvaLauncherButton* button) {
  IScriptManager* manager = GetScriptManager();
  // Does nothing when there is no button, no handler assigned or no script manager.
  if (button == nullptr || button->clickHandlerKey == 0 || manager == nullptr) return;
  manager->CallObjectFunction(button, button->clickHandlerKey);
}

} // namespace Zolva
