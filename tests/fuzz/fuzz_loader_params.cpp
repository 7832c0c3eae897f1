// fuzz-links: zolva_loader
// Loader parameters from a page (pairs of bytes as UTF-16 units; the first unit 0 splits the
// name from the value): the "=" split loses nothing, the lists stay paired, and the setup
// calls never outnumber the parameters.
#include "launcher/loader/LoaderParams.h"

#include "Common/Output.h"

#include <cstring>
#include <vector>

using namespace Zolva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gOutputEnabled = false;
  std::vector<char16_t> units(size / 2 + 2, u'\0');
  if (size >= 2) std::memcpy(units.data(), data, (size / 2) * 2);
  const char16_t* name = units.data();
  const char16_t* value = name + WideLength(name) + 1;
  if (value > units.data() + size / 2) value = u"";

  LoaderParams params;
  params.Add(name, value);
  params.Add(u"cdnip", value);
  if (params.names.Number() != 2 || params.values.Number() != 2) __builtin_trap();
  WString original(value);
  if (original.FindChar(u'=') >= 0) {
    WString joined = params.names[0] + u"=" + params.values[0];
    if (!(joined == original)) __builtin_trap();
  }
  for (bool microClient : {false, true})
    if (LoaderSetupCalls(params, microClient).size() > 2) __builtin_trap();
  return 0;
}
