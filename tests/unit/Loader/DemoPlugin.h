#pragma once
// The demo loader plug-ins built beside the test program, and their test-only exports.
#include "Common/StringFormatter.h"
#include "Common/WString.h"
#include "Platform/FileSystem.h"
#include "Platform/Module.h"
#include "ZolvaLoader.h"

#include <string>

namespace ZolvaTest {

// "zolva3d", "zolva3d-nodelete" or "zolva3d-nocreate" as a full path.
inline Zolva::WString DemoPluginPath(const char16_t* name) {
  Zolva::WString folder = Zolva::StringFormatter::GetDirectory(Zolva::GetModulePath());
  // The folder comes without its last separator.
  return folder + u"/" + name + u".lod";
}

// Keeps a plug-in loaded on its own (the system counts references), so its record can be
// read after the code under test has released it.
class DemoPluginRecord {
public:
  explicit DemoPluginRecord(const Zolva::WString& path) : mModule(Zolva::OpenModule(path)) {}
  ~DemoPluginRecord() { Zolva::CloseModule(mModule); }
  DemoPluginRecord(const DemoPluginRecord&) = delete;
  DemoPluginRecord& operator=(const DemoPluginRecord&) = delete;

  bool Loaded() const { return mModule != nullptr; }
  std::string Text() const {
    using RecordFunc = const char*(ZOLVA_LOADER_CALL*)(void);
    auto record = Zolva::FindModuleFunction<RecordFunc>(mModule, "ZolvaDemoRecord");
    return record ? record() : "(no record export)";
  }
  unsigned int Frames() const {
    using FramesFunc = unsigned int(ZOLVA_LOADER_CALL*)(void);
    auto frames = Zolva::FindModuleFunction<FramesFunc>(mModule, "ZolvaDemoFrames");
    return frames ? frames() : 0;
  }

private:
  Zolva::ModuleHandle mModule;
};

} // namespace ZolvaTest
