/*
 * Checks the millisecond tick and the performance counter against std::chrono::steady_clock across
 * a 60 ms sleep, and checks that PerfElapsedMs converts counts to milliseconds using
 * GetPerfFrequency.
 */
#include "Platform/Time.h"

#include <gtest/gtest.h>
#include <chrono>
#include <thread>

using namespace Zolva;

TEST(Time, TickAndCounterFollowRealTime) {
  _dword tickBefore = GetTickMs();
  _int64 perfBefore = GetPerfCounter();
  auto wallBefore = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  _dword tickAfter = GetTickMs();
  _int64 perfAfter = GetPerfCounter();
  double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallBefore).count();

  // Loose bounds: the clocks may tick at 10-16 ms granularity and the machine may be busy.
  _dword tickElapsed = tickAfter - tickBefore;
  // The tick lower bound allows 20 ms of granularity below the 60 ms sleep; the counter is held to
  // 55 ms and to at most 5 ms above wall time.
  EXPECT_GE(tickElapsed, 40u);
  EXPECT_LE(double(tickElapsed), wallMs + 40.0);
  double perfElapsed = PerfElapsedMs(perfBefore, perfAfter);
  EXPECT_GE(perfElapsed, 55.0);
  EXPECT_LE(perfElapsed, wallMs + 5.0);
}

TEST(Time, PerfElapsedMsScalesByTheFrequency) {
  _int64 frequency = GetPerfFrequency();
  ASSERT_GT(frequency, 0);
  EXPECT_DOUBLE_EQ(PerfElapsedMs(5, 5), 0.0);
  // One frequency's worth of counts is 1000 ms. Reversed order gives a negative value: going from
  // 2·frequency to 0 yields -2000.
  EXPECT_DOUBLE_EQ(PerfElapsedMs(100, 100 + frequency), 1000.0);
  EXPECT_DOUBLE_EQ(PerfElapsedMs(2 * frequency, 0), -2000.0);
  _int64 first = GetPerfCounter();
  _int64 second = GetPerfCounter();
  EXPECT_LE(first, second);
}
