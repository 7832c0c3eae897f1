#pragma once
// The Win32 backend's pages on the system's WebBrowser control: what a program installs so
// that HostPage hosts real pages.
#include "launcher/ui/win32/Win32Ui.h"

namespace Zolva::Ui {

// From now on every page window the backend makes gets a Win32BrowserView sized with it and
// offered its key-downs first. OLE is initialised on this thread the first time.
void HostPagesInWebBrowser(Win32Ui& ui);

} // namespace Zolva::Ui
