/*
 * Wraps the UI port's tray-icon, hot-key and message-box calls with the launcher's fixed ids and
 * its rules for the boss key and the shell's prompts.
 */
#include "launcher/window/TrayBossKey.h"

#include "launcher/window/Win32Input.h"

namespace Zolva {

// The title is cut to kTrayTipLength units so the tip and a terminator fit the notification's
// field.
WString TrayTip(const WString& title) { return title.Substring(0, kTrayTipLength); }

bool AddTrayIcon(Ui::IUiPort& ui, Ui::WindowId window, const WString& title) {
  return ui.AddTrayIcon(window, kTrayIconId, TrayTip(title).CStr());
}

void RemoveTrayIcon(Ui::IUiPort& ui, Ui::WindowId window) { ui.RemoveTrayIcon(window, kTrayIconId); }

// The high byte carries the hot-key box's modifier bits, so any of Shift, Ctrl or Alt makes this
// true: 0x0641 has a modifier, while 0x0041 does not.
bool HotkeyHasModifier(_dword code) { return (code & 0xFF00) != 0; }

_dword HotkeyBoxInitialCode(_dword bossKey) { return bossKey != 0 ? bossKey : kCtrlAlone; }

bool RegisterBossKey(Ui::IUiPort& ui, Ui::WindowId window, _dword code) {
  ui.UnregisterHotKey(window, kBossHotkeyId);
  if (code == 0) return false;
  return ui.RegisterHotKey(window, kBossHotkeyId, HotKeyFromCode(code & 0xFFFF));
}

BossKeyDecision DecideBossKey(_dword code, bool enableChecked) {
  BossKeyDecision decision;
  const bool modifier = HotkeyHasModifier(code);
  // An enabled key without a modifier is refused outright. A disabled one is stored as 0, while a
  // key with a modifier is kept even when disabled.
  if (!modifier && enableChecked) {
    decision.tooSimple = true;
    return decision;
  }
  decision.bossKey = modifier ? code : 0;
  decision.enabled = enableChecked;
  return decision;
}

bool AskYesNo(Ui::IUiPort& ui, Ui::WindowId owner, const WString& text, const WString& caption) {
  return ui.MessageBox(owner, text.CStr(), caption.CStr(), Ui::MessageButtons::YesNo, Ui::MessageIcon::Question) ==
         Ui::MessageAnswer::Yes;
}

void ShowOkCancel(Ui::IUiPort& ui, Ui::WindowId owner, const WString& text, const WString& caption) {
  ui.MessageBox(owner, text.CStr(), caption.CStr(), Ui::MessageButtons::OkCancel, Ui::MessageIcon::Question);
}

bool AskCleanCache(Ui::IUiPort& ui, Ui::WindowId owner, int& pendingPrompt, const WString& caption,
                   const WString& text) {
  // A nested call made while the box is still open answers false without asking a second time.
  if (pendingPrompt == kPromptCleanCache) return false;
  pendingPrompt = kPromptCleanCache;
  const bool yes = AskYesNo(ui, owner, text, caption);
  pendingPrompt = 0;
  return yes;
}

void ReplaceIfGiven(WString& text, const WString& given) {
  if (!given.IsEmpty()) text = given;
}

} // namespace Zolva
