#pragma once
// The identities the maker's browser plug-ins register under. They describe the plug-in files
// the program carries, and they are needed before any script runs (the plug-ins are checked
// at start-up, ahead of the launcher script), so they travel with the program.
#include "Common/Array.h"
#include "Common/WString.h"

namespace Zolva {

struct BrowserPluginSettings {
  Array<WString> activeXClassIds; // the control's two COM classes, without braces
  WString activeXTypeLibId; // its type library, without braces
  WString npapiPluginId; // the vendor's domain in the NPAPI plug-in id
  WString pluginVendor;
};

// The identities of the plug-ins built with this program.
BrowserPluginSettings DefaultBrowserPluginSettings();

} // namespace Zolva
