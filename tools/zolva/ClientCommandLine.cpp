#include "ClientCommandLine.h"

#include <utility>
#include <vector>

namespace Zolva {

namespace {

// One argument: its value (quotes removed) and the text it was written as.
struct Token {
  WString value;
  WString written;
};

// Blanks and tabs outside double quotes separate tokens; a quote switches quoting on and off
// and is not part of the value (the splitting the rest of the program uses for command lines).
std::vector<Token> SplitKeepingText(const char16_t* text) {
  std::vector<Token> tokens;
  if (text == nullptr) return tokens;
  const char16_t* p = text;
  while (*p != 0) {
    while (*p == u' ' || *p == u'\t') ++p;
    if (*p == 0) break;
    const char16_t* start = p;
    Token token;
    bool quoted = false;
    for (; *p != 0 && (quoted || (*p != u' ' && *p != u'\t')); ++p) {
      if (*p == u'"')
        quoted = !quoted;
      else
        token.value.AppendChar(*p);
    }
    token.written = WString(start, int(p - start));
    tokens.push_back(std::move(token));
  }
  return tokens;
}

ClientCommand Parse(const std::vector<Token>& tokens, size_t first) {
  ClientCommand command;
  for (size_t i = first; i < tokens.size(); ++i) {
    const WString& value = tokens[i].value;
    // Help and a usage mistake end the parsing; nothing else of the line counts then.
    if (value == u"--help") {
      ClientCommand help;
      help.help = true;
      return help;
    }
    if (value == u"--script-dir") {
      if (i + 1 >= tokens.size() || tokens[i + 1].value.IsEmpty()) {
        ClientCommand mistake;
        mistake.error = u"zolva: --script-dir needs a folder\n";
        return mistake;
      }
      command.scriptDirectory = tokens[++i].value;
      continue;
    }
    if (!command.scriptCommandLine.IsEmpty()) command.scriptCommandLine += u' ';
    command.scriptCommandLine += tokens[i].written;
  }
  return command;
}

} // namespace

ClientCommand ParseClientArguments(const Array<WString>& arguments) {
  std::vector<Token> tokens;
  for (const WString& argument : arguments) tokens.push_back(Token{argument, argument});
  return Parse(tokens, 0);
}

ClientCommand ParseClientCommandLine(const char16_t* commandLine) { return Parse(SplitKeepingText(commandLine), 1); }

WString ClientUsage() {
  return u"usage: zolva [--script-dir DIR] [arguments for the launcher script]\n"
         u"Runs the game client with its built-in skin and launcher script.\n"
         u"  --script-dir DIR  run launcher.lua (and config.lua) from DIR instead of the built-in ones\n";
}

} // namespace Zolva
