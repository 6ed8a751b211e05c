/*
 * Carries the coordinator's questions about shared invite ids to Redis on a worker thread, so the
 * loop that asks does not wait for replies. Questions enter a bounded queue through the function
 * DirectoryOf makes; Work takes them one at a time and Link turns them into Redis commands.
 * Answers, log lines and the word that Redis is back return in lists under the same lock, and an
 * eventfd wakes the loop to collect them with TakeFromDirectory. OpenDirectory has to succeed
 * before any of this runs, and CloseDirectory ends it.
 */
#include "tools/coordinator/directory.h"

#include <hiredis/hiredis.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace coordinator {

namespace {

using Clock = std::chrono::steady_clock;

// A key nobody refreshes lapses after 30000 ms, as a silent host's registration does, so ids of a
// coordinator that died clear themselves.
const std::string LifeMs = std::to_string(RegistrationLifeMs);
// Deletes the key only while it names this coordinator: a host that moved to another keeps its.
const char* const ForgetScript =
    "if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) else return 0 end";

struct ReplyFree {
  void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;

std::string Key(uint64_t invite) {
  char id[net::InviteIdLength];
  net::UnpackInvite(invite, id);
  return "kolbrin:invite:" + std::string(id, net::InviteIdLength);
}

// A slash, or no colon, means a Unix socket path; otherwise the last colon splits host from port.
// The timeout goes wholly into microseconds, so DirectoryTimeoutMs has to stay below 1000. The
// caller frees the context returned.
redisContext* Connect(const std::string& where, std::string& error) {
  const timeval timeout{0, static_cast<suseconds_t>(DirectoryTimeoutMs * 1000)};
  const size_t colon = where.rfind(':');
  redisContext* c = where.find('/') != std::string::npos || colon == std::string::npos
                        ? redisConnectUnixWithTimeout(where.c_str(), timeout)
                        : redisConnectWithTimeout(where.substr(0, colon).c_str(), std::atoi(where.c_str() + colon + 1),
                                                  timeout);
  if (!c || c->err) {
    error = "cannot reach Redis at " + where + (c ? std::string(": ") + c->errstr : "");
    if (c) redisFree(c);
    return nullptr;
  }
  // The timeout given above bounds connecting; this one bounds each later command.
  redisSetTimeout(c, timeout);
  return c;
}

std::optional<Endpoint> ParseEndpoint(const std::string& s) {
  unsigned a, b, c, e, port;
  char tail;
  if (std::sscanf(s.c_str(), "%u.%u.%u.%u:%u%c", &a, &b, &c, &e, &port, &tail) != 5 || a > 255 || b > 255 ||
      c > 255 || e > 255 || port == 0 || port > 65535)
    return std::nullopt;
  return Endpoint{a << 24 | b << 16 | c << 8 | e, static_cast<uint16_t>(port)};
}

// The worker's own: its connection, and what it has said of Redis being away.
struct Link {
  RedisDirectory& d;
  redisContext* context = nullptr;
  Clock::time_point lastTry{}, lastLine{};
  bool away = false, toldAway = false;
  bool retried = false;
  bool reached = true;  // the last command had an answer

  // Takes d.lock itself, so it must not be called with the lock held.
  void Say(const std::string& line) {
    std::lock_guard<std::mutex> hold(d.lock);
    d.lines.push_back(line);
  }
  // A command's reply, or none while Redis is away (said once a minute; tried again
  // at most once every DirectoryRetryMs).
  Reply Command(const std::vector<std::string>& args) {
    const Clock::time_point now = Clock::now();
    if (!context) {
      if (now - lastTry < std::chrono::milliseconds(DirectoryRetryMs)) return reached = false, nullptr;
      lastTry = now;
      std::string error;
      context = Connect(d.where, error);
      if (!context) return Away(error, now);
      if (away) {
        Say("reached Redis at " + d.where + " again; listing this coordinator's sessions there again");
        std::lock_guard<std::mutex> hold(d.lock);
        d.back = true;
      }
      away = toldAway = false;
    }
    reached = true;
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const std::string& a : args) argv.push_back(a.c_str()), lengths.push_back(a.size());
    Reply r(static_cast<redisReply*>(
        redisCommandArgv(context, static_cast<int>(argv.size()), argv.data(), lengths.data())));
    if (r && r->type != REDIS_REPLY_ERROR) return r;
    // Copied before redisFree, because errstr lives inside the context.
    const std::string why = r ? std::string(r->str, r->len) : std::string(context->errstr);
    // No reply at all means the connection is unusable; an error reply leaves it open for the next
    // command.
    if (!r) {
      redisFree(context);
      context = nullptr;
      // A connection to a Redis that has started again is broken once: a fresh one at once.
      if (!retried) {
        retried = true;
        // Clears the wait between tries so the nested call connects now; `retried` keeps that call
        // from nesting again.
        lastTry = {};
        Reply again = Command(args);
        retried = false;
        return again;
      }
      lastTry = now;
    }
    return Away(why, now);
  }
  // Returns an empty reply so callers can return it directly. A reconnect clears toldAway, so a
  // new outage is reported at once.
  Reply Away(const std::string& why, Clock::time_point now) {
    away = true;
    reached = false;
    if (!toldAway || now - lastLine >= std::chrono::milliseconds(DirectoryLineMs)) {
      Say("Redis at " + d.where + " does not answer (" + why + "); going on with this coordinator's own sessions");
      toldAway = true;
      lastLine = now;
    }
    return nullptr;
  }

  DirectoryAnswer Carry(const DirectoryAsk& q) {
    DirectoryAnswer a{q.op, q.invite, false, {}};
    const std::string key = Key(q.invite);
    switch (q.op) {
      case DirectoryOp::Claim: {
        // While Redis is away an id is this coordinator's alone: 50 random bits seldom meet.
        Reply r = Command({"SET", key, d.self, "NX", "PX", LifeMs});
        // With NX, Redis answers with a status when it set the key and with nil when the key
        // exists; only nil goes on to the GET.
        if (!r || r->type == REDIS_REPLY_STATUS) return a.ok = true, a;
        Reply held = Command({"GET", key});  // its own already, from before it started again
        a.ok = !held || (held->type == REDIS_REPLY_STRING && std::string(held->str, held->len) == d.self);
        // The refused SET left the key's old remaining life, so it is renewed here.
        if (a.ok) Command({"SET", key, d.self, "PX", LifeMs});
        return a;
      }
      // Without NX, so a key that lapsed is written again.
      case DirectoryOp::Refresh: Command({"SET", key, d.self, "PX", LifeMs}); return a;
      case DirectoryOp::Forget: Command({"EVAL", ForgetScript, "1", key, d.self}); return a;
      case DirectoryOp::Find: {
        Reply r = Command({"GET", key});
        // Tells "nobody holds it" from "the list could not be asked"; ok is false in both.
        a.reached = reached;
        if (r && r->type == REDIS_REPLY_STRING)
          if (const std::optional<Endpoint> e = ParseEndpoint(std::string(r->str, r->len))) a.ok = true, a.holder = *e;
        return a;
      }
    }
    return a;
  }
};

void Wake(RedisDirectory& d) {
  const uint64_t one = 1;
  if (write(d.wake, &one, sizeof one) < 0) {}  // already readable: the loop looks anyway
}

void Work(RedisDirectory& d, redisContext* first) {
  Link link{d, first};
  for (;;) {
    DirectoryAsk q;
    {
      std::unique_lock<std::mutex> hold(d.lock);
      d.asked.wait(hold, [&] { return d.stopping || !d.asks.empty(); });
      // Empty here only when stopping. The lock is let go before Carry, so asking does not wait on
      // Redis.
      if (d.asks.empty()) break;
      q = d.asks.front();
      d.asks.pop_front();
    }
    const DirectoryAnswer a = link.Carry(q);
    const bool tell = q.op == DirectoryOp::Claim || q.op == DirectoryOp::Find;
    {
      std::lock_guard<std::mutex> hold(d.lock);
      if (tell) d.answers.push_back(a);
    }
    // Done even for questions without an answer, since Carry may have left log lines.
    Wake(d);
  }
  // The group stops sending guests here at once; a second at most.
  const Clock::time_point until = Clock::now() + std::chrono::seconds(1);
  for (uint64_t invite : d.forgetAtStop) {
    if (Clock::now() > until || !link.context) break;
    link.Carry({DirectoryOp::Forget, invite});
  }
  if (link.context) redisFree(link.context);
}

}  // namespace

// The first connection is made on the caller's thread, so an unreachable Redis fails the start.
// The worker keeps a reference to d, which must stay in place until CloseDirectory.
bool OpenDirectory(RedisDirectory& d, std::string& error) {
  redisContext* c = Connect(d.where, error);
  if (!c) return false;
  d.wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (d.wake < 0) {
    redisFree(c);
    error = "cannot make an eventfd";
    return false;
  }
  d.worker = std::thread(Work, std::ref(d), c);
  return true;
}

void CloseDirectory(RedisDirectory& d, std::vector<uint64_t> own) {
  if (!d.worker.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(d.lock);
    d.stopping = true;
    d.asks.clear();
    d.forgetAtStop = std::move(own);
  }
  d.asked.notify_one();
  d.worker.join();
  // Only after the join, since the worker writes to this descriptor.
  close(d.wake);
  d.wake = -1;
}

Directory DirectoryOf(RedisDirectory& d) {
  Directory out;
  out.ask = [&d](const DirectoryAsk& q) {
    {
      std::lock_guard<std::mutex> hold(d.lock);
      if (d.asks.size() >= DirectoryQueue) return false;
      d.asks.push_back(q);
    }
    d.asked.notify_one();
    return true;
  };
  return out;
}

void TakeFromDirectory(RedisDirectory& d, std::vector<DirectoryAnswer>& answers, std::vector<std::string>& lines,
                       bool& back) {
  uint64_t count = 0;
  // Reset before the lists are taken: an answer added later raises it again, so its wake is not
  // lost.
  if (read(d.wake, &count, sizeof count) < 0) {}  // nothing new: the lists below are empty
  std::lock_guard<std::mutex> hold(d.lock);
  // The caller's old contents are swapped in and cleared below, so they must be dealt with before
  // the call.
  answers.swap(d.answers);
  lines.swap(d.lines);
  back = d.back;
  d.back = false;
  d.answers.clear();
  d.lines.clear();
}

}  // namespace coordinator
