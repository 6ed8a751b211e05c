#include "tools/coordinator/directory.h"

#include <hiredis/hiredis.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace coordinator {

namespace {

const std::string Prefix = "kolbrin:invite:";

struct ReplyFree {
  void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;

bool Connect(RedisDirectory& d, std::string& error) {
  if (d.context) redisFree(d.context);
  const timeval timeout{0, static_cast<suseconds_t>(DirectoryTimeoutMs * 1000)};
  const size_t colon = d.where.rfind(':');
  if (d.where.find('/') != std::string::npos || colon == std::string::npos)
    d.context = redisConnectUnixWithTimeout(d.where.c_str(), timeout);
  else
    d.context = redisConnectWithTimeout(d.where.substr(0, colon).c_str(), std::atoi(d.where.c_str() + colon + 1), timeout);
  if (!d.context || d.context->err) {
    error = "cannot reach Redis at " + d.where + (d.context ? std::string(": ") + d.context->errstr : "");
    if (d.context) redisFree(d.context);
    d.context = nullptr;
    return false;
  }
  redisSetTimeout(d.context, timeout);
  return true;
}

// A command's reply, or none while Redis is away (said once a minute; retried now and then).
Reply Command(RedisDirectory& d, const char* format, const std::string& a, const std::string& b = "") {
  const uint32_t t = d.now ? d.now() : 0;
  if (!d.context) {
    if (t - d.lastTryMs < DirectoryRetryMs) return nullptr;
    d.lastTryMs = t;
    std::string error;
    if (!Connect(d, error)) return nullptr;
    if (d.log) d.log->push_back("reached Redis at " + d.where + " again");
    d.toldAway = false;
  }
  Reply r(static_cast<redisReply*>(redisCommand(d.context, format, a.c_str(), b.c_str())));
  if (r && r->type != REDIS_REPLY_ERROR) return r;
  if (d.log && (!d.toldAway || t - d.lastLineMs >= DirectoryLineMs)) {
    d.log->push_back("Redis at " + d.where + " does not answer: " +
                     (r ? std::string(r->str, r->len) : std::string(d.context->errstr)) +
                     "; going on with this coordinator's own sessions");
    d.toldAway = true;
    d.lastLineMs = t;
  }
  if (!r) {
    redisFree(d.context);
    d.context = nullptr;
    d.lastTryMs = t;
  }
  return nullptr;
}

std::optional<Endpoint> ParseEndpoint(const std::string& s) {
  unsigned a, b, c, e, port;
  char tail;
  if (std::sscanf(s.c_str(), "%u.%u.%u.%u:%u%c", &a, &b, &c, &e, &port, &tail) != 5 || a > 255 || b > 255 ||
      c > 255 || e > 255 || port == 0 || port > 65535)
    return std::nullopt;
  return Endpoint{a << 24 | b << 16 | c << 8 | e, static_cast<uint16_t>(port)};
}

const std::string LifeMs = std::to_string(RegistrationLifeMs);

}  // namespace

bool OpenDirectory(RedisDirectory& d, std::string& error) { return Connect(d, error); }

void CloseDirectory(RedisDirectory& d) {
  if (d.context) redisFree(d.context);
  d.context = nullptr;
}

Directory DirectoryOf(RedisDirectory& d) {
  Directory out;
  // While Redis is away an id is this coordinator's alone: 50 random bits seldom meet.
  out.claim = [&d](const std::string& invite) {
    Reply r = Command(d, ("SET " + Prefix + "%s %s NX PX " + LifeMs).c_str(), invite, d.self);
    return !r || r->type == REDIS_REPLY_STATUS;
  };
  out.refresh = [&d](const std::string& invite) {
    Command(d, ("SET " + Prefix + "%s %s PX " + LifeMs).c_str(), invite, d.self);
  };
  out.forget = [&d](const std::string& invite) {
    // Only this coordinator's own entry: a host that moved to another keeps its.
    Reply r = Command(d, ("GET " + Prefix + "%s").c_str(), invite);
    if (r && r->type == REDIS_REPLY_STRING && std::string(r->str, r->len) == d.self)
      Command(d, ("DEL " + Prefix + "%s").c_str(), invite);
  };
  out.find = [&d](const std::string& invite) -> std::optional<Endpoint> {
    Reply r = Command(d, ("GET " + Prefix + "%s").c_str(), invite);
    if (!r || r->type != REDIS_REPLY_STRING) return std::nullopt;
    return ParseEndpoint(std::string(r->str, r->len));
  };
  return out;
}

}  // namespace coordinator
