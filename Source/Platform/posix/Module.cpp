#include "Platform/Module.h"

#include "Platform/posix/PosixText.h"

#include <dlfcn.h>

namespace Zolva {

ModuleHandle OpenModule(const char16_t* path) {
  if (path == nullptr || *path == 0) return nullptr;
  std::string native = Posix::ToNativePath(path);
  // dlopen searches the library path for a bare name; a file name means a file here.
  if (native.find('/') == std::string::npos) native = "./" + native;
  return dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
}

ModuleHandle OpenModuleSafeSearch(const char16_t* name) {
  if (name == nullptr || *name == 0) return nullptr;
  // A bare name goes through the loader's own search (rpath, LD_LIBRARY_PATH, system
  // folders), which does not look in the current directory.
  return dlopen(Posix::ToNativePath(name).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindModuleExport(ModuleHandle module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  return dlsym(module, name);
}

void CloseModule(ModuleHandle module) {
  if (module != nullptr) dlclose(module);
}

} // namespace Zolva
