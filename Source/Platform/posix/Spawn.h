#pragma once
// Starting a program with an argument vector: no shell ever sees the text.
#include "Common/WString.h"
#include <string>
#include <vector>

namespace Zolva::Posix {

// Starts arguments[0] (searched in PATH when it holds no "/") with arguments as its argv, in
// directory when that is not empty. Only standard input, output and error are inherited. The
// call does not wait; a detached thread collects the exit status so no zombie stays behind.
// True when the program was started.
bool SpawnDetached(const std::vector<std::string>& arguments, const std::string& directory);

// The tokens of a command line (SplitCommandLine), as UTF-8.
std::vector<std::string> SplitToUtf8(const char16_t* commandLine);

// The current directory, empty on failure.
std::string CurrentDirectory();

} // namespace Zolva::Posix
