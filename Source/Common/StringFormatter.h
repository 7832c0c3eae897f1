#pragma once
// printf-style formatting of wide text, path helpers and splitting.
//
// The formatter is the engine's own, so a format gives the same text on every platform:
//   %ls  const char16_t* (null prints "(null)")     %s / %hs  const char* in UTF-8
//   %c / %lc  a char16_t (promoted to int)          %hc  a char (its byte, Latin-1)
//   %d %i %u %x %X %o  with h, hh, l, ll, I64, I32, I, z, j, t size prefixes
//   %p   the pointer as upper-case hex digits, zero-padded to the pointer width, no prefix
//   %f %F %e %E %g %G %a %A  double (L: long double), exactly as C printf prints them
//   %%   flags - + space # 0, width and precision (both may be *)
// `l` means 32 bits on every platform (as `long` is on Windows); 64-bit values take ll or I64.
// %n writes nothing (its pointer is consumed). An unknown directive is copied as it stands.
#include "Common/WString.h"
#include "Common/Array.h"

#include <cstdarg>

namespace Zolva::StringFormatter {

// Results are cut to 8191 units.
WString Format(const char16_t* format, ...);
// Formats into buffer of length units; the result is cut to length - 1 units and terminated.
// Returns buffer.
char16_t* FormatTo(char16_t* buffer, _dword length, const char16_t* format, ...);
char16_t* FormatToV(char16_t* buffer, _dword length, const char16_t* format, va_list args);
WString FormatV(const char16_t* format, va_list args);

// ---- paths ("\\" is the separator of the engine's names; "/" and ":" are understood) ----

WString GetFileName(const char16_t* path, bool keepExtension, bool keepDirectory);
WString GetDirectory(const char16_t* path, bool lastSeparator = true);
WString GetExtension(const char16_t* path);
WString RemoveExtension(const char16_t* path);
bool IsAbsolutePath(const char16_t* path);

// The following write into a caller buffer large enough for the result and return a pointer
// into it (not always its start).
char16_t* JoinPath(char16_t* buffer, const char16_t* directory, const char16_t* file);
char16_t* NormalizePath(char16_t* buffer, const char16_t* path);
char16_t* CanonicalizeLower(char16_t* buffer, const char16_t* path);
char16_t* CanonicalizePath(char16_t* buffer);

// ---- splitting ----------------------------------------------------------------------

// Tokens separated by spaces or tabs; double quotes group (and are dropped); no empty tokens.
void SplitCommandLine(const char16_t* text, Array<WString>& out);
// Tokens separated by any unit of division, each trimmed by the trim set. An empty field
// between two separators is kept, as is one after a final separator; "a,b," gives a, b, "".
void Split(const char16_t* text, Array<WString>& out, const char16_t* division, const char16_t* trim);

} // namespace Zolva::StringFormatter
