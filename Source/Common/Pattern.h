#pragma once
// Pattern: a compiled regular expression (ECMAScript syntax: classes such as \w, alternation,
// anchors, groups, repetition) searched in wide text. Matching works on UTF-8 and reports
// positions in UTF-16 units of the searched text.
#include "Common/WString.h"

#include <memory>

namespace Zolva {

class Pattern {
public:
  struct Match {
    _dword start; // first unit of the match
    _dword end; // one past its last unit
  };

  Pattern();
  explicit Pattern(const char16_t* pattern);
  ~Pattern();
  Pattern(Pattern&&) noexcept;
  Pattern& operator=(Pattern&&) noexcept;
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  // False (and the pattern matches nothing) when the text is not a valid expression.
  bool Compile(const char16_t* pattern);
  bool IsValid() const;

  // Fills up to maxMatches non-overlapping matches from the start of text; returns how many.
  _dword Search(const char16_t* text, Match* matches, _dword maxMatches) const;
  // The first match only.
  bool SearchFirst(const char16_t* text, Match& match) const;

private:
  struct Compiled;
  std::unique_ptr<Compiled> mCompiled;
};

} // namespace Zolva
