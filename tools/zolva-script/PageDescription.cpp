/*
 * Turns a JSON page description into a Ui::FakePage for the in-memory backend and refuses anything
 * it does not recognise. ReadPageDescription loads the whole file and passes the text to
 * ParsePageDescription, which parses without exceptions, checks the top-level keys and then fills
 * a scratch page through the Read helpers. Each helper returns true and leaves its field at the
 * default when its key is absent. ReadFrames calls itself for nested frames, so every level gets
 * the same key set and the same kMaxFramesPerLevel limit. The first failure writes error with a
 * location path, and the caller's page changes only on full success.
 */
#include "PageDescription.h"

#include "Common/StringEncoding.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <set>

namespace Zolva {

namespace {

using Json = nlohmann::ordered_json;
using Params = std::vector<std::pair<std::u16string, std::u16string>>;

// Converts through the shared UTF-8 helper into the UTF-16 text the fake UI stores.
std::u16string Wide(const std::string& text) { return Utf8ToWideString(text.c_str()).CStr(); }

// Every key of object must be one of allowed; where names the object in the error.
bool OnlyKnownKeys(const Json& object, const std::set<std::string>& allowed, const std::string& where,
                   std::string& error) {
  // Because Json is ordered_json, keys are visited in file order, so the first unknown key in the
  // file is the one reported.
  for (const auto& [key, value] : object.items())
    if (allowed.count(key) == 0) {
      error = where + ": unknown key \"" + key + "\"";
      return false;
    }
  return true;
}

bool ReadText(const Json& object, const char* key, const std::string& where, std::u16string& out, std::string& error) {
  // An absent key is not an error: out keeps whatever default the caller's struct had.
  if (!object.contains(key)) return true;
  if (!object[key].is_string()) {
    error = where + ": \"" + key + "\" must be a string";
    return false;
  }
  out = Wide(object[key].get<std::string>());
  return true;
}

bool ReadStatus(const Json& object, const std::string& where, int& out, std::string& error) {
  if (!object.contains("error")) return true;
  const Json& value = object["error"];
  // The range is checked on the long long value before the get<int> narrowing, so 70000 or 0 are
  // refused rather than truncated; 404.0 fails is_number_integer.
  if (!value.is_number_integer() || value.get<long long>() <= 0 || value.get<long long>() > 999) {
    error = where + ": \"error\" must be a status number from 1 to 999";
    return false;
  }
  out = value.get<int>();
  return true;
}

bool ReadParams(const Json& object, const std::string& where, Params& out, std::string& error) {
  if (!object.contains("params")) return true;
  const Json& params = object["params"];
  if (!params.is_object()) {
    error = where + ": \"params\" must be an object of names and text values";
    return false;
  }
  // Pairs are appended in the object's file order, which is the order the page's params keep.
  for (const auto& [name, value] : params.items()) {
    if (!value.is_string()) {
      error = where + ": param \"" + name + "\" must have a text value";
      return false;
    }
    out.emplace_back(Wide(name), Wide(value.get<std::string>()));
  }
  return true;
}

bool ReadFrames(const Json& object, const std::string& where, std::vector<Ui::FakeFrame>& out, std::string& error) {
  if (!object.contains("frames")) return true;
  const Json& frames = object["frames"];
  if (!frames.is_array()) {
    error = where + ": \"frames\" must be a list";
    return false;
  }
  // The count is checked before any frame is read, so six frames are refused even when each one is
  // valid.
  if (frames.size() > kMaxFramesPerLevel) {
    error = where + ": at most " + std::to_string(kMaxFramesPerLevel) + " frames on one level";
    return false;
  }
  for (std::size_t i = 0; i < frames.size(); i++) {
    // Numbering is one-based and nests, e.g. the first child of the page's second frame is "page
    // frame 2 frame 1".
    const std::string frameWhere = where + " frame " + std::to_string(i + 1);
    const Json& item = frames[i];
    if (!item.is_object()) {
      error = frameWhere + ": must be an object";
      return false;
    }
    Ui::FakeFrame frame;
    if (!OnlyKnownKeys(item, {"url", "params", "frames", "error"}, frameWhere, error) ||
        !ReadText(item, "url", frameWhere, frame.url, error) || !ReadParams(item, frameWhere, frame.params, error) ||
        !ReadStatus(item, frameWhere, frame.errorStatus, error) || !ReadFrames(item, frameWhere, frame.frames, error))
      return false;
    // The url check runs after the helpers, so an unknown key or a wrong type in the same frame is
    // reported before a missing url.
    if (frame.url.empty()) {
      error = frameWhere + ": \"url\" is required";
      return false;
    }
    out.push_back(std::move(frame));
  }
  return true;
}

} // namespace

bool ParsePageDescription(const std::string& text, Ui::FakePage& page, std::string& error) {
  // With exceptions off, bad JSON comes back as a discarded value instead of throwing.
  const Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded()) {
    error = "not valid JSON";
    return false;
  }
  if (!json.is_object()) {
    error = "must be a JSON object";
    return false;
  }
  // Filled in a local copy so that page keeps its previous content when any step fails.
  Ui::FakePage parsed;
  const std::string where = "page";
  if (!OnlyKnownKeys(json, {"params", "frames", "navigate", "error", "newWindow"}, where, error) ||
      !ReadParams(json, where, parsed.params, error) || !ReadFrames(json, where, parsed.frames, error) ||
      !ReadText(json, "navigate", where, parsed.redirect, error) ||
      !ReadStatus(json, where, parsed.errorStatus, error) ||
      !ReadText(json, "newWindow", where, parsed.newWindow, error))
    return false;
  page = std::move(parsed);
  return true;
}

bool ReadPageDescription(const std::filesystem::path& file, Ui::FakePage& page, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot read the file";
    return false;
  }
  // Binary mode reads the bytes unchanged; the whole file becomes one string.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!ParsePageDescription(text, page, error)) {
    // The path is prefixed to the parser's message, e.g. "p.json: page frame 1: \"url\" is
    // required".
    error = file.string() + ": " + error;
    return false;
  }
  return true;
}

} // namespace Zolva
