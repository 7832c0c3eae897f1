#pragma once
// A child process for the process and shell tests: this very test program, started again with
// a filter that runs only ProcessChild.WritesMarker. The child writes "marker.txt" into the
// folder named by an inherited variable: its own arguments, then whether that folder was its
// working directory ("cwd=1" or "cwd=0").
#include "Common/WString.h"
#include "unit/Platform/TempFolder.h"

#include <chrono>
#include <thread>

namespace ZolvaTest {

inline constexpr char16_t kChildVariable[] = u"[ZOLVA-TEST-CHILD]";

// The command line that starts the child with two arguments: "two words" and plain.
inline Zolva::WString ChildCommandLine(const Zolva::WString& program) {
  return Zolva::WString(u"\"") + program + u"\" --gtest_filter=ProcessChild.WritesMarker \"two words\" plain";
}

// Waits until the child's marker appears (it is renamed into place whole) and returns it.
inline std::string WaitForMarker(const TempFolder& folder) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    if (std::filesystem::exists(folder / "marker.txt", error)) return ReadBytes(folder / "marker.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "(no marker)";
}

} // namespace ZolvaTest
