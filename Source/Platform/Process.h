#pragma once
// Starting other programs directly (no shell in between).
#include "Common/Types.h"

namespace Zolva {

// Starts the program named by the first token of commandLine with the rest as its arguments,
// in workingDirectory when that is not empty (else in the current one). Handles are not
// inherited and the call does not wait for the program. True when the program was started.
bool StartProcess(const char16_t* commandLine, const char16_t* workingDirectory);

} // namespace Zolva
