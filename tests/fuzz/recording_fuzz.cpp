// libFuzzer target: any bytes as a replay file. The check refuses them with one line or
// accepts them, in bounded time and memory; what it accepts is walked pass by pass as
// the playback walks it (without a game), and holds only what the check promised. The
// same bytes are tried once more closed by a closing line with the right check sum, so
// that whole recordings are reached too, not only cut-off ones.
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/replay.h"

namespace {

void Check(std::string text) {
  game::Recording rec;
  std::string error;
  if (!game::ParseRecording(std::move(text), rec, error)) {
    if (error.empty() || error.find('\n') != std::string::npos) std::abort();  // one line says why
    return;
  }
  if (rec.passes < 0 || rec.passes > game::MaxReplayPasses || rec.body > rec.bodyEnd || rec.bodyEnd > rec.text.size())
    std::abort();
  game::RecordingCursor cursor;
  long lastHash = -1;
  for (long pass = 0; pass < rec.passes; ++pass) {
    const game::RecordedPass p = game::ReadRecordedPass(rec, cursor, pass);
    if (p.input) {
      const shell::RawInput& r = p.raw;
      if (r.keys >= (1u << shell::GameKeyCount) || r.padCount < 0 || r.padCount > shell::PadSlots ||
          r.padSlotsUsed >= (1u << shell::PadSlots))
        std::abort();
      for (int pad : r.pads)
        if (pad < 0 || pad > 0x3FFF) std::abort();
    }
    if (p.seats < 0 || p.seats > 0xF) std::abort();
    if (p.hashed) lastHash = pass;
  }
  // A cut-off recording plays exactly up to its last state hash.
  if (rec.cutOff && lastHash != rec.passes - 1) std::abort();
  // Nothing is left to read past the end.
  if (game::ReadRecordedPass(rec, cursor, rec.passes).input) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  Check(text);
  // Closed with a count taken from the bytes and the sum of all of them.
  if (text.empty() || text.back() != '\n') text += '\n';
  uint64_t sum = 0xcbf29ce484222325ull, count = 0;
  for (unsigned char c : text) {
    sum = (sum ^ c) * 0x100000001b3ull;
    count = count * 31 + c;
  }
  // Mostly short (a day of passes walked is slow), now and then about the day's bound.
  const uint64_t passes = count % 64 == 0 ? game::MaxReplayPasses - 2 + count / 64 % 4 : count % 5000;
  char end[64];
  std::snprintf(end, sizeof end, "end %" PRIu64 " %" PRIx64 "\n", passes, sum);
  Check(text + end);
  return 0;
}
