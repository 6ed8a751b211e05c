/*
 * Writes and reads the beacon's two packets, query and answer, which share a header of magic,
 * version and type. Readers accept only the exact form the writers produce, so padding, lengths
 * and names are all checked.
 */
#include "net/nearby_protocol.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "net/bytes.h"
#include "net/protocol.h"

namespace net {

namespace {

bool Printable(char c) { return c >= 0x20 && c < 0x7f; }

void Header(ByteWriter& w, NearbyType type) {
  w.U32(NearbyMagic);
  w.U8(NearbyVersion);
  w.U8(static_cast<uint8_t>(type));
}

bool HeaderIs(ByteReader& r, NearbyType type) {
  // shortRead is tested last, once the reads before it have had the chance to set it.
  return r.U32() == NearbyMagic && r.U8() == NearbyVersion && r.U8() == static_cast<uint8_t>(type) && !r.shortRead;
}

}  // namespace

// Looks at the first four bytes alone; version and type are left to HeaderIs.
bool IsNearbyPacket(const uint8_t* data, size_t size) {
  return size >= 4 && data[0] == 0xff && data[1] == 0xff && data[2] == 'K' && data[3] == 'n';
}

size_t EncodeNearbyQuery(uint8_t* out) {
  ByteWriter w{out, NearbyQueryBytes};
  Header(w, NearbyType::Query);
  while (w.at < NearbyQueryBytes) w.U8(0);
  return w.at;
}

bool IsNearbyQuery(const uint8_t* data, size_t size) {
  ByteReader r{data, size};
  if (size != NearbyQueryBytes || !HeaderIs(r, NearbyType::Query)) return false;
  for (size_t i = r.at; i < size; ++i)
    if (data[i] != 0) return false;
  return true;
}

size_t EncodeNearbyAnswer(const NearbyAnswer& a, uint8_t* out) {
  // DecodeNearbyAnswer refuses a name that NearbyName would change, so such a name is not sent.
  if (a.name.size() > NearbyNameBytes || NearbyName(a.name) != a.name) return 0;
  // The query's size bounds the answer too, so an answer is never longer than its query.
  ByteWriter w{out, NearbyQueryBytes};
  Header(w, NearbyType::Answer);
  w.U8(a.seats);
  w.U8(a.underway ? 1 : 0);
  w.U16(a.port);
  w.U32(a.instance);
  w.U8(static_cast<uint8_t>(a.name.size()));
  w.Bytes(a.name.data(), a.name.size());
  return w.full ? 0 : w.at;
}

bool DecodeNearbyAnswer(const uint8_t* data, size_t size, NearbyAnswer& out) {
  ByteReader r{data, size};
  if (size > NearbyQueryBytes || !HeaderIs(r, NearbyType::Answer)) return false;
  NearbyAnswer a;
  a.seats = r.U8();
  const uint8_t underway = r.U8();
  a.port = r.U16();
  a.instance = r.U32();
  const uint8_t length = r.U8();
  if (r.shortRead || underway > 1 || a.port == 0 || a.seats > MaxMachines || length > NearbyNameBytes || !r.Take(length))
    return false;
  a.underway = underway == 1;
  a.name.assign(reinterpret_cast<const char*>(data + r.at), length);
  // Moved past the name by hand, so the next test also refuses trailing bytes.
  r.at += length;
  if (r.at != size || NearbyName(a.name) != a.name) return false;
  out = std::move(a);
  return true;
}

std::string NearbyName(const std::string& text) {
  std::string name = text.substr(0, NearbyNameBytes);
  for (char& c : name)
    if (!Printable(c)) c = '?';
  return name;
}

std::string MachineName() {
  std::string login;
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) login = pw->pw_name;
  if (login.empty())
    if (const char* user = std::getenv("USER")) login = user;
  char host[HOST_NAME_MAX + 1] = {};
  // One byte is held back from gethostname, so a cut-off name still ends in zero. With neither
  // login nor host name the result is "someone@here".
  if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  return NearbyName((login.empty() ? "someone" : login) + "@" + (host[0] ? host : "here"));
}

}  // namespace net
