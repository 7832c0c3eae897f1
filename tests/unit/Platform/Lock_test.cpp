/*
 * Checks Lock as a recursive lock that does nothing until Init. The holder may enter again, and
 * other threads stay out until every Enter is matched by a Leave. Updates are serialised through
 * LockGuard, and a never-initialised or destroyed lock ignores Enter and Leave.
 */
#include "Platform/Lock.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace Zolva;

TEST(Lock, KeepsOtherThreadsOutUntilTheLastLeave) {
  Lock lock;
  lock.Init();
  ASSERT_TRUE(lock.IsEnabled());

  lock.Enter();
  lock.Enter(); // the holder may enter again
  std::atomic<bool> otherGotIn{false};
  std::thread other([&] {
    lock.Enter();
    otherGotIn = true;
    lock.Leave();
  });
  lock.Leave();
  // The 50 ms pause gives the other thread time to get in if a single Leave had released the lock.
  // It cannot prove absence, only make a wrong release likely to show.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(otherGotIn) << "one Leave of two released the lock";
  lock.Leave();
  other.join();
  EXPECT_TRUE(otherGotIn);
}

TEST(Lock, SerialisesUpdates) {
  Lock lock;
  lock.Init();
  long counter = 0; // deliberately not atomic
  std::vector<std::thread> threads;
  // Four threads each add 20000 times through a plain read-modify-write, and only mutual exclusion
  // gives exactly 80000.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        LockGuard guard(lock);
        counter = counter + 1;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, 80000);
}

TEST(Lock, DisabledLockDoesNothing) {
  Lock lock; // never initialised
  EXPECT_FALSE(lock.IsEnabled());
  lock.Enter();
  lock.Leave();
  lock.Leave(); // unbalanced calls are harmless while disabled

  lock.Init();
  lock.Init(); // a second Init keeps the same lock
  EXPECT_TRUE(lock.IsEnabled());
  lock.Destroy();
  EXPECT_FALSE(lock.IsEnabled());
  lock.Enter();
  lock.Leave();
}
