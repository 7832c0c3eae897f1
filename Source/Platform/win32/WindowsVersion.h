#pragma once
// The system's real version numbers (not the compatibility value older queries report).
#include "Common/Types.h"

namespace Zolva::Win32 {

void GetWindowsVersion(_dword& major, _dword& minor);

} // namespace Zolva::Win32
