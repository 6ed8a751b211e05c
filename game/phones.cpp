/*
 * Turns a place given as text into a running pad server, and takes it down again. ReadPhonesPlace
 * settles the address and port; StartPhones adds the page and a random path, starts the server and
 * hands it to the kit. The server pointer in Phones is null while none runs, which PhonesConnected
 * and EndPhones both accept.
 */
#include "game/phones.h"

#include <arpa/inet.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "net/coordinator_protocol.h"
#include "net/local_subnets.h"
#include "net/parse_port.h"
#include "net/public_address.h"
#include "net/random_bytes.h"
#include "platform/phone_pads.h"

namespace game {

namespace {

constexpr size_t LongestPage = 64 * 1024;

}  // namespace

bool ReadPhonesPlace(const std::string& where, std::string& address, uint16_t& port, std::string& error) {
  // Without a colon substr takes the whole text. ":8000" leaves the address empty, to be picked
  // below, and sets port 8000.
  const size_t colon = where.find(':');
  address = where.substr(0, colon);
  port = DefaultPhonePort;
  if (colon != std::string::npos && !net::ParsePort(where.substr(colon + 1).c_str(), port))
    return error = "--phones takes ADDRESS:PORT with a port 1 to 65535", false;
  const std::vector<net::Subnet> subnets = net::AttachedSubnets();
  if (address.empty()) {
    // The first network of this machine's that is not the loopback, else the loopback.
    for (const net::Subnet& s : subnets)
      if (net::LocalNetworkAddress(s.address) && (s.address >> 24) != 127) {
        // Room for the longest dotted address, 15 characters, and its terminator.
        char text[16];
        return address = net::AddressText(s.address, text), true;
      }
    return address = "127.0.0.1", true;
  }
  in_addr a{};
  if (inet_pton(AF_INET, address.c_str(), &a) != 1) return error = "--phones takes an IPv4 address: " + address, false;
  // inet_pton gives network byte order; the subnets' addresses are compared as host numbers with
  // the first octet on top.
  const uint32_t wanted = ntohl(a.s_addr);
  if (!net::LocalNetworkAddress(wanted)) return error = address + " is no local-network address: phones are served only on one", false;
  for (const net::Subnet& s : subnets)
    if (s.address == wanted) return true;
  return error = address + " is no address of this machine's", false;
}

bool StartPhones(const std::string& where, Phones& p, std::string& error) {
  phones::PhoneServerSettings settings;
  if (!ReadPhonesPlace(where, settings.address, settings.port, error)) return false;
  std::ifstream file(PhonePagePath, std::ios::binary);
  settings.page.assign(std::istreambuf_iterator<char>(file), {});
  // Reading through these iterators sets no flag on the stream, so this catches a file that did
  // not open; one that gave no bytes fails the size check.
  if (!file.good() && !file.eof()) return error = std::string("cannot read ") + PhonePagePath, false;
  if (settings.page.empty() || settings.page.size() > LongestPage)
    return error = std::string("cannot read ") + PhonePagePath, false;
  uint8_t secret[16];
  if (!net::RandomBytes(secret, sizeof secret)) return error = "no random source for the phones' secret", false;
  // Two digits a byte, high half first: 0x3f becomes "3f". The 16 bytes make 32 characters that
  // need no escaping in a URL.
  for (uint8_t b : secret) {
    static const char hex[] = "0123456789abcdef";
    settings.secret += hex[b >> 4];
    settings.secret += hex[b & 15];
  }
  p.server = phones::StartPhoneServer(settings, error);
  if (!p.server) return false;
  const std::string url =
      "http://" + settings.address + ":" + std::to_string(phones::PhonePort(*p.server)) + "/" + settings.secret;
  p.card = PhoneCard{url, screens::MakeQrCode(url)};
  KitUsePhones(p.server);
  std::printf("phones: %s\n", url.c_str());
  std::fflush(stdout);
  return true;
}

int PhonesConnected(const Phones& p) {
  int count = 0;
  for (int k = 0; p.server && k < phones::MostPhones; ++k) count += phones::ReadPhone(*p.server, k).on;
  return count;
}

void EndPhones(Phones& p) {
  if (!p.server) return;
  // The kit lets go first, so it never holds a server already stopped.
  KitUsePhones(nullptr);
  phones::StopPhoneServer(p.server);
  // Also empties the card's url, so the card is no longer drawn, and a second call returns at
  // once.
  p = Phones{};
}

}  // namespace game
