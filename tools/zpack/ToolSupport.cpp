#include "ToolSupport.h"
#include "Command.h"

#include "Common/Output.h"
#include "Platform/FileSystem.h"

#include <chrono>
#include <cstdio>
#include <random>

namespace ZPack {

using namespace Zolva;

namespace {

std::u16string gEngineLine;      // the line being assembled
std::u16string gEngineMessage;   // the last complete failure line

int CaptureLine(const char16_t* text, void*, bool lineEnd) {
  gEngineLine += text;
  if (lineEnd) {
    gEngineMessage = gEngineLine;
    gEngineLine.clear();
  }
  return 0;
}

std::string TemporarySuffix() {
  std::random_device device;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  std::mt19937_64 generator(device() ^ std::uint64_t(now));
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".zpack-%08llx.tmp",
                static_cast<unsigned long long>(generator() & 0xffffffffu));
  return suffix;
}

} // namespace

void CaptureEngineOutput() {
  OutputSettings& settings = GetOutputSettings();
  settings.traceHook = CaptureLine;
  settings.traceUser = nullptr;
  settings.errorHook = CaptureLine;
  settings.errorUser = nullptr;
  gOutputTimestamp = false;
}

void ClearEngineMessage() {
  gEngineLine.clear();
  gEngineMessage.clear();
}

int Fail(const char* command, const std::string& subject, const std::string& problem) {
  std::string line = std::string("zpack ") + command + ": ";
  if (!subject.empty())
    line += subject + ": ";
  line += problem;
  if (!gEngineMessage.empty())
    line += " (" + WString(gEngineMessage.c_str()).ToUtf8() + ")";
  std::fprintf(stderr, "%s\n", line.c_str());
  ClearEngineMessage();
  return kExitFailure;
}

WString Wide(const std::string& utf8) {
  return WString::FromUtf8(utf8.c_str(), int(utf8.size()));
}

PendingOutput::~PendingOutput() {
  Discard();
}

bool PendingOutput::Create(const std::string& finalPath) {
  Discard();
  mFinal = Wide(finalPath);
  // A directory where the file should go cannot be replaced by a rename anyway.
  if (mFinal.IsEmpty() || DirectoryExists(mFinal))
    return false;
  mTemporary = Wide(finalPath + TemporarySuffix());
  if (!mFile.Create(mTemporary)) {
    mTemporary = WString();
    return false;
  }
  return true;
}

bool PendingOutput::Write(const void* data, _dword length) {
  return mFile.IsOpen() && mFile.Write(data, length);
}

bool PendingOutput::Commit() {
  if (!mFile.IsOpen())
    return false;
  mFile.Close();
  if (!MoveFile(mTemporary, mFinal)) {
    Discard();
    return false;
  }
  mTemporary = WString();
  return true;
}

void PendingOutput::Discard() {
  mFile.Close();
  if (!mTemporary.IsEmpty())
    DeleteFile(mTemporary);
  mTemporary = WString();
}

} // namespace ZPack
