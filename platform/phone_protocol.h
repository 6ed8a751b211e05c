// What a phone's pad page and the game say to each other over the page's WebSocket,
// as binary messages with a type byte first. The phone sends its hello once (the
// secret it keeps to take its own slot back after a sleep, or zeros the first time),
// then its whole state on every change, numbered, never a stream of repeats; the game
// tells it its slot and seat, and when to buzz. Every message has one fixed length, so
// anything else is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>

namespace phones {

constexpr uint8_t PhoneProtocolVersion = 1;
constexpr size_t PhoneSecretBytes = 16;
// The bits of the kit's pad state word a phone may set: the four directions and
// buttons 1 to 10.
constexpr uint16_t PhoneButtonMask = 0x3fff;

// phone → game
struct PhoneHello {
  uint8_t version = PhoneProtocolVersion;
  uint8_t secret[PhoneSecretBytes] = {};  // all zeros: a phone the game has not seen
};
struct PhoneState {
  uint32_t sequence = 0;  // one more each message, from 1
  uint16_t buttons = 0;   // as a pad's state word
};

// game → phone
struct PhoneSeat {
  uint8_t slot = 0;  // the pad slot 1 to 4; 0 while it waits for a free one
  uint8_t seat = 0;  // the seat it plays once seated, 1 to 4; 0 none yet
  uint8_t secret[PhoneSecretBytes] = {};
};
enum class Buzz : uint8_t { UnitSent = 1, ChainCut = 2, MatchWon = 3 };
struct PhoneBuzz {
  Buzz what = Buzz::UnitSent;
};

using FromPhone = std::variant<PhoneHello, PhoneState>;
using ToPhone = std::variant<PhoneSeat, PhoneBuzz>;

// The longest message either way: a receiver's buffer.
constexpr size_t PhoneMessageMaxBytes = 1 + 1 + PhoneSecretBytes + 1;

// False for anything but one whole message of a known type, length and range.
bool DecodeFromPhone(const uint8_t* data, size_t size, FromPhone& out);
size_t EncodeFromPhone(const FromPhone& message, uint8_t* out);
bool DecodeToPhone(const uint8_t* data, size_t size, ToPhone& out);
size_t EncodeToPhone(const ToPhone& message, uint8_t* out);

// Whether a state numbered `sequence` is newer than the last one taken, `last` (0:
// none yet): one that comes late, or again, is dropped. Numbers wrap.
bool Newer(uint32_t sequence, uint32_t last);

}  // namespace phones
