#pragma once
// How a game server is named inside a URL: the value of its id parameter ("sid=123").
#include "Common/WString.h"

namespace Zolva {

// The word after "name1=" in text, else after "name2="; empty when neither is there. An empty
// name matches nothing (it would otherwise pick the value of whatever parameter came first).
WString extractParam(const WString& text, const WString& name1, const WString& name2);

} // namespace Zolva
