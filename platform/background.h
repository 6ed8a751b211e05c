// One thread that runs jobs in the order given: decodes that must not hold up a frame.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

struct Background {
  std::deque<std::function<void()>> jobs;
  std::mutex lock;
  std::condition_variable wake;
  std::thread thread;  // started by the first job
  bool stopping = false;
  // A program that ends without ending the kit still joins the thread.
  ~Background();
};

void Post(Background& worker, std::function<void()> job);
// Drops the jobs not begun and waits for the one running; later jobs start it again.
void Stop(Background& worker);
