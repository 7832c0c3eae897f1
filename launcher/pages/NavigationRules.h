#pragma once
// The shell steers by URL prefixes: which pages belong to the launcher frame, which ones are
// game pages, when a game page's parameters are complete, and how a location switch re-runs
// the stage loop.
#include "launcher/Shell.h"

namespace Zolva {

// Prefix test, with case; an empty entry never matches.
bool UrlMatches(const Array<WString>& prefixes, const WString& url);

// The three page callbacks of the main page and of pages that may become the game page.
void GivePageCallbacks(Shell& shell, WebWindow& page);
void HideOnLoad(Shell& shell, WebWindow& page);
void OnPageNavigated(Shell& shell, WebWindow& page);
// The idle callback of the launcher-frame and game-page stages: always true.
bool PollGameParams(Shell& shell);
void SwitchLocation(Shell& shell, const WString& url, bool restart);
// Whether the caller may quit.
bool RequestExit(Shell& shell, Ui::WindowId owner, const WString& exitUrl);
void ShowPrompt(Shell& shell, int kind, const WString& text);
void ConfirmPrompt(Shell& shell, int frameIndex);

} // namespace Zolva
