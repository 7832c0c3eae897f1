// The allocation-free key path must agree with the reference path (normalize, then hash with
// the three foundation hashes) for every name, and the flat key index must behave as a map.
#include "Storage/KeyIndex.h"
#include "Storage/ResourceNames.h"
#include "Common/NameHash.h"
#include <gtest/gtest.h>
#include <random>
#include <unordered_map>
#include <vector>

using namespace Zolva;

namespace {

// Builds the expected key the slow way. The name is normalized first. If IsKeyName accepts the
// result, the key is parsed from the text after its first unit. Otherwise each of the three words
// comes from its own hash of the normalized text.
NameKey ReferenceKey(const char16_t* name) {
  WString normalized = NormalizeResourceName(name);
  if (IsKeyName(normalized)) return NameKeyFromText(normalized.CStr() + 1);
  NameKey key;
  key.mWords[0] = HashNameSeeded(normalized);
  key.mWords[1] = HashName31(normalized);
  key.mWords[2] = HashNameLanes(normalized);
  return key;
}

// Converts the name to UTF-8 so that a failed expectation prints which name broke.
std::string Show(const char16_t* name) { return WString(name).ToUtf8(); }

} // namespace

TEST(NameKey, DirectKeyAgreesWithNormalizeThenHash) {
  const char16_t* names[] = {
      u"",
      u"a",
      u"Data/Sub/File.PNG",
      u"data\\sub\\file.png",
      u"a/./b",
      u"a/../b",
      u"../a",
      u"./a/B",
      u".hidden/x",
      u"dir/.hidden",
      u"a/..",
      u"a..b/c.d",
      u"...",
      u"x?./y", // "?" before a "." segment: canonicalization's own marker
      u"x?y",
      u"http://Host:80/a/b.png",
      u"HTTP://host/A",
      u"http:/x",
      u"http:\\\\x",
      u"<0123456789ABCDEFabcdef",
      u"<1ab",
      u"<xyz/../q",
      u"<",
      u"\u00c9t\u00e9/\u0130\u00df.txt", // non-ASCII units are never case-folded
      u"//server/share/x",
      u"c:/x/y",
      u"trailing/",
      u"a//b",
  };
  for (const char16_t* name : names) {
    EXPECT_EQ(ResourceKeyOf(name), ReferenceKey(name)) << Show(name);
    // ComputeNameKey takes text that is already normalized, so it must give the reference key when
    // it is fed the normalized form.
    EXPECT_EQ(ComputeNameKey(NormalizeResourceName(name)), ReferenceKey(name)) << Show(name);
  }
  // A null name must give the same key as the empty name.
  EXPECT_EQ(ResourceKeyOf(nullptr), ReferenceKey(u""));
}

TEST(NameKey, DirectKeyAgreesOnRandomNamesFromTrickyUnits) {
  const char16_t alphabet[] = u"aZh.t/p\\:<?0F\u00e9 ";
  const size_t units = std::char_traits<char16_t>::length(alphabet);
  // The fixed seed makes a failure repeat with the same names.
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    std::u16string name;
    if (round % 5 == 0) name = (round % 10 == 0) ? u"http://" : u"<";
    // Appends between 0 and 11 random units.
    for (size_t n = random() % 12; n > 0; --n) name.push_back(alphabet[random() % units]);
    ASSERT_EQ(ResourceKeyOf(name.c_str()), ReferenceKey(name.c_str())) << Show(name.c_str());
  }
}

TEST(KeyIndex, BehavesAsAMapThroughGrowthAndRemovals) {
  KeyIndex index;
  std::unordered_map<_dword, _dword> model; // key word 0 → number
  auto keyOf = [](_dword word) {
    NameKey key;
    key.mWords[0] = word;
    key.mWords[1] = word % 7; // many keys share words, and so home cells
    return key;
  };
  std::mt19937 random(11);
  // Words below 3000 repeat often, so keys get overwritten, removed when already gone, and looked
  // up when absent.
  for (int step = 0; step < 200000; ++step) {
    _dword word = random() % 3000;
    switch (random() % 3) {
      case 0:
        index.Set(keyOf(word), _dword(step));
        model[word] = _dword(step);
        break;
      case 1:
        // Remove must report true exactly when the model erased one entry.
        ASSERT_EQ(index.Remove(keyOf(word)), model.erase(word) == 1);
        break;
      default: {
        auto found = model.find(word);
        ASSERT_EQ(index.Find(keyOf(word)), found == model.end() ? KeyIndex::kNone : found->second);
      }
    }
    // Checking Count after every step catches bookkeeping errors during growth and removal at the
    // step where they happen.
    ASSERT_EQ(index.Count(), model.size());
  }
  for (const auto& [word, number] : model) ASSERT_EQ(index.Find(keyOf(word)), number);
  // After Clear, a key that may have been present is neither found nor removable.
  index.Clear();
  EXPECT_EQ(index.Find(keyOf(1)), KeyIndex::kNone);
  EXPECT_FALSE(index.Remove(keyOf(1)));
}
