/*
 * Implements the shared test helpers: RecordingHost wires each SelfUpdateHost callback to a lambda
 * that records into its own fields, and the file helpers read, write and convert paths. Sleeps and
 * the real steady clock are used only while fakeClock is off, so fake-clock tests run without
 * waiting.
 */
#include "DownloadsTestSupport.h"

#include "Platform/Process.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace ZolvaTest {

// Milliseconds since the steady clock's epoch, narrowed to _dword.
_dword SteadyMs() {
  return _dword(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

RecordingHost::RecordingHost() {
  // Every callback captures this, so a RecordingHost must stay at one address while host is in
  // use; a copy would still report into the original.
  host.setProgress = [this](double fraction) { progress.push_back(fraction); };
  host.runLoop = [this](const std::function<bool()>& idle) {
    for (;;) {
      // With closeFrameAfterIdleCalls at 0 the loop ends before any idle call; with 3 it makes
      // three idle calls and then ends with quit state 2.
      if (closeFrameAfterIdleCalls >= 0 && idleCalls >= closeFrameAfterIdleCalls) {
        quitState = 2; // what closing the frame does
        return;
      }
      idleCalls++;
      // An idle callback returning false ends the loop without touching the quit state.
      if (!idle()) return;
      if (!fakeClock) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  host.quitState = [this] { return quitState; };
  host.setQuitState = [this](int state) { quitState = state; };
  host.verifySignature = [this](const char16_t*) { return signatureTrusted; };
  host.startProcess = [this](const char16_t* commandLine) {
    started.emplace_back(commandLine);
    // The command line is recorded before the failure check, so refused starts show up in started
    // too.
    if (startFails) return false;
    // Unless startForReal is set, a start is reported as successful without running anything.
    return !startForReal || StartProcess(commandLine, u"");
  };
  host.handleOneMessage = [this] {
    messagesHandled++;
    if (!fakeClock) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  host.clock = [this] {
    if (!fakeClock) return SteadyMs();
    // The fake clock advances before it is read: with clockStep 100, the first reading is 1100.
    fakeNow += clockStep;
    return fakeNow;
  };
}

std::filesystem::path HandOverProgram() {
#ifdef _WIN32
  const char* name = "zolva_handover_program.exe";
#else
  const char* name = "zolva_handover_program";
#endif
  // ZOLVA_TEST_TOOLS, when set, overrides the working directory as the place to look.
  if (const char* tools = std::getenv("ZOLVA_TEST_TOOLS")) return std::filesystem::path(tools) / name;
  return std::filesystem::current_path() / name;
}

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWhole(const std::filesystem::path& path, const std::string& bytes) {
  // Parent folders are created first, and the temporary stream truncates any old content.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

WString Native(const std::filesystem::path& path) {
  // Going through UTF-8 keeps non-ASCII path characters intact.
  const std::u8string text = path.u8string();
  return WString::FromUtf8(reinterpret_cast<const char*>(text.c_str()));
}

} // namespace ZolvaTest
