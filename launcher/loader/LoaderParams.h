#pragma once
// The loader parameters collected from the game page, in the order they arrived, and the
// alternative download hosts one of them names.
#include "Common/Array.h"
#include "Common/WString.h"

#include <vector>

namespace Zolva {

struct LoaderParams {
  Array<WString> names;
  Array<WString> values;
  Array<WString> alternativeHosts; // from "cdnip"

  // A value holding "=" carries its own name: the text before the first "=" is the name and
  // the rest the value. "cdnip" values list hosts separated by "|".
  void Add(const char16_t* name, const char16_t* value);
  void Clear();
};

// One parameter as _ZolvaSetup receives it.
struct LoaderSetupCall {
  WString name;
  WString value;
};

// The _ZolvaSetup calls for these parameters, in order, stopping at the first empty name. When
// the program was not started as a micro-client (microClient false), the first "foaparam" also
// announces the host's interface version: its value loses "|" at both ends, gains "|" when not
// empty, then "pluginver|0x00010004".
std::vector<LoaderSetupCall> LoaderSetupCalls(const LoaderParams& params, bool microClient);

} // namespace Zolva
