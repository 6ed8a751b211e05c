#include "platform/phone_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <libwebsockets.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/phone_page_policy.h"

namespace phones {

namespace {

struct Knock {
  uint32_t address = 0;
  std::chrono::steady_clock::time_point since;
  int count = 0;
};

// lws zeroes a connection's record rather than constructing it: 0 is "no phone".
struct Connection {
  int number;  // the phone it is plus one, once its WebSocket is up
  bool hello;
  bool gone;   // its phone came back on another connection: this one is closing
  // A message's first bytes, when the network brought the rest in a later piece.
  uint8_t partial[PhoneMessageMaxBytes];
  uint8_t partialSize;
  int Phone() const { return number - 1; }
};

// A phone gone without a word (out of the network, its battery flat) is let go within
// about this long, so that its slot is free and its held buttons let go.
constexpr int DeadPhoneSeconds = 16;

void NoticeDeath(int fd) {
  const int on = 1, idle = 10, interval = 2, probes = 3;
  const unsigned timeout = DeadPhoneSeconds * 1000;
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
  setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &timeout, sizeof timeout);  // when sends go unanswered
}

}  // namespace

struct PhoneServer {
  PhoneServerSettings settings;
  std::string policy;  // the page's Content-Security-Policy, set before the thread starts
  lws_context* context = nullptr;
  std::thread thread;
  std::atomic<bool> stopping{false};
  mutable std::mutex mutex;  // what follows, between the server's thread and the game's
  PhoneView views[MostPhones];
  lws* sockets[MostPhones] = {};
  std::deque<ToPhone> outbox[MostPhones];
  std::vector<Knock> knocks;
  std::atomic<long> refusals{0};
  uint32_t hellos = 0;  // connections that said hello, under the lock
  uint16_t port = 0;
};

namespace {

// At most NewConnectionsPerSecond from one address in any second.
bool Welcome(PhoneServer& s, uint32_t address) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(s.mutex);
  for (Knock& k : s.knocks) {
    if (k.address != address) continue;
    if (now - k.since >= std::chrono::seconds(1)) k = Knock{address, now, 0};
    return ++k.count <= NewConnectionsPerSecond;
  }
  std::erase_if(s.knocks, [&](const Knock& k) { return now - k.since >= std::chrono::seconds(1); });
  if (s.knocks.size() >= 256) return false;  // a flood from many addresses waits its second
  s.knocks.push_back({address, now, 1});
  return true;
}

bool OnTheSecretPath(PhoneServer& s, lws* wsi) {
  char uri[128] = {};
  if (lws_hdr_total_length(wsi, WSI_TOKEN_GET_URI) >= static_cast<int>(sizeof uri)) return false;
  if (lws_hdr_copy(wsi, uri, sizeof uri, WSI_TOKEN_GET_URI) < 0) return false;
  return uri[0] == '/' && s.settings.secret == uri + 1;
}

bool AddHeader(lws* wsi, const char* name, const std::string& value, unsigned char** p, unsigned char* end) {
  return lws_add_http_header_by_name(wsi, reinterpret_cast<const unsigned char*>(name),
                                     reinterpret_cast<const unsigned char*>(value.data()),
                                     static_cast<int>(value.size()), p, end) == 0;
}

int ServePage(PhoneServer& s, lws* wsi) {
  std::vector<unsigned char> head(LWS_PRE + 512 + s.policy.size());
  unsigned char *start = head.data() + LWS_PRE, *p = start, *end = head.data() + head.size() - 1;
  if (lws_add_http_common_headers(wsi, HTTP_STATUS_OK, "text/html; charset=utf-8", s.settings.page.size(), &p, end) ||
      !AddHeader(wsi, "content-security-policy:", s.policy, &p, end) ||
      !AddHeader(wsi, "x-content-type-options:", "nosniff", &p, end) ||
      !AddHeader(wsi, "referrer-policy:", "no-referrer", &p, end) ||
      !AddHeader(wsi, "cache-control:", "no-store", &p, end) || lws_finalize_write_http_header(wsi, start, &p, end))
    return -1;
  lws_callback_on_writable(wsi);
  return 0;
}

// False for a message of no known shape.
bool Received(PhoneServer& s, Connection& c, const uint8_t* data, size_t size) {
  FromPhone message;
  if (!DecodeFromPhone(data, size, message)) return false;
  std::lock_guard lock(s.mutex);
  PhoneView& v = s.views[c.Phone()];
  if (const PhoneHello* hello = std::get_if<PhoneHello>(&message)) {
    // The same phone come back (its page woke) while its old connection still looks open:
    // that one is stale, and let go now so that its slot is free for it again.
    static const uint8_t none[PhoneSecretBytes] = {};
    const bool known = std::memcmp(hello->secret, none, PhoneSecretBytes) != 0;
    for (int k = 0; k < MostPhones && known; ++k)
      if (k != c.Phone() && s.sockets[k] && s.views[k].on &&
          std::memcmp(s.views[k].secret, hello->secret, PhoneSecretBytes) == 0) {
        s.views[k] = PhoneView{};
        static_cast<Connection*>(lws_wsi_user(s.sockets[k]))->gone = true;
        lws_set_timeout(s.sockets[k], PENDING_TIMEOUT_CLOSE_SEND, LWS_TO_KILL_ASYNC);
      }
    std::memcpy(v.secret, hello->secret, PhoneSecretBytes);
    c.hello = v.on = true;
    v.connection = ++s.hellos;
    return true;
  }
  const PhoneState& state = std::get<PhoneState>(message);
  if (!c.hello || !Newer(state.sequence, v.sequence)) return true;
  v.sequence = state.sequence;
  v.buttons = state.buttons;
  return true;
}

int Callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) {
  lws_context* context = lws_get_context(wsi);
  PhoneServer* s = context ? static_cast<PhoneServer*>(lws_context_user(context)) : nullptr;
  Connection* c = static_cast<Connection*>(user);
  if (!s) return lws_callback_http_dummy(wsi, reason, user, in, len);
  switch (reason) {
    case LWS_CALLBACK_FILTER_NETWORK_CONNECTION: {
      sockaddr_in peer{};
      socklen_t size = sizeof peer;
      const int fd = static_cast<int>(reinterpret_cast<intptr_t>(in));
      if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 || peer.sin_family != AF_INET ||
          !Welcome(*s, ntohl(peer.sin_addr.s_addr))) {
        ++s->refusals;
        return 1;
      }
      NoticeDeath(fd);
      return 0;
    }
    case LWS_CALLBACK_HTTP:
      if (!OnTheSecretPath(*s, wsi)) {
        ++s->refusals;
        return -1;  // closed at once: nothing else is served
      }
      return ServePage(*s, wsi);
    case LWS_CALLBACK_HTTP_WRITEABLE: {
      std::vector<unsigned char> body(LWS_PRE + s->settings.page.size());
      std::memcpy(body.data() + LWS_PRE, s->settings.page.data(), s->settings.page.size());
      if (lws_write(wsi, body.data() + LWS_PRE, s->settings.page.size(), LWS_WRITE_HTTP_FINAL) < 0) return -1;
      return lws_http_transaction_completed(wsi) ? -1 : 0;
    }
    case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION: {
      // lws would drop a handshake with no key or of another version after this, unseen.
      char version[4] = {};
      if (!OnTheSecretPath(*s, wsi) || lws_hdr_total_length(wsi, WSI_TOKEN_KEY) <= 0 ||
          lws_hdr_copy(wsi, version, sizeof version, WSI_TOKEN_VERSION) < 0 || std::strcmp(version, "13") != 0) {
        ++s->refusals;
        return 1;
      }
      std::lock_guard lock(s->mutex);
      for (int k = 0; k < MostPhones; ++k)
        if (!s->sockets[k]) return 0;
      ++s->refusals;
      return 1;  // as many phones as there can be
    }
    case LWS_CALLBACK_ESTABLISHED: {
      std::lock_guard lock(s->mutex);
      *c = Connection{};
      for (int k = 0; k < MostPhones && c->number == 0; ++k)
        if (!s->sockets[k]) {
          s->sockets[k] = wsi;
          s->views[k] = PhoneView{};
          s->outbox[k].clear();
          c->number = k + 1;
        }
      if (c->number != 0) return 0;
      ++s->refusals;  // filled since its filter passed
      return -1;
    }
    case LWS_CALLBACK_RECEIVE:
      if (c->gone) return -1;
    {
      // One whole binary message of a known size, or the phone is let go. A message the
      // network split is put together first, never beyond the longest there is.
      // (lws tells a piece with more of its frame to come as not final.)
      const bool continues = c->partialSize > 0, frameEnds = lws_remaining_packet_payload(wsi) == 0;
      if (c->number == 0 || !lws_frame_is_binary(wsi) || (!continues && !lws_is_first_fragment(wsi)) ||
          (frameEnds && !lws_is_final_fragment(wsi)) || len > PhoneMessageMaxBytes - c->partialSize) {
        ++s->refusals;
        return -1;
      }
      std::memcpy(c->partial + c->partialSize, in, len);
      c->partialSize = static_cast<uint8_t>(c->partialSize + len);
      if (!frameEnds) return 0;
      const size_t size = c->partialSize;
      c->partialSize = 0;
      if (!Received(*s, *c, c->partial, size)) {
        ++s->refusals;
        return -1;
      }
      return 0;
    }
    case LWS_CALLBACK_SERVER_WRITEABLE: {
      if (c->number == 0) return 0;
      ToPhone message;
      {
        std::lock_guard lock(s->mutex);
        std::deque<ToPhone>& outbox = s->outbox[c->Phone()];
        if (outbox.empty()) return 0;
        message = outbox.front();
        outbox.pop_front();
        if (!outbox.empty()) lws_callback_on_writable(wsi);
      }
      unsigned char bytes[LWS_PRE + PhoneMessageMaxBytes];
      const size_t size = EncodeToPhone(message, bytes + LWS_PRE);
      return lws_write(wsi, bytes + LWS_PRE, size, LWS_WRITE_BINARY) < static_cast<int>(size) ? -1 : 0;
    }
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED: {
      std::lock_guard lock(s->mutex);
      for (int k = 0; k < MostPhones; ++k)
        if (s->sockets[k] && !s->outbox[k].empty()) lws_callback_on_writable(s->sockets[k]);
      return 0;
    }
    case LWS_CALLBACK_CLOSED: {
      if (c->number == 0) return 0;
      std::lock_guard lock(s->mutex);
      s->sockets[c->Phone()] = nullptr;
      s->views[c->Phone()] = PhoneView{};
      s->outbox[c->Phone()].clear();
      c->number = 0;
      return 0;
    }
    default: return lws_callback_http_dummy(wsi, reason, user, in, len);
  }
}

// The receive buffer is lws's own, a read's worth (4 KB): a frame longer than a message
// reaches the callback, and is closed, at its first piece. A buffer of one message's size
// would be smaller, but lws 4.1 then leaves every message after the first of a read
// unparsed until the phone sends again: a quick press and release would stay pressed.
const lws_protocols Protocols[] = {
    {"kolbrin-pad", Callback, sizeof(Connection), 0, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

}  // namespace

PhoneServer* StartPhoneServer(const PhoneServerSettings& settings, std::string& error) {
  PageSources sources;
  if (!ReadPageSources(settings.page, sources, error)) return nullptr;
  auto* s = new PhoneServer;
  s->settings = settings;
  lws_set_log_level(LLL_ERR, nullptr);
  lws_context_creation_info info{};
  info.iface = s->settings.address.c_str();  // an address, not only a name, is taken here
  info.port = settings.port;  // 0: the system picks one
  info.protocols = Protocols;
  info.user = s;
  info.options = LWS_SERVER_OPTION_DISABLE_IPV6 | LWS_SERVER_OPTION_VALIDATE_UTF8;
  info.max_http_header_data = 1024;
  info.timeout_secs = 10;
  s->context = lws_create_context(&info);
  if (!s->context) {
    error = "the phones' server cannot listen on " + settings.address + ":" + std::to_string(settings.port);
    delete s;
    return nullptr;
  }
  lws_vhost* vhost = lws_get_vhost_by_name(s->context, "default");
  s->port = static_cast<uint16_t>(vhost ? lws_get_vhost_listen_port(vhost) : settings.port);
  s->policy = PagePolicy(sources, settings.address, s->port);
  s->thread = std::thread([s] {
    while (!s->stopping) lws_service(s->context, 0);
  });
  return s;
}

void StopPhoneServer(PhoneServer* s) {
  if (!s) return;
  s->stopping = true;
  lws_cancel_service(s->context);
  s->thread.join();
  lws_context_destroy(s->context);
  delete s;
}

uint16_t PhonePort(const PhoneServer& s) { return s.port; }

PhoneView ReadPhone(const PhoneServer& s, int phone) {
  std::lock_guard lock(s.mutex);
  return phone >= 0 && phone < MostPhones ? s.views[phone] : PhoneView{};
}

void TellPhone(PhoneServer& s, int phone, const ToPhone& message) {
  {
    std::lock_guard lock(s.mutex);
    if (phone < 0 || phone >= MostPhones || !s.sockets[phone] || s.outbox[phone].size() >= 16) return;
    s.outbox[phone].push_back(message);
    // The secret it is given is the one it comes back with: its old connection is then
    // known for stale when the new one says hello first.
    static const uint8_t none[PhoneSecretBytes] = {};
    if (const PhoneSeat* seat = std::get_if<PhoneSeat>(&message); seat && std::memcmp(seat->secret, none, sizeof none) != 0)
      std::memcpy(s.views[phone].secret, seat->secret, PhoneSecretBytes);
  }
  lws_cancel_service(s.context);
}

long PhoneRefusals(const PhoneServer& s) { return s.refusals; }

}  // namespace phones
