#include "Common/Pattern.h"
#include "Common/StringEncoding.h"

#include <regex>
#include <string>
#include <vector>

namespace Zolva {

struct Pattern::Compiled {
  std::regex expression;
};

namespace {

// libstdc++'s default back-tracking matcher recurses once per repetition and can exhaust the
// stack on long outside texts; its breadth-first matcher (chosen by this flag) does not.
std::regex::flag_type Flags() {
#if defined(__GLIBCXX__)
  return std::regex::ECMAScript | std::regex_constants::__polynomial;
#else
  return std::regex::ECMAScript;
#endif
}

// The wide text as UTF-8 plus, for every byte offset, the UTF-16 offset it starts at. The
// conversion is lossless, so each lead byte stands for one unit, or two for a four-byte lead.
void ToUtf8WithOffsets(const char16_t* text, std::string& utf8, std::vector<_dword>& units) {
  utf8 = WideToUtf8String(text);
  units.assign(utf8.size() + 1, 0);
  _dword unit = 0, width = 0;
  for (std::size_t b = 0; b < utf8.size(); ++b) {
    auto byte = static_cast<unsigned char>(utf8[b]);
    if ((byte & 0xC0) != 0x80) {
      unit += width;
      width = byte >= 0xF0 ? 2 : 1;
    }
    units[b] = unit;
  }
  units[utf8.size()] = _dword(WideLength(text));
}

} // namespace

Pattern::Pattern() = default;
Pattern::Pattern(const char16_t* pattern) { Compile(pattern); }
Pattern::~Pattern() = default;
Pattern::Pattern(Pattern&&) noexcept = default;
Pattern& Pattern::operator=(Pattern&&) noexcept = default;

bool Pattern::Compile(const char16_t* pattern) {
  mCompiled.reset();
  if (pattern == nullptr) return false;
  try {
    auto compiled = std::make_unique<Compiled>();
    compiled->expression.assign(WideToUtf8String(pattern), Flags());
    mCompiled = std::move(compiled);
  } catch (const std::exception&) {
    return false; // not a valid expression (or out of memory)
  }
  return true;
}

bool Pattern::IsValid() const { return mCompiled != nullptr; }

_dword Pattern::Search(const char16_t* text, Match* matches, _dword maxMatches) const {
  if (mCompiled == nullptr || text == nullptr || matches == nullptr || maxMatches == 0) return 0;
  std::string utf8;
  std::vector<_dword> units;
  _dword found = 0;
  try {
    ToUtf8WithOffsets(text, utf8, units);
    auto end = std::sregex_iterator();
    for (auto it = std::sregex_iterator(utf8.begin(), utf8.end(), mCompiled->expression);
         it != end && found < maxMatches; ++it) {
      auto start = std::size_t(it->position(0));
      matches[found].start = units[start];
      matches[found].end = units[start + std::size_t(it->length(0))];
      ++found;
    }
  } catch (const std::exception&) {
    // The engine gave up (complexity or memory); the matches found so far stand.
  }
  return found;
}

bool Pattern::SearchFirst(const char16_t* text, Match& match) const { return Search(text, &match, 1) == 1; }

} // namespace Zolva
