/*
 * Parses the list of revoked builds into digest and message records, and looks up a loader's
 * digest in it. For a revoked build, the player is shown the record's message, or a default text
 * naming the support contact.
 */
#include "launcher/loader/RevocationList.h"

namespace Zolva {

namespace {
constexpr _dword kDigestBytes = 16;

_dword ReadDword(const _byte* bytes) {
  // Little-endian: the bytes 01 02 03 04 give 0x04030201.
  return _dword(bytes[0]) | (_dword(bytes[1]) << 8) | (_dword(bytes[2]) << 16) | (_dword(bytes[3]) << 24);
}
} // namespace

std::vector<RevocationRecord> ReadRevocationList(const void* data, _dword size) {
  std::vector<RevocationRecord> records;
  const _byte* bytes = static_cast<const _byte*>(data);
  if (bytes == nullptr) return records;
  _dword offset = 0;
  // The offset is never allowed past size, so this unsigned difference cannot wrap; the loop ends
  // once fewer than 16 bytes remain.
  while (size - offset >= kDigestBytes) {
    RevocationRecord record;
    for (int word = 0; word < 4; ++word) record.digest.words[word] = ReadDword(bytes + offset + 4 * word);
    offset += kDigestBytes;
    _qword count = 0;
    if (size - offset >= 4) {
      count = ReadDword(bytes + offset);
      offset += 4;
    } else {
      // A count cut short ends the list after this record.
      offset = size;
    }
    // 64-bit so a hostile count cannot wrap the size test.
    if (count > 0 && count * 2 <= _qword(size - offset)) {
      const _byte* text = bytes + offset;
      WString message;
      // Each character is built from its low byte and then its high byte.
      for (_qword i = 0; i < count; ++i) message.AppendChar(char16_t(text[2 * i] | (text[2 * i + 1] << 8)));
      record.message = message;
      offset += _dword(count * 2);
    }
    records.push_back(record);
  }
  return records;
}

bool FindRevocation(const void* data, _dword size, const Digest& digest, WString& message) {
  for (const RevocationRecord& record : ReadRevocationList(data, size)) {
    if (record.digest == digest) {
      message = record.message;
      return true;
    }
  }
  return false;
}

WString RevocationStatusText(const WString& message, const WString& supportContact) {
  // An empty record message falls back to the default text.
  if (!message.IsEmpty()) return message;
  return WString(u"Illegle loader, contact ") + supportContact;
}

} // namespace Zolva
