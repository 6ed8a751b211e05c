/*
 * Callers queue jobs under the lock, and one thread, started on demand, takes them in order and
 * runs each with the lock released.
 */
#include "platform/background.h"

namespace {
void Loop(Background& worker) {
  std::unique_lock lock(worker.lock);
  for (;;) {
    worker.wake.wait(lock, [&] { return worker.stopping || !worker.jobs.empty(); });
    if (worker.stopping) return;
    std::function<void()> job = std::move(worker.jobs.front());
    worker.jobs.pop_front();
    lock.unlock();
    job();
    job = nullptr;  // what the job held is released here too, not under the lock
    lock.lock();
  }
}
}  // namespace

void Post(Background& worker, std::function<void()> job) {
  {
    std::lock_guard lock(worker.lock);
    worker.jobs.push_back(std::move(job));
    if (!worker.thread.joinable()) worker.thread = std::thread(Loop, std::ref(worker));
  }
  worker.wake.notify_one();
}

void Stop(Background& worker) {
  {
    std::lock_guard lock(worker.lock);
    worker.stopping = true;
    worker.jobs.clear();
  }
  worker.wake.notify_all();
  // Joined with the lock released, since the loop must retake it after its job before it can see
  // the stop.
  if (worker.thread.joinable()) worker.thread.join();
  // Reset only after the join: any sooner, the loop could miss the stop and wait on.
  worker.stopping = false;
}

Background::~Background() { Stop(*this); }
