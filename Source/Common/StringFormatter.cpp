/*
 * Formats wide text printf-style into a bounded window, and also provides path helpers and text
 * splitting. FormatAll walks the format and parses each directive's flags, width, precision and
 * size into a Directive. It then passes the shared argument list to a routine for that conversion.
 * Integers, pointers, characters and text are laid out by Emit, while floating point is printed by
 * snprintf and widened. All output goes through one Sink that drops units past its capacity, so a
 * long result is cut but still terminated. The path helpers rewrite a caller buffer in place, and
 * the splitters append tokens to an Array.
 */
#include "Common/StringFormatter.h"
#include "Common/Assert.h"
#include "Common/Memory.h"
#include "Common/StringEncoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace Zolva::StringFormatter {

namespace {

// Size of the stack buffer FormatV uses; one unit is kept for the terminator, so its results hold
// at most 8191 units.
constexpr _dword kFormatLimit = 8192;
// Ceiling for widths and precisions taken from * arguments, and the point where ReadNumber stops
// growing a value.
constexpr int kMaxWidth = 1 << 30;
// A precision beyond this only adds zeros nobody asked for; it bounds the scratch buffer.
constexpr int kMaxFloatPrecision = 100000;
// Up to this width C's own padding is used for floating point; wider is padded here.
constexpr int kMaxFloatWidth = 1024;

// The output window: units past the capacity are dropped, which is how a result gets cut.
struct Sink {
  char16_t* buffer;
  // Units that may be written; FormatToV passes length - 1, so buffer[position] always stays free
  // for the terminator.
  _dword capacity;
  // Units written so far, which is also the index of the next one; it never exceeds capacity.
  _dword position = 0;

  // Once true, FormatAll stops reading the format, so no further arguments are consumed.
  bool Full() const { return position >= capacity; }
  void Put(char16_t c) {
    if (position < capacity) buffer[position++] = c;
  }
  void Repeat(char16_t c, std::int64_t count) {
    while (count-- > 0 && position < capacity) buffer[position++] = c;
  }
  void Write(const char16_t* text, _dword count) {
    for (_dword i = 0; i < count && position < capacity; ++i) buffer[position++] = text[i];
  }
  // Each byte is widened as unsigned, so a byte above 0x7F keeps its value instead of
  // sign-extending.
  void WriteNarrow(const char* text, std::size_t count) { // ASCII only
    for (std::size_t i = 0; i < count && position < capacity; ++i)
      buffer[position++] = static_cast<unsigned char>(text[i]);
  }
};

// va_list cannot be passed by reference portably; a struct holding one can.
struct Arguments {
  va_list list;
};

// Length modifier parsed from the format. Long takes the default branch in both readers, so it
// reads a plain int or unsigned int.
enum class Size { Default, Char, Short, Long, LongLong, SizeT, IntMax, PtrDiff, LongDouble };

// One parsed directive. A precision of -1 means none was given, and a width of 0 means no padding.
struct Directive {
  bool left = false, plus = false, space = false, alternate = false, zero = false;
  int width = 0;
  int precision = -1;
  Size size = Size::Default;
  char16_t conversion = 0;
};

// Reads the next argument at the width the size prefix names and sign-extends it to 64 bits. Char
// and short arrive promoted to int and are narrowed back, so %hhd of 200 prints -56.
std::int64_t ReadSigned(Arguments& args, Size size) {
  switch (size) {
    case Size::Char:
      return static_cast<signed char>(va_arg(args.list, int));
    case Size::Short:
      return static_cast<short>(va_arg(args.list, int));
    case Size::LongLong:
      return va_arg(args.list, long long);
    case Size::SizeT:
    // Both of these read a std::ptrdiff_t, the signed type of pointer width.
    case Size::PtrDiff:
      return va_arg(args.list, std::ptrdiff_t);
    case Size::IntMax:
      return va_arg(args.list, std::intmax_t);
    default:
      return va_arg(args.list, int);
  }
}

// Unsigned counterpart of ReadSigned: promoted char and short values are masked back, so %hhx of
// 0x1FF prints ff.
std::uint64_t ReadUnsigned(Arguments& args, Size size) {
  switch (size) {
    case Size::Char:
      return static_cast<unsigned char>(va_arg(args.list, unsigned int));
    case Size::Short:
      return static_cast<unsigned short>(va_arg(args.list, unsigned int));
    case Size::LongLong:
      return va_arg(args.list, unsigned long long);
    case Size::SizeT:
    case Size::PtrDiff:
      return va_arg(args.list, std::size_t);
    case Size::IntMax:
      return va_arg(args.list, std::uintmax_t);
    default:
      return va_arg(args.list, unsigned int);
  }
}

// Lays out [spaces][sign][prefix][zeros][body][spaces] the way C does for numbers and text.
void Emit(Sink& out, const Directive& d, const char16_t* sign, const char16_t* prefix, std::int64_t zeros,
          const char16_t* body, _dword bodyLength) {
  _dword signLength = WideLength(sign), prefixLength = WideLength(prefix);
  // Units the content takes before padding; it is 64-bit so that width, zeros and body length add
  // without overflow.
  std::int64_t used = std::int64_t(signLength) + prefixLength + zeros + bodyLength;
  std::int64_t pad = d.width > used ? d.width - used : 0;
  // Spaces lead unless the text is left-justified or zero padding applies. Zero padding needs the
  // 0 flag, no precision and a conversion other than s or c, so %05s still pads with spaces.
  if (!d.left && !(d.zero && d.precision < 0 && d.conversion != u's' && d.conversion != u'c')) out.Repeat(u' ', pad);
  out.Write(sign, signLength);
  out.Write(prefix, prefixLength);
  // Zero padding goes between the prefix and the digits: %#08x of 255 gives used = 2 + 2 = 4, pad
  // = 4, so the result is 0x0000ff.
  if (!d.left && d.zero && d.precision < 0 && d.conversion != u's' && d.conversion != u'c') out.Repeat(u'0', pad);
  out.Repeat(u'0', zeros);
  out.Write(body, bodyLength);
  if (d.left) out.Repeat(u' ', pad);
}

// Reads the argument, takes its magnitude and builds the digits in the chosen base, then gives the
// sign, the prefix and the precision zeros to Emit.
void FormatInteger(Sink& out, Directive d, Arguments& args) {
  bool isSigned = d.conversion == u'd' || d.conversion == u'i';
  bool negative = false;
  std::uint64_t value;
  if (isSigned) {
    std::int64_t v = ReadSigned(args, d.size);
    negative = v < 0;
    // Negating in unsigned arithmetic gives the magnitude even for the most negative value, where
    // -v would overflow.
    value = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  } else {
    value = ReadUnsigned(args, d.size);
  }
  // The conversions d, i and u keep base 10.
  unsigned base = 10;
  const char* digitSet = "0123456789abcdef";
  if (d.conversion == u'x') base = 16;
  if (d.conversion == u'X') base = 16, digitSet = "0123456789ABCDEF";
  if (d.conversion == u'o') base = 8;

  // 24 units hold the 22 octal digits of the largest 64-bit value.
  char16_t digits[24];
  _dword count = 0;
  // Digits come out least significant first; a value of zero produces none here.
  for (std::uint64_t v = value; v != 0; v /= base) digits[count++] = char16_t(digitSet[v % base]);
  // Zero prints a single 0 unless the precision is exactly 0, so %.0d of 0 prints only padding.
  if (count == 0 && d.precision != 0) digits[count++] = u'0';
  // Reverses the digits into reading order.
  for (_dword i = 0; i < count / 2; ++i) {
    char16_t t = digits[i];
    digits[i] = digits[count - 1 - i];
    digits[count - 1 - i] = t;
  }
  // Precision is the minimum digit count: %.5d of 42 has 2 digits, so 3 zeros are added.
  std::int64_t zeros = d.precision > int(count) ? d.precision - int(count) : 0;
  // '#' with octal guarantees a leading 0; with hex it adds 0x to a non-zero value.
  if (d.alternate && base == 8 && zeros == 0 && (count == 0 || digits[0] != u'0')) zeros = 1;
  const char16_t* prefix = u"";
  // The hex prefix is only added for a non-zero value, and its case follows the conversion.
  if (d.alternate && base == 16 && value != 0) prefix = d.conversion == u'X' ? u"0X" : u"0x";
  const char16_t* sign = u"";
  // A minus takes priority over +, and + over space; unsigned conversions never get a sign.
  if (negative)
    sign = u"-";
  else if (isSigned && d.plus)
    sign = u"+";
  else if (isSigned && d.space)
    sign = u" ";
  Emit(out, d, sign, prefix, zeros, digits, count);
}

// Prints every hex digit of the pointer, for example 16 on a 64-bit build. Each digit takes 4 bits
// from the low end and fills the array from its last slot backwards.
void FormatPointer(Sink& out, Directive d, Arguments& args) {
  auto value = reinterpret_cast<std::uintptr_t>(va_arg(args.list, void*));
  char16_t digits[2 * sizeof(void*)];
  const _dword count = 2 * sizeof(void*);
  for (_dword i = 0; i < count; ++i, value >>= 4) digits[count - 1 - i] = u"0123456789ABCDEF"[value & 15];
  // Without the zero flag and the precision, only the width pads, and it pads with spaces.
  d.zero = false;
  d.precision = -1;
  Emit(out, d, u"", u"", 0, digits, count);
}

// With %hc only the low byte of the int is kept, so a byte above 0x7F becomes the same Latin-1
// code point; other sizes keep the low 16 bits.
void FormatCharacter(Sink& out, Directive d, Arguments& args) {
  int value = va_arg(args.list, int);
  char16_t c = d.size == Size::Short ? char16_t(static_cast<unsigned char>(value)) : char16_t(value);
  d.precision = -1;
  Emit(out, d, u"", u"", 0, &c, 1);
}

// The loop tests the precision before reading, so with a precision the text is read no further
// than that many units, even without a terminator.
void FormatWideText(Sink& out, Directive d, const char16_t* text) {
  if (text == nullptr) text = u"(null)";
  _dword length = 0;
  while ((d.precision < 0 || length < _dword(d.precision)) && text[length] != 0) ++length;
  Emit(out, d, u"", u"", 0, text, length);
}

// Converts UTF-8 to UTF-16 before layout, so width and precision count UTF-16 units, not bytes.
void FormatNarrowText(Sink& out, Directive d, const char* text) {
  if (text == nullptr) {
    FormatWideText(out, d, nullptr);
    return;
  }
  // Most texts fit the local buffer; a longer one is converted whole so padding stays exact.
  char16_t local[512];
  _dword length = 0;
  bool cut = false;
  // The cut flag tells whether the 512-unit buffer held the whole text.
  StringEncoding::Utf8ToWide(text, -1, local, 512, &length, &cut);
  if (!cut) {
    FormatWideText(out, d, local);
    return;
  }
  // With a null output the converter allocates the exact size; if that returns null, the part that
  // fit in local is printed.
  char16_t* whole = StringEncoding::Utf8ToWide(text, -1, nullptr, 0, &length, nullptr);
  FormatWideText(out, d, whole != nullptr ? whole : local);
  Free(whole);
}

// Floating point is printed by C's narrow printf and widened, so digits and rounding are C's.
void FormatFloat(Sink& out, Directive d, Arguments& args) {
  long double longValue = 0;
  double value = 0;
  bool isLong = d.size == Size::LongDouble;
  if (isLong)
    longValue = va_arg(args.list, long double);
  else
    value = va_arg(args.list, double);

  // Widths above kMaxFloatWidth are padded here instead of by snprintf, so the text snprintf
  // produces, and any allocation for it, does not grow with the width.
  bool ownPadding = d.width > kMaxFloatWidth;
  // The precision is capped at kMaxFloatPrecision; -1 passes through unchanged and means none.
  int precision = d.precision > kMaxFloatPrecision ? kMaxFloatPrecision : d.precision;
  // The longest format built is %, five flags, *.*, L, the conversion and a terminator: 12 bytes.
  char narrowFormat[16];
  int n = 0;
  narrowFormat[n++] = '%';
  if (d.left) narrowFormat[n++] = '-';
  if (d.plus) narrowFormat[n++] = '+';
  if (d.space) narrowFormat[n++] = ' ';
  if (d.alternate) narrowFormat[n++] = '#';
  if (d.zero && !ownPadding) narrowFormat[n++] = '0';
  // Width and precision go in as * arguments, so the built format never holds digits.
  narrowFormat[n++] = '*';
  narrowFormat[n++] = '.';
  narrowFormat[n++] = '*';
  if (isLong) narrowFormat[n++] = 'L';
  narrowFormat[n++] = char(d.conversion);
  narrowFormat[n] = 0;
  // With own padding, snprintf gets width 0 and the padding is added below.
  int width = ownPadding ? 0 : d.width;
  // A negative precision through ".*" means none at all, exactly as if it were absent.

  char local[512];
  char* text = local;
  // First pass into the 512-byte local buffer; snprintf returns the full length even when it had
  // to cut.
  int length = isLong ? std::snprintf(local, sizeof local, narrowFormat, width, precision, longValue)
                      : std::snprintf(local, sizeof local, narrowFormat, width, precision, value);
  // A negative result means snprintf failed, and nothing is written.
  if (length < 0) return;
  // The text was too long: allocate length + 1 bytes and print again, so the output is not cut
  // here.
  if (length >= int(sizeof local)) {
    text = static_cast<char*>(Allocate(_dword(length) + 1));
    if (text == nullptr) return;
    if (isLong)
      std::snprintf(text, _dword(length) + 1, narrowFormat, width, precision, longValue);
    else
      std::snprintf(text, _dword(length) + 1, narrowFormat, width, precision, value);
  }
  if (!ownPadding) {
    out.WriteNarrow(text, _dword(length));
  } else {
    // pad is 0 or more, because ownPadding means the width exceeds 1024 and the text is at most
    // 512 bytes or what C printed.
    std::int64_t pad = d.width - length;
    // Text ending in f or n (inf or nan, in either case through | 0x20) is not finite and gets
    // spaces instead of zeros.
    bool finite = (text[length - 1] | 0x20) != 'f' && (text[length - 1] | 0x20) != 'n';
    if (d.left) {
      out.WriteNarrow(text, _dword(length));
      out.Repeat(u' ', pad);
    } else if (d.zero && finite) {
      // Zeros go after the sign and any 0x of hexadecimal floating point.
      int lead = (text[0] == '-' || text[0] == '+' || text[0] == ' ') ? 1 : 0;
      // Hex floating point reads like -0x1.8p+1, so lead becomes 3 and the zeros land after 0x.
      if (text[lead] == '0' && (text[lead + 1] | 0x20) == 'x') lead += 2;
      out.WriteNarrow(text, _dword(lead));
      out.Repeat(u'0', pad);
      out.WriteNarrow(text + lead, _dword(length - lead));
    } else {
      out.Repeat(u' ', pad);
      out.WriteNarrow(text, _dword(length));
    }
  }
  // Only the buffer from Allocate is freed.
  if (text != local) Free(text);
}

// Reads the decimal digits at p and leaves p on the first non-digit; with no digits it returns 0.
int ReadNumber(const char16_t*& p) {
  int value = 0;
  while (*p >= u'0' && *p <= u'9') {
    if (value < kMaxWidth) value = value * 10 + (*p - u'0');
    ++p;
  }
  return value > kMaxWidth ? kMaxWidth : value;
}

// Copies literal units and dispatches each directive. The loop also ends once the sink is full, so
// a cut result consumes no more arguments.
void FormatAll(Sink& out, const char16_t* format, Arguments& args) {
  const char16_t* p = format;
  while (*p != 0 && !out.Full()) {
    if (*p != u'%') {
      out.Put(*p++);
      continue;
    }
    // start is kept so that an unknown or unfinished directive can be copied as written.
    const char16_t* start = p++;
    Directive d;
    // Flags may come in any order and may repeat.
    for (;; ++p) {
      if (*p == u'-')
        d.left = true;
      else if (*p == u'+')
        d.plus = true;
      else if (*p == u' ')
        d.space = true;
      else if (*p == u'#')
        d.alternate = true;
      else if (*p == u'0')
        d.zero = true;
      else
        break;
    }
    if (*p == u'*') {
      ++p;
      int w = va_arg(args.list, int);
      // A negative * width means left-justify with its magnitude; INT32_MIN has no positive
      // counterpart, so it becomes kMaxWidth.
      if (w < 0) {
        d.left = true;
        w = w == INT32_MIN ? kMaxWidth : -w;
      }
      d.width = w > kMaxWidth ? kMaxWidth : w;
    } else {
      d.width = ReadNumber(p);
    }
    if (*p == u'.') {
      ++p;
      if (*p == u'*') {
        ++p;
        int precision = va_arg(args.list, int);
        // A negative * precision becomes -1, as if none had been given.
        d.precision = precision < 0 ? -1 : (precision > kMaxWidth ? kMaxWidth : precision);
      } else {
        // A '.' followed by no digits reads as 0, so %.f has precision zero.
        d.precision = ReadNumber(p);
      }
    }
    switch (*p) {
      case u'h':
        ++p;
        d.size = Size::Short;
        if (*p == u'h') ++p, d.size = Size::Char;
        break;
      case u'l':
        ++p;
        d.size = Size::Long;
        if (*p == u'l') ++p, d.size = Size::LongLong;
        break;
      case u'L':
        ++p, d.size = Size::LongDouble;
        break;
      case u'q':
        ++p, d.size = Size::LongLong;
        break;
      case u'z':
        ++p, d.size = Size::SizeT;
        break;
      case u'j':
        ++p, d.size = Size::IntMax;
        break;
      case u't':
        ++p, d.size = Size::PtrDiff;
        break;
      case u'I':
        if (p[1] == u'6' && p[2] == u'4')
          p += 3, d.size = Size::LongLong;
        else if (p[1] == u'3' && p[2] == u'2')
          p += 3, d.size = Size::Long;
        else
          ++p, d.size = Size::SizeT;
        break;
      default:
        break;
    }
    // The conversion unit is stored even when it is unknown, because Emit tests it for s and c.
    d.conversion = *p;
    switch (*p) {
      case u'd':
      case u'i':
      case u'u':
      case u'x':
      case u'X':
      case u'o':
        FormatInteger(out, d, args);
        break;
      case u'p':
        FormatPointer(out, d, args);
        break;
      case u'c':
        FormatCharacter(out, d, args);
        break;
      case u's':
        // %ls and %lls take char16_t text; any other size takes UTF-8 char text.
        if (d.size == Size::Long || d.size == Size::LongLong)
          FormatWideText(out, d, va_arg(args.list, const char16_t*));
        else
          FormatNarrowText(out, d, va_arg(args.list, const char*));
        break;
      case u'f':
      case u'F':
      case u'e':
      case u'E':
      case u'g':
      case u'G':
      case u'a':
      case u'A':
        FormatFloat(out, d, args);
        break;
      case u'%':
        out.Put(u'%');
        break;
      case u'n':
        (void)va_arg(args.list, void*);
        break; // never writes through a pointer
      // The format ended inside a directive, so what was parsed is copied and the loop stops,
      // because ++p would step past the terminator.
      case 0:
        out.Write(start, _dword(p - start));
        return;
      default:
        // An unknown conversion copies the directive together with the unit that ended it, and
        // consumes no argument.
        out.Write(start, _dword(p - start + 1));
        break;
    }
    ++p;
  }
}

} // namespace

// A null format still leaves an empty, terminated buffer, while a null buffer or a zero length
// returns without writing anything.
char16_t* FormatToV(char16_t* buffer, _dword length, const char16_t* format, va_list args) {
  if (!ZOLVA_ASSERT(buffer != _null)) return buffer;
  if (!ZOLVA_ASSERT(length != 0)) return buffer;
  if (!ZOLVA_ASSERT(format != _null)) {
    buffer[0] = 0;
    return buffer;
  }
  // One unit is held back so the terminator always fits.
  Sink out{buffer, length - 1};
  Arguments copy;
  // The walk advances a copy, so the caller's list is not moved by the va_arg calls here.
  va_copy(copy.list, args);
  FormatAll(out, format, copy);
  va_end(copy.list);
  buffer[out.position] = 0;
  return buffer;
}

char16_t* FormatTo(char16_t* buffer, _dword length, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  FormatToV(buffer, length, format, args);
  va_end(args);
  return buffer;
}

// Formats into a kFormatLimit stack buffer and copies the result into a WString, so longer output
// is cut.
WString FormatV(const char16_t* format, va_list args) {
  if (!ZOLVA_ASSERT(format != _null)) return WString();
  char16_t buffer[kFormatLimit];
  FormatToV(buffer, kFormatLimit, format, args);
  return WString(buffer);
}

WString Format(const char16_t* format, ...) {
  if (!ZOLVA_ASSERT(format != _null)) return WString();
  va_list args;
  va_start(args, format);
  WString result = FormatV(format, args);
  va_end(args);
  return result;
}

} // namespace Zolva::StringFormatter

// ---- paths ----------------------------------------------------------------------------

namespace Zolva::StringFormatter {

namespace {

// Index of the last (or first) occurrence of c in text, -1 if none.
int FindUnit(const char16_t* text, char16_t c, bool last) {
  int found = -1;
  for (int i = 0; text[i] != 0; ++i) {
    if (text[i] != c) continue;
    if (!last) return i;
    found = i;
  }
  return found;
}

// The engine's separator search: "\\" first, then "/", then ":".
int FindSeparator(const char16_t* text, bool last) {
  // Falls back to '/' only when there is no backslash at all, so in a\b/c the last separator found
  // is the backslash at index 1.
  int index = FindUnit(text, u'\\', last);
  if (index < 0) index = FindUnit(text, u'/', last);
  if (index < 0) index = FindUnit(text, u':', last);
  return index;
}

inline bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool InDivision(char16_t c, const char16_t* division) {
  for (; *division != 0; ++division)
    if (*division == c) return true;
  return false;
}

} // namespace

// Without a separator FindSeparator gives -1, and adding 1 leaves the whole path. The extension is
// cut at the last dot of what remains.
WString GetFileName(const char16_t* path, bool keepExtension, bool keepDirectory) {
  if (path == nullptr) return WString();
  const char16_t* name = path;
  if (!keepDirectory) name += FindSeparator(path, true) + 1;
  if (keepExtension) return WString(name);
  int dot = FindUnit(name, u'.', true);
  return dot < 0 ? WString(name) : WString(name, dot);
}

// A separator at index 0 also gives an empty result, so \file has no directory.
WString GetDirectory(const char16_t* path, bool lastSeparator) {
  if (path == nullptr) return WString();
  int index = FindSeparator(path, lastSeparator);
  return index <= 0 ? WString() : WString(path, index);
}

WString GetExtension(const char16_t* path) {
  if (path == nullptr) return WString();
  // The last dot of the whole path is used, including one inside a directory name: a.b\c gives
  // b\c.
  int dot = FindUnit(path, u'.', true);
  return dot < 0 ? WString() : WString(path + dot + 1);
}

WString RemoveExtension(const char16_t* path) {
  if (path == nullptr) return WString();
  int dot = FindUnit(path, u'.', true);
  return dot < 0 ? WString(path) : WString(path, dot);
}

// Absolute means a start of two backslashes or an ASCII letter followed by a colon; a path
// starting with a single backslash or slash counts as relative.
bool IsAbsolutePath(const char16_t* path) {
  if (path == nullptr) return false;
  if (path[0] == u'\\' && path[1] == u'\\') return true;
  return IsAsciiLetter(path[0]) && path[1] == u':';
}

char16_t* JoinPath(char16_t* buffer, const char16_t* directory, const char16_t* file) {
  if (buffer == nullptr) return buffer;
  if (file == nullptr) file = u"";
  // The directory is ignored for an absolute file and for an empty or "." directory.
  bool useDirectory = !IsAbsolutePath(file) && directory != nullptr && directory[0] != 0 &&
                      !(directory[0] == u'.' && directory[1] == 0);
  if (useDirectory) {
    // The file may live in the buffer; place it behind the directory before copying that in.
    _dword directoryLength = WideLength(directory), fileLength = WideLength(file);
    WideCopy(buffer + directoryLength + 1, file, int(fileLength));
    WideCopy(buffer, directory, int(directoryLength));
    // The gap left between the two copies receives the separator.
    buffer[directoryLength] = u'\\';
  } else {
    WideCopy(buffer, file);
  }
  WideToLower(buffer);
  return CanonicalizePath(buffer);
}

// Copies the path, passes it through WideToLower, turns / into \, drops trailing separators and
// skips a leading .\, which is why the result may start two units into buffer.
char16_t* NormalizePath(char16_t* buffer, const char16_t* path) {
  if (buffer == nullptr) return buffer;
  WideCopy(buffer, path);
  WideToLower(buffer);
  _dword length = 0;
  for (; buffer[length] != 0; ++length)
    if (buffer[length] == u'/') buffer[length] = u'\\';
  while (length > 0 && buffer[length - 1] == u'\\') buffer[--length] = 0;
  if (buffer[0] == u'.' && buffer[1] == u'\\') return buffer + 2;
  return buffer;
}

char16_t* CanonicalizeLower(char16_t* buffer, const char16_t* path) {
  if (buffer == nullptr) return buffer;
  WideCopy(buffer, path);
  WideToLower(buffer);
  return CanonicalizePath(buffer);
}

char16_t* CanonicalizePath(char16_t* buffer) {
  if (buffer == nullptr) return buffer;
  static const char16_t kHttp[] = u"http://";
  _dword prefix = 0;
  while (prefix < 7 && buffer[prefix] == kHttp[prefix]) ++prefix;
  if (prefix == 7) {
    // A URL becomes one flat name: host#dir#file.
    for (char16_t* p = buffer + 7; *p != 0; ++p)
      if (*p == u'\\' || *p == u'/' || *p == u':') *p = u'#';
    return buffer + 7;
  }
  // Text starting with '.' is returned untouched, so leading . or .. segments stay.
  if (buffer[0] == u'.') return buffer;

  // Marked units ("?") are removed at the end. A "." or ".." counts only as a whole segment:
  // it starts the text or follows a separator (or a segment already marked for removal).
  auto segmentStart = [&](int i) { return i == 0 || buffer[i - 1] == u'\\' || buffer[i - 1] == u'?'; };
  bool marked = false;
  for (int i = 0; buffer[i] != 0; ++i) {
    if (buffer[i] == u'/') buffer[i] = u'\\';
    // Only a backslash right after a '.' can end a . or .. segment, so a trailing . or .. with no
    // separator after it stays.
    if (buffer[i] != u'\\' || i == 0 || buffer[i - 1] != u'.') continue;
    if (i >= 2 && buffer[i - 2] == u'.' && segmentStart(i - 2)) {
      // "..\" drops itself and the segment before it, back to (not including) the separator
      // in front of that segment; at the start of the text there is nothing further to drop.
      int separators = 0, from = i - 2;
      // For a\b\..\c at i = 6, the walk back stops at from = 2, units 2 to 6 are marked, and the
      // result is a\c.
      while (from > 0) {
        if (buffer[from - 1] == u'\\' && ++separators == 2) break;
        --from;
      }
      for (int k = from; k <= i; ++k) buffer[k] = u'?';
      marked = true;
    } else if (segmentStart(i - 1)) {
      // For a\.\b, units 2 and 3 are marked, and the result is a\b.
      buffer[i - 1] = buffer[i] = u'?';
      marked = true;
    }
  }
  // Compacts the buffer by keeping every unit that is not '?'.
  if (marked) {
    char16_t* to = buffer;
    for (const char16_t* from = buffer; *from != 0; ++from)
      if (*from != u'?') *to++ = *from;
    *to = 0;
  }
  return buffer;
}

// ---- splitting ------------------------------------------------------------------------

void SplitCommandLine(const char16_t* text, Array<WString>& out) {
  if (text == nullptr) return;
  WString token;
  bool quoted = false;
  for (; *text != 0; ++text) {
    // A quote toggles grouping and is not copied, so a"b c"d is the single token ab cd.
    if (*text == u'"') {
      quoted = !quoted;
    } else if (!quoted && (*text == u' ' || *text == u'\t')) {
      if (!token.IsEmpty()) out.Add(static_cast<WString&&>(token));
      // The token was moved out, so it is reset to a known empty string.
      token = WString();
    } else {
      token.AppendChar(*text);
    }
  }
  if (!token.IsEmpty()) out.Add(static_cast<WString&&>(token));
}

void Split(const char16_t* text, Array<WString>& out, const char16_t* division, const char16_t* trim) {
  // An empty division set is reported and nothing is added.
  if (division == nullptr || division[0] == 0) {
    ReportAssertFailure(u"division != L\"\"", ZOLVA_WFILE, __LINE__);
    return;
  }
  if (text == nullptr) text = u"";
  const char16_t* tokenStart = text;
  bool open = false;
  // The loop also runs on the terminator, so the last field is emitted.
  for (const char16_t* p = text;; ++p) {
    bool atEnd = *p == 0;
    if (!atEnd && !InDivision(*p, division)) {
      if (!open) tokenStart = p, open = true;
      continue;
    }
    if (!open) {
      // A separator, or the end, reached with no token open adds an empty field; that is how
      // "a,b," gives a trailing "" and empty text gives one "".
      out.Add(WString());
    } else {
      WString token(tokenStart, int(p - tokenStart));
      token.Trim(trim);
      // A field ended by a separator is always kept; one ended by the terminator is dropped when
      // trimming empties it, so "a, " with trim " " gives only a.
      if (!atEnd || !token.IsEmpty()) out.Add(static_cast<WString&&>(token));
    }
    open = false;
    if (atEnd) break;
  }
}

} // namespace Zolva::StringFormatter
