// zpack: command-line access to the compressed buffer format and the digests.
#include "Command.h"
#include "ToolSupport.h"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace ZPack {

namespace {

// Adding a command group: one source file with its commands and one line here.
const CommandGroup kGroups[] = {
    CompressionCommands(),
    DigestCommands(),
    StorageCommands(),
    NetCommands(),
};

// Searches the groups in kGroups order; the first command with the name wins.
const Command* FindCommand(const std::string& name) {
  for (const CommandGroup& group : kGroups)
    for (std::size_t i = 0; i < group.count; ++i)
      if (name == group.commands[i].name) return &group.commands[i];
  return nullptr;
}

// One line per command: its name padded to 10 columns, then its summary.
void PrintOverview(std::FILE* out) {
  std::fprintf(out, "usage: zpack <command> [arguments]\n\ncommands:\n");
  for (const CommandGroup& group : kGroups)
    for (std::size_t i = 0; i < group.count; ++i)
      std::fprintf(out, "  %-10s %s\n", group.commands[i].name, group.commands[i].summary);
  std::fprintf(out,
               "\n'zpack <command> --help' describes one command.\n"
               "Exit status: 0 success, 1 bad input or failed operation, 2 wrong arguments.\n");
}

bool IsHelpFlag(const std::string& argument) { return argument == "--help" || argument == "-h"; }

// The arguments as UTF-8. Windows passes the real (UTF-16) command line only through the API.
Arguments CommandLineArguments(int argc, char** argv) {
  Arguments arguments;
#ifdef _WIN32
  (void)argc;
  (void)argv;
  int count = 0;
  // Index 0 is the program name and is skipped, as on other systems; a failed call leaves the list
  // empty, so main prints the overview.
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; wide != nullptr && i < count; ++i)
    arguments.push_back(Zolva::WString(reinterpret_cast<const char16_t*>(wide[i])).ToUtf8());
  if (wide != nullptr) LocalFree(wide);
#else
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
#endif
  return arguments;
}

} // namespace

bool ParsedArguments::Has(const char* flag) const {
  for (const std::string& present : flags)
    if (present == flag) return true;
  return false;
}

// A lone '-' and any text not starting with '-' are positionals, and after '--' every argument is
// positional. Only the first unknown flag is kept, so the error names that one.
ParsedArguments ParseArguments(const Arguments& arguments, const std::vector<std::string>& knownFlags) {
  ParsedArguments parsed;
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      parsed.positionals.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else {
      bool known = false;
      for (const std::string& flag : knownFlags) known = known || flag == argument;
      if (known)
        parsed.flags.push_back(argument);
      else if (parsed.unknownFlag.empty())
        parsed.unknownFlag = argument;
    }
  }
  return parsed;
}

void PrintCommandHelp(const Command& command) {
  std::printf("usage: zpack %s %s\n\n%s\n", command.name, command.synopsis, command.summary);
  if (command.details != nullptr && *command.details != 0) std::printf("\n%s", command.details);
}

// Help is looked for only before '--', so a name such as --help can still be passed after it.
bool HandleHelp(const Command& command, const Arguments& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (IsHelpFlag(argument)) {
      PrintCommandHelp(command);
      return true;
    }
  }
  return false;
}

// Shows the command's synopsis with the problem and returns the exit status for wrong arguments.
int UsageError(const Command& command, const char* problem) {
  std::fprintf(stderr, "zpack %s: %s (usage: zpack %s %s)\n", command.name, problem, command.name, command.synopsis);
  return kExitUsage;
}

} // namespace ZPack

// No arguments print the overview to stderr as a usage error; help asked for goes to stdout with
// success.
int main(int argc, char** argv) {
  using namespace ZPack;
  Arguments arguments = CommandLineArguments(argc, argv);
  if (arguments.empty()) {
    PrintOverview(stderr);
    return kExitUsage;
  }
  // "help CMD" or "--help CMD" prints that command's help; an unknown CMD falls back to the
  // overview.
  if (IsHelpFlag(arguments[0]) || arguments[0] == "help") {
    if (arguments.size() > 1) {
      if (const Command* command = FindCommand(arguments[1])) {
        PrintCommandHelp(*command);
        return kExitOk;
      }
    }
    PrintOverview(stdout);
    return kExitOk;
  }
  const Command* command = FindCommand(arguments[0]);
  if (command == nullptr) {
    std::fprintf(stderr, "zpack: unknown command '%s' (see zpack --help)\n", arguments[0].c_str());
    return kExitUsage;
  }
  // Engine output is captured only once a command will run, so the overview and unknown-command
  // paths print directly.
  CaptureEngineOutput();
  // The command name is removed, so each run function sees its arguments starting at the
  // subcommand.
  arguments.erase(arguments.begin());
  if (HandleHelp(*command, arguments)) return kExitOk;
  return command->run(arguments);
}
