#pragma once
// The command table: every command group contributes its commands through one function, and
// main.cpp lists the groups. A command gets the arguments after its name, already UTF-8.
#include <cstddef>
#include <string>
#include <vector>

namespace ZPack {

using Arguments = std::vector<std::string>;

// Exit codes of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1; // bad input or a failed operation
inline constexpr int kExitUsage = 2; // wrong arguments

struct Command {
  const char* name;
  const char* synopsis; // the arguments, as shown in the usage line
  const char* summary; // one line for the overview
  const char* details; // the rest of the command's --help text
  int (*run)(const Arguments& arguments);
};

struct CommandGroup {
  const Command* commands;
  std::size_t count;
};

CommandGroup CompressionCommands();
CommandGroup DigestCommands();
CommandGroup StorageCommands(); // pack, manifest (PackCommands.cpp)
CommandGroup NetCommands(); // fetch, download (FetchCommand.cpp)

// Options (known by name) and positional arguments; "--" ends the options.
struct ParsedArguments {
  std::vector<std::string> flags;
  Arguments positionals;
  std::string unknownFlag; // the first option that is not known, if any
  bool Has(const char* flag) const;
};
ParsedArguments ParseArguments(const Arguments& arguments, const std::vector<std::string>& knownFlags);

// Prints "usage: zpack <name> <synopsis>" and the details to stdout.
void PrintCommandHelp(const Command& command);
// For commands: true when --help / -h is among the arguments (the help is printed then).
bool HandleHelp(const Command& command, const Arguments& arguments);
// Prints the usage line to stderr and returns kExitUsage.
int UsageError(const Command& command, const char* problem);

} // namespace ZPack
