#pragma once
// A page description for `zolva-script run --page URL=FILE`: what the page at URL does when it
// loads on the in-memory backend. FILE is a JSON object; every key is optional:
//   "params":    {"name": "value", ...}  the page's param elements, in this order
//   "frames":    [FRAME, ...]            child frames (at most 5 per level), loaded in order
//   "navigate":  "URL"                   the page goes there once loaded
//   "error":     404                     the load fails with this status instead
//   "newWindow": "URL"                   the page asks for a new window once loaded
// FRAME is {"url": "URL", "params": {...}, "frames": [FRAME, ...], "error": N}; "url" is
// required. Unknown keys are refused so a misspelt one is not silently ignored.
#include "launcher/ui/fake/FakeUi.h"

#include <filesystem>
#include <string>

namespace Zolva {

// At most this many frames on one level, as the browser contract reports them.
constexpr std::size_t kMaxFramesPerLevel = 5;

// Parses the description text; on failure returns false with the problem in error.
bool ParsePageDescription(const std::string& text, Ui::FakePage& page, std::string& error);
// Reads and parses FILE; the error names the file.
bool ReadPageDescription(const std::filesystem::path& file, Ui::FakePage& page, std::string& error);

} // namespace Zolva
