#pragma once
// Loading code modules (DLLs, shared objects) into the process and finding their exports.
#include "Common/WString.h"

namespace Zolva {

// An opaque handle of a loaded module; null when none is loaded.
using ModuleHandle = void*;

// Loads the module at path (a full or relative file path). Null when it cannot be loaded.
ModuleHandle OpenModule(const char16_t* path);

// Loads a module by file name from the program's folder and the system's folders only, never
// from the current directory, so a file planted beside a document cannot take its place. A
// name with a folder part is loaded from exactly that place.
ModuleHandle OpenModuleSafeSearch(const char16_t* name);

// The address of an exported function or object; null when the module has no such export.
void* FindModuleExport(ModuleHandle module, const char* name);

// Releases the module; null is ignored.
void CloseModule(ModuleHandle module);

// The typed form of FindModuleExport for entry points.
template <typename Function>
Function FindModuleFunction(ModuleHandle module, const char* name) {
  return reinterpret_cast<Function>(FindModuleExport(module, name));
}

} // namespace Zolva
