// The shared list of a group of coordinators in Redis: each invite id a key, its value
// the address of the coordinator that holds the session, living as long as its host's
// registration (refreshed by keep-alives). One connection, commands with a short
// timeout so the loop never waits long; while Redis is away the coordinator goes on
// with its own sessions and says so once a minute.
#pragma once

#include <cstdint>
#include <string>

#include "tools/coordinator/coordinator.h"

struct redisContext;

namespace coordinator {

constexpr uint32_t DirectoryTimeoutMs = 200;
constexpr uint32_t DirectoryRetryMs = 5000;   // between attempts to reach Redis again
constexpr uint32_t DirectoryLineMs = 60000;   // one line a minute while it is away

struct RedisDirectory {
  redisContext* context = nullptr;
  std::string where;  // HOST:PORT or the path of a Unix socket
  std::string self;   // this coordinator's address, the value of its keys
  uint32_t lastTryMs = 0, lastLineMs = 0;
  bool toldAway = false;
  std::vector<std::string>* log = nullptr;
  std::function<uint32_t()> now;
};

// Connects at once: false with one line in `error` when Redis cannot be reached.
bool OpenDirectory(RedisDirectory& d, std::string& error);
void CloseDirectory(RedisDirectory& d);
// The coordinator's Directory over it.
Directory DirectoryOf(RedisDirectory& d);

}  // namespace coordinator
