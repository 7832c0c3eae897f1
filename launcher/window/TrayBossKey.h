#pragma once
// The tray icon, the boss key's hot-key code and settings, and the shell's prompts.
#include "launcher/ui/UiPort.h"

namespace Zolva {

// ---- tray icon ----
inline constexpr _dword kTrayIconId = 0;
inline constexpr int kTrayTipLength = 127; // the notification's tip field holds 128 units

WString TrayTip(const WString& title);
bool AddTrayIcon(Ui::IUiPort& ui, Ui::WindowId window, const WString& title);
void RemoveTrayIcon(Ui::IUiPort& ui, Ui::WindowId window);

// ---- boss key ----
// Hot keys keep the hot-key box's code (Win32Input.h); the port gets them as Ui::HotKey.
inline constexpr int kBossHotkeyId = 0;
// What the hot-key box shows when no boss key was ever set: Ctrl alone.
inline constexpr _dword kCtrlAlone = 512;

bool HotkeyHasModifier(_dword code);
_dword HotkeyBoxInitialCode(_dword bossKey);

// Unregisters the window's boss hot key, then registers code (false for 0 or when taken).
bool RegisterBossKey(Ui::IUiPort& ui, Ui::WindowId window, _dword code);

// The boss-key frame confirmed with a key and the enable box.
struct BossKeyDecision {
  bool tooSimple = false; // show the boss-key text, save nothing
  _dword bossKey = 0;
  bool enabled = false;
};
BossKeyDecision DecideBossKey(_dword code, bool enableChecked);

// ---- prompts ----
enum PromptKind : int { kPromptInformation = 0, kPromptExit = 1, kPromptCleanCache = 2, kPromptRefresh = 3 };

// A yes/no question with the question icon; true on Yes.
bool AskYesNo(Ui::IUiPort& ui, Ui::WindowId owner, const WString& text, const WString& caption);
// The boss-key text without a prompt frame: OK and Cancel.
void ShowOkCancel(Ui::IUiPort& ui, Ui::WindowId owner, const WString& text, const WString& caption);

// The script's cleanCache without a prompt frame: asks once at a time (pendingPrompt 2 while
// open), and answers whether to clean.
bool AskCleanCache(Ui::IUiPort& ui, Ui::WindowId owner, int& pendingPrompt, const WString& caption,
                   const WString& text);

// setPrompts: an empty argument leaves its text unchanged.
void ReplaceIfGiven(WString& text, const WString& given);

} // namespace Zolva
