/*
 * Turns the messages between phone and game into bytes and back. Each decoder matches the type
 * byte together with the exact length, then checks ranges, and writes `out` only when it returns
 * true. The encoders check no ranges: they return the bytes written, into a buffer the caller
 * makes large enough. Nothing is kept between calls, so a receiver drops late states itself, with
 * Newer.
 */
#include "platform/phone_protocol.h"

#include <cstring>

namespace phones {

namespace {

enum Type : uint8_t { HelloType = 0x01, StateType = 0x02, SeatType = 0x81, BuzzType = 0x82 };
constexpr size_t HelloBytes = 2 + PhoneSecretBytes;
constexpr size_t StateBytes = 1 + 4 + 2;
// The longest of the four, 3 + 16 = 19 bytes: PhoneMessageMaxBytes must stay at least this.
constexpr size_t SeatBytes = 3 + PhoneSecretBytes;
constexpr size_t BuzzBytes = 2;

// Low byte first on any host: 01 02 00 00 reads as 513. The top byte is widened first, as 0x80 <<
// 24 would overflow an int.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> 8 * i);
}

}  // namespace

bool DecodeFromPhone(const uint8_t* data, size_t size, FromPhone& out) {
  if (size == 0) return false;
  if (data[0] == HelloType && size == HelloBytes) {
    PhoneHello h;
    h.version = data[1];
    if (h.version != PhoneProtocolVersion) return false;
    std::memcpy(h.secret, data + 2, PhoneSecretBytes);
    out = h;
    return true;
  }
  if (data[0] == StateType && size == StateBytes) {
    PhoneState s;
    s.sequence = U32(data + 1);
    s.buttons = static_cast<uint16_t>(data[5] | data[6] << 8);
    // Zero is Newer's "none yet", so it cannot number a state; buttons of 0x4000 or above fail the
    // mask.
    if (s.sequence == 0 || (s.buttons & ~PhoneButtonMask) != 0) return false;
    out = s;
    return true;
  }
  return false;
}

size_t EncodeFromPhone(const FromPhone& message, uint8_t* out) {
  if (const PhoneHello* h = std::get_if<PhoneHello>(&message)) {
    out[0] = HelloType;
    out[1] = h->version;
    std::memcpy(out + 2, h->secret, PhoneSecretBytes);
    return HelloBytes;
  }
  // A third kind in FromPhone would make this throw until it had its own branch.
  const PhoneState& s = std::get<PhoneState>(message);
  out[0] = StateType;
  PutU32(out + 1, s.sequence);
  out[5] = static_cast<uint8_t>(s.buttons);
  out[6] = static_cast<uint8_t>(s.buttons >> 8);
  return StateBytes;
}

bool DecodeToPhone(const uint8_t* data, size_t size, ToPhone& out) {
  if (size == 0) return false;
  if (data[0] == SeatType && size == SeatBytes) {
    PhoneSeat s;
    s.slot = data[1];
    s.seat = data[2];
    if (s.slot > 4 || s.seat > 4) return false;
    std::memcpy(s.secret, data + 3, PhoneSecretBytes);
    out = s;
    return true;
  }
  if (data[0] == BuzzType && size == BuzzBytes) {
    // Relies on Buzz values running without gaps: 0 and 4 are refused, and a new last value must
    // be named here.
    if (data[1] < static_cast<uint8_t>(Buzz::UnitSent) || data[1] > static_cast<uint8_t>(Buzz::MatchWon)) return false;
    out = PhoneBuzz{static_cast<Buzz>(data[1])};
    return true;
  }
  return false;
}

size_t EncodeToPhone(const ToPhone& message, uint8_t* out) {
  if (const PhoneSeat* s = std::get_if<PhoneSeat>(&message)) {
    out[0] = SeatType;
    out[1] = s->slot;
    out[2] = s->seat;
    std::memcpy(out + 3, s->secret, PhoneSecretBytes);
    return SeatBytes;
  }
  out[0] = BuzzType;
  out[1] = static_cast<uint8_t>(std::get<PhoneBuzz>(message).what);
  return BuzzBytes;
}

// With last 0xFFFFFFFF, sequence 1 is 2 ahead and newer; a repeat gives 0 and is not.
bool Newer(uint32_t sequence, uint32_t last) {
  // Within half the number space ahead: a wrapped counter still counts as newer.
  return static_cast<int32_t>(sequence - last) > 0;
}

}  // namespace phones
