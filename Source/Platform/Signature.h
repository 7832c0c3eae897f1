#pragma once
// Code-signature checks of program files.
#include "Common/WString.h"

namespace Zolva {

// True when the system's trust provider accepts the file's embedded signature (no user
// interface, no revocation checks). Systems without such signatures always answer false.
bool VerifyFileSignature(const char16_t* path);

// The simple display name of the certificate that signed the file; empty when unsigned.
// Failures are written to the trace channel ("[QX] ...").
WString GetSignerName(const char16_t* path);

} // namespace Zolva
