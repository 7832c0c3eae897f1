/*
 * Builds the text for shell launches and for desktop entry files. BuildShellOpenArguments splits a
 * command line into tokens and returns the first as a quoted file and the others as quoted
 * parameters. BuildDesktopEntry splits its arguments the same way and quotes each Exec argument
 * with QuoteDesktopExecArgument. It then passes every value, the finished Exec line included,
 * through EscapeDesktopValue. The two escaping layers stack in that order, so a backslash in an
 * argument becomes two after quoting and four in the file.
 */
#include "Platform/Shell.h"

#include "Common/StringFormatter.h"

namespace Zolva {

bool BuildShellOpenArguments(const char16_t* commandLine, WString& file, WString& parameters) {
  Array<WString> tokens;
  StringFormatter::SplitCommandLine(commandLine, tokens);
  if (tokens.IsEmpty()) return false;
  file = u"\"";
  file += tokens[0];
  file += u'"';
  // parameters is reset so earlier content never leaks in; "a b c" gives file "\"a\"" and
  // parameters " \"b\" \"c\"", each token led by a blank.
  parameters = WString();
  for (_dword i = 1; i < tokens.Number(); ++i) {
    parameters += u" \"";
    parameters += tokens[i];
    parameters += u'"';
  }
  return true;
}

WString QuoteDesktopExecArgument(const char16_t* argument) {
  WString quoted(u"\"");
  // A null argument is read as empty and gives the quoted empty argument "\"\"".
  for (const char16_t* p = argument ? argument : u""; *p != 0; ++p) {
    switch (*p) {
      case u'"':
      case u'`':
      case u'$':
      case u'\\':
        quoted += u'\\';
        quoted += *p;
        break;
      case u'%': // a lone % would start a field code the launcher replaces
        quoted += u"%%";
        break;
      default:
        quoted += *p;
    }
  }
  quoted += u'"';
  return quoted;
}

WString EscapeDesktopValue(const char16_t* value) {
  WString escaped;
  for (const char16_t* p = value ? value : u""; *p != 0; ++p) {
    switch (*p) {
      case u'\\':
        escaped += u"\\\\";
        break;
      // A raw line break would end the value and let the rest read as a key of its own.
      case u'\n':
        escaped += u"\\n";
        break;
      case u'\r':
        escaped += u"\\r";
        break;
      case u'\t':
        escaped += u"\\t";
        break;
      case u' ':
        // Readers drop blanks after "=", so a leading one must be spelled out.
        escaped += (p == value) ? u"\\s" : u" ";
        break;
      default:
        escaped += *p;
    }
  }
  return escaped;
}

WString BuildDesktopEntry(const DesktopEntry& entry) {
  WString exec = QuoteDesktopExecArgument(entry.program);
  Array<WString> arguments;
  StringFormatter::SplitCommandLine(entry.arguments, arguments);
  for (const WString& argument : arguments) {
    exec += u' ';
    exec += QuoteDesktopExecArgument(argument);
  }
  // An empty name falls back to the program's file name as StringFormatter::GetFileName returns
  // it.
  WString name = entry.name.IsEmpty() ? StringFormatter::GetFileName(entry.program, false, false) : entry.name;

  WString text(u"[Desktop Entry]\nType=Application\nName=");
  text += EscapeDesktopValue(name);
  text += u"\nExec=";
  // The Exec line is escaped after quoting, so an argument a"b becomes "a\"b" and then "a\\"b" in
  // the file.
  text += EscapeDesktopValue(exec);
  text += u'\n';
  if (!entry.workingDirectory.IsEmpty()) {
    text += u"Path=";
    text += EscapeDesktopValue(entry.workingDirectory);
    text += u'\n';
  }
  if (!entry.icon.IsEmpty()) {
    text += u"Icon=";
    text += EscapeDesktopValue(entry.icon);
    text += u'\n';
  }
  text += u"Terminal=false\n";
  return text;
}

} // namespace Zolva
