/*
 * A worker thread that runs queued jobs in rounds. Start launches Run, which sets mStarted and
 * then waits for mResumed under mWakeLock. Each round runs as many jobs as were queued when it
 * began and puts back those that return true. Between rounds it sleeps for the interval. Stop sets
 * the interval to -1, which is the stop flag, wakes the thread, joins or detaches it, and drops
 * the jobs left in the queue. mLock guards only the queue; mWakeLock with mWake handles starting,
 * resuming and sleeping.
 */
#include "Storage/WorkerThread.h"

#include <chrono>
#include <functional>

namespace Zolva {

WorkerThread::~WorkerThread() {
  Stop();
  DropJobs(); // a worker that never started still owns its queued jobs
}

void WorkerThread::DropJobs() {
  std::deque<WorkerJob> dropped;
  {
    std::lock_guard<std::mutex> guard(mLock);
    // The drop callbacks run after the lock is released. A drop that called AddJob or GetJobCount
    // while mLock was held would deadlock.
    dropped.swap(mJobs);
  }
  for (const WorkerJob& job : dropped)
    if (job.drop != nullptr) job.drop(job.user);
}

bool WorkerThread::Start(int intervalMs, bool suspended) {
  if (mThread.joinable()) return false;
  mInterval.store(intervalMs);
  {
    std::lock_guard<std::mutex> guard(mWakeLock);
    mStarted = false;
    mResumed = !suspended;
  }
  try {
    mThread = std::thread(&WorkerThread::Run, this);
  } catch (...) {
    return false;
  }
  // This is a hash of std::thread::id cut to 32 bits, not the operating system's thread id.
  mThreadId = _dword(std::hash<std::thread::id>()(mThread.get_id()));
  if (!suspended) {
    std::unique_lock<std::mutex> lock(mWakeLock);
    mWake.wait(lock, [this] { return mStarted; });
  }
  return true;
}

void WorkerThread::Resume() {
  std::lock_guard<std::mutex> guard(mWakeLock);
  mResumed = true;
  mWake.notify_all();
}

void WorkerThread::AddJob(WorkerJobFunc job, void* user, int value, WorkerDropFunc drop) {
  if (IsStopping() || job == nullptr) {
    if (drop != nullptr) drop(user);
    return;
  }
  std::lock_guard<std::mutex> guard(mLock);
  mJobs.push_back(WorkerJob{job, user, value, drop});
}

std::size_t WorkerThread::GetJobCount() {
  std::lock_guard<std::mutex> guard(mLock);
  return mJobs.size();
}

void WorkerThread::Stop() {
  if (!mThread.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(mWakeLock);
    // The flag is stored under mWakeLock so a thread between Sleep's predicate check and its wait
    // cannot miss the wakeup. Setting mResumed also frees a thread that is still suspended, so it
    // can leave.
    mInterval.store(-1);
    mResumed = true;
    mWake.notify_all();
  }
  if (mThread.get_id() == std::this_thread::get_id()) {
    // A job stopping its own thread: the loop ends after this round; nobody can join here.
    mThread.detach();
  } else {
    mThread.join();
  }
  DropJobs();
  mThreadId = 0;
}

bool WorkerThread::Sleep(_dword ms) {
  std::unique_lock<std::mutex> lock(mWakeLock);
  // Returns true when the full time has passed and false when a stop request woke it.
  return !mWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return IsStopping(); });
}

void WorkerThread::Run() {
  {
    std::unique_lock<std::mutex> lock(mWakeLock);
    mStarted = true;
    mWake.notify_all();
    mWake.wait(lock, [this] { return mResumed; });
  }
  while (!IsStopping()) {
    std::size_t count;
    {
      std::lock_guard<std::mutex> guard(mLock);
      // The count is taken once per round. With two jobs that both return true, each runs once per
      // round instead of looping within the round.
      count = mJobs.size();
    }
    mIdle.store(count == 0 ? 1 : 0);
    for (std::size_t i = 0; i < count; ++i) {
      WorkerJob job;
      {
        std::lock_guard<std::mutex> guard(mLock);
        // The queue can empty during a round, for example when a job stops its own worker and
        // DropJobs runs.
        if (mJobs.empty()) break;
        job = mJobs.front();
        mJobs.pop_front();
      }
      // The job runs without mLock held, so it can call AddJob.
      if (job.job(this, job.user, job.value)) {
        std::lock_guard<std::mutex> guard(mLock);
        mJobs.push_back(job);
      }
      if (IsStopping()) break;
    }
    if (IsStopping()) break;
    int interval = mInterval.load();
    bool empty;
    {
      std::lock_guard<std::mutex> guard(mLock);
      empty = mJobs.empty();
    }
    // With an interval of 100, the thread sleeps 100 ms while jobs remain and 1000 ms when the
    // queue is empty. An interval of 0 does not sleep at all.
    if (interval > 0) Sleep(_dword(empty ? 10 * interval : interval));
  }
}

WorkerThread* spawnWorker(WorkerJobFunc job, void* user, WorkerDropFunc drop) {
  WorkerThread* worker = new WorkerThread();
  worker->AddJob(job, user, 0, drop);
  // Starting suspended and then resuming lets this return without waiting for the thread to begin.
  if (!worker->Start(100, true)) {
    delete worker; // drops (and frees) the job
    return nullptr;
  }
  worker->Resume();
  return worker;
}

} // namespace Zolva
