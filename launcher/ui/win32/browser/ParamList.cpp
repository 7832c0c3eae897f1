#include "launcher/ui/win32/browser/ParamList.h"

namespace Zolva::Ui {

bool ParamList::Add(const char16_t* name, std::size_t nameLength, const char16_t* value, std::size_t valueLength) {
  if (mFull) return false;
  if (nameLength > kLimit) nameLength = kLimit;
  if (valueLength > kLimit) valueLength = kLimit;
  // A pair is kept whole or not at all, so names and values never shift against each other.
  const std::size_t needed = nameLength + valueLength + 2;
  if (mUsed + needed > kLimit) {
    mFull = true;
    return false;
  }
  mUsed += needed;
  mPairs.emplace_back(WString(name != nullptr ? name : u"", int(nameLength)),
                      WString(value != nullptr ? value : u"", int(valueLength)));
  return true;
}

} // namespace Zolva::Ui
