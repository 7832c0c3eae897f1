#pragma once
// What every command needs: error lines, the engine's own failure message, UTF-8 <-> UTF-16
// paths, whole inputs, resource names from the command line and URLs fit for messages.
#include "Common/WString.h"
#include "Platform/File.h"

namespace Zolva {
class MemoryBlock;
}
#include <string>

namespace ZPack {

// Collects the engine's log lines instead of letting them reach the terminal, so that a
// failure is reported as one line that can quote the engine's reason.
void CaptureEngineOutput();
void ClearEngineMessage();

// Prints "zpack <command>: <subject>: <problem>" (plus the engine's last message, if any, in
// parentheses) to stderr and returns kExitFailure.
int Fail(const char* command, const std::string& subject, const std::string& problem);

Zolva::WString Wide(const std::string& utf8);

// Reads a whole input until its end, whatever it is (a regular file, a pipe, a device, a
// FIFO): a size asked of the file system says nothing about the last three. Refuses inputs of
// 2 GiB or more (blocks carry 32-bit sizes).
bool ReadWholeInput(const std::string& path, Zolva::MemoryBlock& block, std::string& problem);

// Resource names from the command line: valid UTF-8 and not empty once normalized; a key
// name ("<" and 32 hexadecimal digits) must fit the pack's 96-bit keys (first 8 digits 0).
// Returns null, or what is wrong with the name.
const char* ResourceNameProblem(const std::string& name);

// The text with the password of every URL in it replaced by "***", for messages.
std::string RedactUrl(const std::string& url);

} // namespace ZPack
