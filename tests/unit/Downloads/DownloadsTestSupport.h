#pragma once
// Shared pieces of the download and self-update tests: a self-update host that records what
// the update asked of the shell, with a clock that is either real or moved by the test.
#include "Common/WString.h"
#include "launcher/downloads/SelfUpdate.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ZolvaTest {

using namespace Zolva;

// Milliseconds of the steady clock.
_dword SteadyMs();

struct RecordingHost {
  RecordingHost();

  SelfUpdateHost host;
  std::vector<double> progress; // every value the copy progress frame was set to
  std::vector<std::u16string> started; // command lines of the processes started
  int quitState = 0;
  bool signatureTrusted = false;
  bool startForReal = false; // also start the processes (the three-generation run)
  bool startFails = false; // the system refuses to start any process
  // The clock: real unless fakeClock, then it moves by clockStep on every reading.
  bool fakeClock = false;
  _dword fakeNow = 1000;
  _dword clockStep = 0;
  int idleCalls = 0;
  int messagesHandled = 0;
  int closeFrameAfterIdleCalls = -1; // >= 0: the loop ends with quit state 2 after that many
};

// The program that runs the copy and delete hand-overs (built beside the tests).
std::filesystem::path HandOverProgram();

std::string ReadWhole(const std::filesystem::path& path);
void WriteWhole(const std::filesystem::path& path, const std::string& bytes);
WString Native(const std::filesystem::path& path);

} // namespace ZolvaTest
