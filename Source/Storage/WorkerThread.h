#pragma once
// WorkerThread: a background thread that runs a queue of jobs in rounds. A job returns true to
// stay queued, so a long-running service (a downloader, a retrying fetch) is one job that the
// thread calls again every interval. Stop requests are a flag that jobs and transfers poll.
#include "Common/Types.h"
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Zolva {

class WorkerThread;

// (worker, user pointer, value) -> true keeps the job queued.
using WorkerJobFunc = bool (*)(WorkerThread* worker, void* user, int value);

// Frees a job's user data when the job is dropped without having run to its end.
using WorkerDropFunc = void (*)(void* user);

struct WorkerJob {
  WorkerJobFunc job = nullptr;
  void* user = nullptr;
  int value = 0;
  WorkerDropFunc drop = nullptr;
};

class WorkerThread {
public:
  WorkerThread() = default;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  ~WorkerThread();

  // Fails when already started. Not suspended: returns once the thread has begun. Suspended:
  // the thread waits for Resume before it runs its first round.
  bool Start(int intervalMs, bool suspended);
  void Resume();
  // Ignored while a stop is requested.
  void AddJob(WorkerJobFunc job, void* user, int value, WorkerDropFunc drop = nullptr);
  // Requests the stop, wakes the thread, waits for it to leave its loop and drops the queue.
  void Stop();
  bool IsStopping() const { return mInterval.load() == -1; }
  bool IsIdle() const { return mIdle.load() != 0; }
  bool IsStarted() const { return mThread.joinable(); }
  _dword GetThreadId() const { return mThreadId; }
  std::size_t GetJobCount();

  // The worker's alertable sleep: waits up to ms and returns early (false) on a stop request.
  bool Sleep(_dword ms);

private:
  void Run();
  void DropJobs();

  std::thread mThread;
  _dword mThreadId = 0;
  std::atomic<int> mInterval{100};
  std::atomic<int> mIdle{0};
  std::mutex mLock; // guards the queue
  std::deque<WorkerJob> mJobs;
  std::mutex mWakeLock; // with mWake: sleeping, starting and resuming
  std::condition_variable mWake;
  bool mStarted = false;
  bool mResumed = false;
};

// Makes a worker with one queued job and a 100 ms interval and lets it run; does not wait for
// the thread to begin. Null when the thread cannot be made. The caller stops and deletes it.
WorkerThread* spawnWorker(WorkerJobFunc job, void* user, WorkerDropFunc drop = nullptr);

} // namespace Zolva
