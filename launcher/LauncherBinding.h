#pragma once
// The script classes _Launcher and _LauncherButton. A _Launcher holds nothing: every member
// reads or writes the shell's records, so any number of them are views of one launcher.
#include "Script/ScriptObject.h"

namespace Zolva {

class ZolvaLauncher : public ScriptObject {
public:
  ZolvaLauncher() : ScriptObject("_Launcher") {}
};

class ZolvaLauncherButton : public ScriptObject {
public:
  ZolvaLauncherButton() : ScriptObject("_LauncherButton") {}
  int clickHandlerKey = 0; // 0 = no handler; otherwise the key in the object's own table
};

inline constexpr int kLauncherTypeId = 29;
inline constexpr int kLauncherButtonTypeId = 30;
inline constexpr int kClickHandlerKey = 16;

void registerLauncherClass(IScriptManager& manager);
void registerLauncherButtonClass(IScriptManager& manager);
// The global functions print and _info: every argument as text, joined with ", ", one line.
void registerPrintFunctions(IScriptManager& manager);

// Runs a user button's click handler, if it has one (errors stay inside the script manager).
void CallButtonHandler(ZolvaLauncherButton* button);

} // namespace Zolva
