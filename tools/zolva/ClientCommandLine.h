#pragma once
// What the client program makes of its command line, the same on every system: its own two
// options, and everything else for the launcher script.
#include "Common/Array.h"
#include "Common/WString.h"

namespace Zolva {

inline constexpr int kClientUsageError = 2; // exit code for a command line the client cannot use

struct ClientCommand {
  bool help = false; // --help: print ClientUsage and end
  WString scriptDirectory; // --script-dir DIR: the scripts come from DIR, not the built-in ones
  WString scriptCommandLine; // everything else, for the launcher script
  WString error; // a usage mistake, ready to show; the program ends with kClientUsageError
};

// The arguments after the program's name, already split (a POSIX argv). The ones that are not
// options reach the script joined by single blanks.
ClientCommand ParseClientArguments(const Array<WString>& arguments);

// The whole command line as Windows hands it over, the program's name first. The options are
// taken out; the rest reaches the script as written, quotes included, so that a path with
// blanks in it stays one argument for the script.
ClientCommand ParseClientCommandLine(const char16_t* commandLine);

// The --help text, lines ending in "\n".
WString ClientUsage();

} // namespace Zolva
