#include "platform/system/background_work.h"

#include <glib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/system/run_loop.h"
#include "platform/system/usable_cores.h"

namespace platform {

namespace {

// Threads of the pool, as the program's settings name them before the
// first job (0: the default).
unsigned configuredThreads = 0;

unsigned poolSize() {
  return configuredThreads > 0 ? configuredThreads : defaultBackgroundThreads(usableCores());
}

struct Job {
  std::function<void()> work, done;
};

class Pool {
 public:
  explicit Pool(unsigned most) : most_(most) {}

  void add(Job job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(job));
      if (threads_ < most_) {
        ++threads_;
        // The threads live as long as the process: they wait for jobs.
        std::thread([this] { serve(); }).detach();
      }
    }
    ready_.notify_one();
  }

 private:
  void serve() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return !jobs_.empty(); });
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job.work();
      // Back to the main loop (g_idle_add is safe from any thread).
      auto* done = new std::function<void()>(std::move(job.done));
      g_idle_add_full(
          G_PRIORITY_DEFAULT,
          [](gpointer data) -> gboolean {
            auto* call = static_cast<std::function<void()>*>(data);
            finishJob(std::move(*call));
            delete call;
            return G_SOURCE_REMOVE;
          },
          done, nullptr);
    }
  }

  static void finishJob(std::function<void()> done);

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> jobs_;
  const unsigned most_;
  unsigned threads_ = 0;
};

void Pool::finishJob(std::function<void()> done) {
  releaseLoopSource();
  if (done) done();
}

Pool& pool() {
  static Pool* instance = new Pool(poolSize());  // its threads outlive every static
  return *instance;
}

// Jobs that mostly wait (on a child process) get threads of their own, so a
// slow one never holds up the icons of other pages.
constexpr unsigned WAITING_THREADS = 4;

Pool& waitingPool() {
  static Pool* instance = new Pool(WAITING_THREADS);
  return *instance;
}

}  // namespace

unsigned defaultBackgroundThreads(unsigned cores) {
  return std::clamp(cores / 4, 1u, 3u);
}

void setBackgroundThreads(unsigned threads) {
  configuredThreads = threads;
}

void runInBackground(std::function<void()> work, std::function<void()> done) {
  retainLoopSource();  // a pending job keeps the loop running
  pool().add(Job{std::move(work), std::move(done)});
}

void runWaitingInBackground(std::function<void()> work, std::function<void()> done) {
  retainLoopSource();
  waitingPool().add(Job{std::move(work), std::move(done)});
}

}  // namespace platform
