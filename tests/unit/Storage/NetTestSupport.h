#pragma once
// Shared pieces of the transfer tests: engine text from UTF-8, a thread-safe capture of the
// trace channel, short transfer timings for the length of one test, and a stopwatch.
#include "Common/Output.h"
#include "Common/WString.h"
#include "Storage/HttpFetch.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace Zolva::Test {

inline WString W(const std::string& utf8) { return WString::FromUtf8(utf8.c_str()); }

// Collects every trace and error line while it lives (workers log from their own threads).
class LogCapture {
public:
  LogCapture() {
    mSaved = GetOutputSettings();
    Current() = this;
    GetOutputSettings().traceHook = Hook;
    GetOutputSettings().errorHook = Hook;
    GetOutputSettings().traceUser = nullptr;
    GetOutputSettings().errorUser = nullptr;
  }
  ~LogCapture() {
    GetOutputSettings() = mSaved;
    Current() = nullptr;
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> guard(mLock);
    return mLines;
  }
  // Lines that are exactly `whole` (a check for a word must not match every line holding it).
  int Count(const std::string& whole) {
    int n = 0;
    for (const std::string& line : Lines()) n += TrimmedLine(line) == whole ? 1 : 0;
    return n;
  }
  // Lines that begin with `prefix`, for lines that end in a value the test cannot know.
  int CountStartingWith(const std::string& prefix) {
    int n = 0;
    for (const std::string& line : Lines()) n += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
  }
  std::string All() {
    std::string all;
    for (const std::string& line : Lines()) all += line + "\n";
    return all;
  }

private:
  static std::string TrimmedLine(const std::string& line) {
    size_t end = line.find_last_not_of("\r\n");
    return end == std::string::npos ? std::string() : line.substr(0, end + 1);
  }
  static LogCapture*& Current() {
    static LogCapture* current = nullptr;
    return current;
  }
  static int Hook(const char16_t* text, void*, bool) {
    if (LogCapture* capture = Current()) {
      std::lock_guard<std::mutex> guard(capture->mLock);
      capture->mLines.push_back(WString(text).ToUtf8());
    }
    return 0;
  }
  OutputSettings mSaved;
  std::mutex mLock;
  std::vector<std::string> mLines;
};

// Short stall and retry times for one test; the defaults come back afterwards.
class FastTimings {
public:
  explicit FastTimings(long lowSpeedSeconds = 1, _dword retryDelayMs = 100) : mSaved(GetWebTimings()) {
    GetWebTimings().lowSpeedSeconds = lowSpeedSeconds;
    GetWebTimings().retryDelayMs = retryDelayMs;
  }
  ~FastTimings() { GetWebTimings() = mSaved; }

private:
  WebTimings mSaved;
};

class Stopwatch {
public:
  double Seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count(); }

private:
  std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
};

// Polls until done() or the limit; true when done.
template <typename Done>
bool WaitFor(Done done, double seconds) {
  Stopwatch watch;
  while (!done()) {
    if (watch.Seconds() > seconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

inline std::string Bytes(const MemoryBlock& block) {
  return std::string(reinterpret_cast<const char*>(block.Data()), block.Size());
}

} // namespace Zolva::Test
