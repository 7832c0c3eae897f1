#pragma once
// Non-fatal internal checks. A failed check reports the expression exactly as written, the
// source file and the line through ReportAssertFailure (Output.h) and execution continues;
// the macro yields the check's result so the caller can refuse the bad value:
//     if ( !ZOLVA_ASSERT( buffer != _null ) ) return false;
#include "Common/Types.h"

namespace Zolva {
void ReportAssertFailure(const char16_t* expression, const char16_t* file, int line);
}

#define ZOLVA_WIDEN_(x) u##x
#define ZOLVA_WIDEN(x) ZOLVA_WIDEN_(x)
#define ZOLVA_WFILE ZOLVA_WIDEN(__FILE__)

#define ZOLVA_ASSERT(expression) \
  ((expression) ? true : (::Zolva::ReportAssertFailure(u"" #expression, ZOLVA_WFILE, __LINE__), false))
