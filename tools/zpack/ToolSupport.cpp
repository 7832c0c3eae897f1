/*
 * Shared helpers for the commands: engine log lines are captured into a pending line and the last
 * complete one, which Fail appends to a one-line error and then clears, while ClearEngineMessage
 * drops it beforehand so only the current operation's reason is quoted. The file also converts
 * UTF-8 to WString, reads whole inputs in 1 MiB pieces, checks command-line resource names and
 * masks URL passwords in messages.
 */
#include "ToolSupport.h"
#include "Command.h"

#include "Common/Output.h"
#include "Platform/FileSystem.h"
#include "Common/MemoryBlock.h"
#include "Storage/ResourceNames.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace ZPack {

using namespace Zolva;

namespace {

std::u16string gEngineLine; // the line being assembled
std::u16string gEngineMessage; // the last complete failure line

// Engine output arrives in pieces; they are joined until one ends a line, and only the latest
// complete line is kept.
int CaptureLine(const char16_t* text, void*, bool lineEnd) {
  gEngineLine += text;
  if (lineEnd) {
    gEngineMessage = gEngineLine;
    gEngineLine.clear();
  }
  return 0;
}

} // namespace

void CaptureEngineOutput() {
  OutputSettings& settings = GetOutputSettings();
  settings.traceHook = CaptureLine;
  settings.traceUser = nullptr;
  settings.errorHook = CaptureLine;
  settings.errorUser = nullptr;
  // Timestamps are turned off so a quoted engine line carries only its text.
  gOutputTimestamp = false;
}

void ClearEngineMessage() {
  gEngineLine.clear();
  gEngineMessage.clear();
}

int Fail(const char* command, const std::string& subject, const std::string& problem) {
  std::string line = std::string("zpack ") + command + ": ";
  if (!subject.empty()) line += subject + ": ";
  line += problem;
  // The engine text is appended before RedactUrl runs on the whole line, so a password in a quoted
  // URL never reaches stderr.
  if (!gEngineMessage.empty()) line += " (" + WString(gEngineMessage.c_str()).ToUtf8() + ")";
  std::fprintf(stderr, "%s\n", RedactUrl(line).c_str());
  ClearEngineMessage();
  return kExitFailure;
}

WString Wide(const std::string& utf8) { return WString::FromUtf8(utf8.c_str(), int(utf8.size())); }

bool ReadWholeInput(const std::string& path, MemoryBlock& block, std::string& problem) {
  File file;
  if (!file.OpenRead(Wide(path))) {
    problem = "cannot open";
    return false;
  }
  // The limit keeps the size within a 32-bit signed length; reading stops as soon as the total
  // passes it.
  constexpr _dword kPiece = 1 << 20;
  constexpr _qword kLimit = 0x7FFFFFFE;
  std::vector<_byte> data;
  _dword got = 0;
  // Reads until a read returns 0 bytes rather than trusting a size, so pipes and devices end at
  // their real end.
  do {
    const std::size_t at = data.size();
    data.resize(at + kPiece);
    if (!file.Read(data.data() + at, kPiece, &got)) {
      problem = "cannot read";
      return false;
    }
    data.resize(at + got);
    if (data.size() > kLimit) {
      problem = "too large (2 GiB or more)";
      return false;
    }
  } while (got > 0);
  if (data.empty()) {
    block.Reset();
    return true;
  }
  if (!block.Assign(data.data(), _dword(data.size()), true)) {
    problem = "out of memory";
    return false;
  }
  return true;
}

const char* ResourceNameProblem(const std::string& name) {
  const WString wide = Wide(name);
  // A round trip that changes the text means the bytes were not valid UTF-8.
  if (wide.ToUtf8() != name) return "is not valid UTF-8";
  const WString normalized = NormalizeResourceName(wide);
  if (normalized.IsEmpty()) return "is empty";
  if (IsKeyName(normalized)) {
    const char16_t* digits = normalized.CStr() + 1;
    std::size_t count = 0;
    for (; digits[count] != 0; ++count) {
      const char16_t c = digits[count];
      if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
        return "is a key name with a character that is not a hexadecimal digit";
    }
    if (count > 32) return "is a key name longer than 32 digits";
    // Digits beyond 24 reach the top word of the key; with 32 digits, the first 8 must all be 0.
    if (count > 24 && NameKeyFromText(digits).mWords[3] != 0)
      return "is a key name whose first 8 of 32 digits are not 0 (keys have 96 bits)";
  }
  return nullptr;
}

std::string RedactUrl(const std::string& text) {
  std::string result = text;
  for (std::size_t scheme = result.find("://"); scheme != std::string::npos; scheme = result.find("://", scheme + 3)) {
    const std::size_t hostStart = scheme + 3;
    std::size_t hostEnd = result.find_first_of("/?# \t", hostStart);
    if (hostEnd == std::string::npos) hostEnd = result.size();
    // Credentials sit before the last '@' of the authority; a colon between the scheme and that
    // '@' marks a password, and only that part is replaced, so user:secret@host becomes
    // user:***@host. Without a colon nothing changes.
    const std::size_t at = result.rfind('@', hostEnd);
    if (at == std::string::npos || at < hostStart) continue;
    const std::size_t colon = result.find(':', hostStart);
    if (colon == std::string::npos || colon > at) continue;
    result.replace(colon + 1, at - colon - 1, "***");
  }
  return result;
}

} // namespace ZPack
