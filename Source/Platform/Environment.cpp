/*
 * Stores 32-bit values in environment variables as eight lower-case hexadecimal digits and reads
 * them back: GetEnvInt takes the text from GetEnvText and parses it with ParseHexInt, which also
 * accepts leading blanks, "0x" and upper-case digits.
 */
#include "Platform/Environment.h"

namespace Zolva {

bool SetEnvInt(const char16_t* name, _dword value) {
  static const char16_t kDigits[] = u"0123456789abcdef";
  char16_t text[9];
  // Fills from the last digit leftward, so 0x1A3 becomes "000001a3" with its leading zeros kept.
  for (int i = 7; i >= 0; --i) {
    text[i] = kDigits[value & 0xF];
    value >>= 4;
  }
  text[8] = 0;
  return SetEnvText(name, text);
}

bool ParseHexInt(const char16_t* text, _dword& out) {
  if (text == nullptr) return false;
  while (*text == u' ' || *text == u'\t') ++text;
  if (text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) text += 2;
  _qword value = 0;
  int digits = 0;
  for (;; ++text, ++digits) {
    char16_t c = *text;
    int digit;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else
      break;
    value = value * 16 + _qword(digit);
    // Checked after every digit, so value stays at most 32 bits before the next multiply and the
    // 64-bit sum cannot overflow; leading zeros never trip it.
    if (value > 0xFFFFFFFFull) return false;
  }
  if (digits == 0) return false;
  out = _dword(value);
  return true;
}

bool GetEnvInt(const char16_t* name, _dword& out) {
  WString text;
  return GetEnvText(name, text) && ParseHexInt(text, out);
}

} // namespace Zolva
