/*
 * Finds a named URL parameter with a pattern and cuts its value out of the text by position.
 */
#include "launcher/servers/ServerParams.h"

#include "Common/Pattern.h"
#include "Common/StringFormatter.h"

namespace Zolva {

namespace {

bool FindParam(const WString& text, const WString& name, WString& value) {
  if (name.IsEmpty()) return false;
  const Pattern pattern(StringFormatter::Format(u"%ls=\\w+", name.CStr()).CStr());
  Pattern::Match match{};
  if (!pattern.SearchFirst(text.CStr(), match)) return false;
  // The value starts just after the name and its "=". For "a?sid=123&x" with name "sid", a match
  // at 2 gives start 6, and the word runs to the match end, giving "123".
  const _dword valueStart = match.start + name.Length() + 1;
  value = text.Substring(valueStart, int(match.end - valueStart));
  return true;
}

} // namespace

WString extractParam(const WString& text, const WString& name1, const WString& name2) {
  WString value;
  if (FindParam(text, name1, value) || FindParam(text, name2, value)) return value;
  return WString();
}

} // namespace Zolva
