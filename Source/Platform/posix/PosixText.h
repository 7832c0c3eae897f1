#pragma once
// UTF-16 <-> UTF-8 at the POSIX boundary. Unlike the script-side encoder these pair surrogates,
// so every name the system can show is the same name on disk.
#include "Common/WString.h"
#include <string>

namespace Zolva::Posix {

// UTF-8 text of a UTF-16 string (null gives "").
std::string ToUtf8(const char16_t* text);
// A path for the system calls: UTF-8, with the engine's "\" separators turned into "/".
std::string ToNativePath(const char16_t* path);
// UTF-16 of UTF-8 text from the system (file names, the working directory).
WString FromUtf8(const char* text, std::size_t length);
WString FromUtf8(const std::string& text);

} // namespace Zolva::Posix
