/*
 * Collects name/value pairs in their arrival order, splits "name=value" text, and expands a
 * "cdnip" value into the alternative host list. It then turns the pairs into _ZolvaSetup calls,
 * with the host's version tag added to the first "foaparam" unless the program runs as a
 * micro-client.
 */
#include "launcher/loader/LoaderParams.h"

namespace Zolva {

void LoaderParams::Add(const char16_t* name, const char16_t* value) {
  WString paramName(name ? name : u"");
  WString paramValue(value ? value : u"");
  // Example: Add(u"x", u"cdnip=a|b") stores the name "cdnip" with the value "a|b", and the given
  // name "x" is dropped.
  int split = paramValue.FindChar(u'=');
  if (split >= 0) {
    paramName = paramValue.Substring(0, split);
    paramValue = paramValue.Substring(_dword(split) + 1);
  }
  names.Add(paramName);
  values.Add(paramValue);
  if (paramName == u"cdnip") {
    // Every piece counts, an empty one too: the rotation goes through each position.
    alternativeHosts.Clear();
    _dword start = 0;
    for (;;) {
      // Example: "a| |b" gives three hosts, "a", "" and "b", because the middle piece is empty
      // after trimming.
      int bar = paramValue.Substring(start).FindChar(u'|');
      WString host = paramValue.Substring(start, bar);
      host.Trim(u" \t");
      alternativeHosts.Add(host);
      if (bar < 0) break;
      start += _dword(bar) + 1;
    }
  }
}

void LoaderParams::Clear() {
  names.Clear();
  values.Clear();
  alternativeHosts.Clear();
}

std::vector<LoaderSetupCall> LoaderSetupCalls(const LoaderParams& params, bool microClient) {
  std::vector<LoaderSetupCall> calls;
  // Starting at true for a micro-client means no "foaparam" value is changed.
  bool versionAnnounced = microClient;
  for (_dword i = 0; i < params.names.Number() && i < params.values.Number(); ++i) {
    // This is a break, not a skip: pairs after the first empty name are never sent.
    if (params.names[i].IsEmpty()) break;
    WString value = params.values[i];
    if (!versionAnnounced && params.names[i] == u"foaparam") {
      versionAnnounced = true;
      // Example: "|x|y|" becomes "x|y|pluginver|0x00010004", and an empty value becomes
      // "pluginver|0x00010004".
      value.TrimLeftChar(u'|');
      value.TrimRightChar(u'|');
      if (!value.IsEmpty()) value.AppendChar(u'|');
      value.Append(u"pluginver|0x00010004");
    }
    calls.push_back(LoaderSetupCall{params.names[i], value});
  }
  return calls;
}

} // namespace Zolva
