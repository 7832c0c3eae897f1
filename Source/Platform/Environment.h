#pragma once
// Process environment variables. Values are inherited by every process the program starts.
#include "Common/WString.h"

namespace Zolva {

bool SetEnvText(const char16_t* name, const char16_t* value);
// Sets the variable to value as eight lower-case hexadecimal digits ("%.8x").
bool SetEnvInt(const char16_t* name, _dword value);

// True when the variable exists (an empty value included) and fits in 1023 units.
bool GetEnvText(const char16_t* name, WString& out);
// Reads the variable as hexadecimal (optional blanks and "0x" first). False when it is
// missing, has no hexadecimal digit or does not fit in 32 bits; out is then left alone.
bool GetEnvInt(const char16_t* name, _dword& out);
bool ParseHexInt(const char16_t* text, _dword& out);

} // namespace Zolva
