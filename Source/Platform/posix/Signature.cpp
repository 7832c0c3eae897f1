#include "Platform/Signature.h"

namespace Zolva {

// Program files here carry no embedded signatures the system could check, so no file
// passes; callers fall back to their digest allow-lists.
bool VerifyFileSignature(const char16_t* path) { return false; }

WString GetSignerName(const char16_t* path) { return WString(); }

} // namespace Zolva
