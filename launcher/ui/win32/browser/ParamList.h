#pragma once
// The name/value pairs of a page's param elements as the host reads them, within the shell's
// text budget: each attribute cut at 8192 characters, and all pairs together, with a line feed
// after each name and each value, never past 8192 characters.
#include "Common/WString.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace Zolva::Ui {

class ParamList {
public:
  static constexpr std::size_t kLimit = 8192;

  // False (and nothing kept) when the pair no longer fits.
  bool Add(const char16_t* name, std::size_t nameLength, const char16_t* value, std::size_t valueLength);
  bool Full() const { return mFull; }
  const std::vector<std::pair<WString, WString>>& Pairs() const { return mPairs; }

private:
  std::vector<std::pair<WString, WString>> mPairs;
  std::size_t mUsed = 0;
  bool mFull = false;
};

} // namespace Zolva::Ui
