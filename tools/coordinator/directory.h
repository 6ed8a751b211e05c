// The shared list of a group of coordinators in Redis: each invite id a key, its value
// the address of the coordinator that holds the session, living as long as its host's
// registration (refreshed by keep-alives). Redis is asked on a thread of its own through
// a bounded queue, so the coordinator's loop never waits for it; answers come back
// through an eventfd the loop watches. While Redis is away the coordinator goes on with
// its own sessions (an id is its own, a guest asking for another's is refused) and says
// so once a minute; once Redis is back, every own session is listed again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/coordinator/coordinator.h"

namespace coordinator {

constexpr uint32_t DirectoryTimeoutMs = 200;
constexpr uint32_t DirectoryRetryMs = 1000;  // between attempts to reach Redis again
constexpr uint32_t DirectoryLineMs = 60000;  // one line a minute while it is away
constexpr size_t DirectoryQueue = 4096;      // questions waiting; past it they are refused

struct RedisDirectory {
  std::string where;  // HOST:PORT or the path of a Unix socket
  std::string self;   // this coordinator's address, the value of its keys
  int wake = -1;      // readable when answers or lines wait
  // Shared between the loop and the worker, under `lock`.
  std::mutex lock;
  std::condition_variable asked;
  std::deque<DirectoryAsk> asks;
  std::vector<DirectoryAnswer> answers;
  std::vector<std::string> lines;
  bool back = false;  // Redis came back after it was away
  bool stopping = false;
  std::vector<uint64_t> forgetAtStop;
  std::thread worker;
};

// Connects once, at once (false with one line in `error` when Redis cannot be reached),
// then starts the worker.
bool OpenDirectory(RedisDirectory& d, std::string& error);
// Removes `own` from the list (a second at most), and stops the worker.
void CloseDirectory(RedisDirectory& d, std::vector<uint64_t> own);
// The coordinator's Directory over it.
Directory DirectoryOf(RedisDirectory& d);
// What the worker has for the loop since the last call.
void TakeFromDirectory(RedisDirectory& d, std::vector<DirectoryAnswer>& answers, std::vector<std::string>& lines,
                       bool& back);

}  // namespace coordinator
