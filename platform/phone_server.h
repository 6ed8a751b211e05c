// The small web server that makes phones pads: it serves the pad page under a secret
// path on a local-network address, and takes each phone's messages over the page's
// WebSocket on a thread of its own. The game reads what each phone holds as it reads
// a pad, at any pass; nothing here decides a slot or a seat.
#pragma once

#include <cstdint>
#include <string>

#include "platform/phone_protocol.h"

namespace phones {

constexpr int MostPhones = 8;
constexpr int NewConnectionsPerSecond = 8;  // from any one address (a page is two or three); more are closed at once

struct PhoneServerSettings {
  std::string address;  // an IPv4 address of this machine's: the only one listened on
  uint16_t port = 0;    // 0: any free one
  std::string secret;   // the path: only "/SECRET" is served
  std::string page;     // the pad page, read before the server starts
};

// What a phone holds now, as the server last heard it.
struct PhoneView {
  bool on = false;      // connected and said hello
  uint32_t sequence = 0;
  uint16_t buttons = 0;
  uint8_t secret[PhoneSecretBytes] = {};  // the one it said, or was told since
  // Which connection said the hello, one more each: a page that reloads may come back
  // under the same number between two reads, and is then a phone come again.
  uint32_t connection = 0;
};

struct PhoneServer;

// Null with one line in `error` when the address or port cannot be had, or the page
// would not run under its policy (phone_page_policy.h).
PhoneServer* StartPhoneServer(const PhoneServerSettings& settings, std::string& error);
void StopPhoneServer(PhoneServer* server);
uint16_t PhonePort(const PhoneServer& server);
PhoneView ReadPhone(const PhoneServer& server, int phone);
// Queued for the phone and sent by the server's thread; nothing for one not there.
void TellPhone(PhoneServer& server, int phone, const ToPhone& message);
// Connections closed unserved: a wrong path, a bad upgrade, too many phones, too many from
// one address, a message of no known shape, size or kind (text, in pieces).
long PhoneRefusals(const PhoneServer& server);

}  // namespace phones
