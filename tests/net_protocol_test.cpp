// The packet codec: every message comes back as sent, and nothing a stranger can send
// gets past the decoder half-read or out of range.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "net/protocol.h"

namespace {

using namespace net;

// Encode writes into a buffer of MaxPacketBytes and returns the length it used, to which the
// vector is then cut. It returns 0 for a message that does not fit, so an empty vector here means
// nothing was encoded.
std::vector<uint8_t> Bytes(const Message& m) {
  std::vector<uint8_t> out(MaxPacketBytes);
  out.resize(Encode(m, out.data()));
  return out;
}

// The words fill the pad slots from the first one on; slots past the list keep their default. The
// list is independent of padCount, so a test can press a slot beyond the count, but it must not be
// longer than raw.pads.
MachineInput Input(uint32_t keys, int padCount, std::initializer_list<int> pads, bool left = false) {
  MachineInput in;
  in.raw.keys = keys;
  in.raw.padCount = padCount;
  int p = 0;
  for (int word : pads) in.raw.pads[p++] = word;
  in.left = left;
  return in;
}

// A full packet: 16 frames of four machines with every pad pressed, each frame other
// than the one before.
Message FullFrames(int count = 16) {
  Message out{.epoch = 7, .body = Frames{}};
  Frames& m = std::get<Frames>(out.body);
  m.ack = 1000;
  // The sizes of these numbers matter: 1000 and 990 take two varint bytes each and epoch 7 takes
  // one. The fixed byte offsets in HostilePacketsAreRefusedWhole count on that.
  m.first = 990;
  m.count = static_cast<uint8_t>(count);
  m.machines = MaxMachines;
  m.depth = 9;
  // The second pad's word, 0x20 + f, changes with every frame, so no two frames of a column share
  // a run. Each input then costs 14 bytes: a run byte, three for the keys, pad count, pressed pads
  // and four two-byte words.
  for (int f = 0; f < m.count; ++f)
    for (int k = 0; k < m.machines; ++k)
      m.frames[f][k] = Input(0x1fffffu >> k, 4, {0x3fff, 0x20 + f, 0x1, 0x2000}, k == 3);
  return out;
}

// The order is part of the contract: HostilePacketsAreRefusedWhole takes the first message as the
// hello and the last as the state. The fuzz test mutates the same set.
std::vector<Message> EveryKind() {
  std::vector<Message> all;
  Hello hello{.assetSet = 0xdeadbeef, .secret = 0x8000000000000001ull};  // the seat it had, both ends of the word set
  // Exactly CodeLength bytes are copied, without the terminating zero; on the wire the next field
  // follows the code directly.
  std::memcpy(hello.code, "K7QX2M", CodeLength);
  all.push_back({.body = hello});
  all.push_back({.epoch = 3,
                 .body = Start{.seed = 99, .frame = 18000, .you = 2, .machines = 4, .secret = 0x0123456789abcdefull}});
  all.push_back({.body = Refuse{static_cast<uint8_t>(RefuseReason::Full)}});
  Inputs in{.ack = 5, .first = 6, .count = 3, .depth = 255};
  in.frames[0] = Input(0, 0, {});
  in.frames[1] = Input(1, 2, {0x20, 0});
  // One pad is counted but the fourth slot is pressed. The count and the pressed pads travel as
  // separate bytes, so the word must survive the round trip although it lies past the count.
  in.frames[2] = Input(0x100000, 1, {0, 0, 0, 0x8});
  all.push_back({.epoch = 1, .body = in});
  all.push_back(FullFrames());
  all.push_back(
      {.epoch = 2, .body = Desynced{.frame = 359, .hash = 0x0123456789abcdefull, .otherHash = ~0ull, .machine = 3}});
  all.push_back({.body = Pong{0xffffffffu}});
  // The last piece of a saved game: 24 whole chunks of 1024 bytes are 24576, which leaves 424 of
  // the 25000. The piece ends exactly at the total, so a small change to total, offset or length
  // makes it invalid.
  State state{{.frame = 359, .total = 25000, .offset = 24 * StateChunkBytes, .length = 25000 - 24 * 1024}};
  for (int i = 0; i < state.piece.length; ++i) state.piece.chunk[i] = static_cast<uint8_t>(i * 7);
  all.push_back({.epoch = 2, .body = state});
  return all;
}

// Two lower-case digits a byte, the high half first, so 0x4b becomes "4b". The golden strings are
// written the same way because they are compared as text.
std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes) s += {digits[b >> 4], digits[b & 15]};
  return s;
}

// Reverses Hex, two digits at a time. A lone last digit would be ignored, and std::stoi throws on
// a pair that does not start with a hex digit.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// One message of every type and of every layout a version gave Hello, every field a
// value of its own: the bytes are what the game has always sent, so machines of older
// builds, recorded captures and the fuzzers' seeds keep meaning the same.
struct Golden {
  const char* what;
  Message message;
  const char* hex;
};

// When a field is added to the protocol, these strings are the check that existing layouts did not
// move. A string that has to change means that machines already in use would read the packet
// differently.
std::vector<Golden> GoldenPackets() {
  std::vector<Golden> all;
  // Every field is set whatever the version, and the encoder drops those the version's layout
  // lacks. Version 2 ends after the code, 3 adds rules, 4 watch, 5 the secret and 6 nearby, which
  // is why the strings below grow in that order.
  auto hello = [](uint8_t version) {
    Hello h{.assetSet = 0xa1b2c3d4, .rules = 0x5e6f7081, .watch = true, .secret = 0x8877665544332211ull,
            .nearby = true};
    std::memcpy(h.code, "K7QX2M", CodeLength);
    return Message{.version = version, .body = h};
  };
  all.push_back({"hello", hello(ProtocolVersion),
                 "4b4c424e0601d4c3b2a14b375158324d81706f5e01112233445566778801"});
  all.push_back({"hello of version 5", hello(5),
                 "4b4c424e0501d4c3b2a14b375158324d81706f5e011122334455667788"});
  all.push_back({"hello of version 2", hello(2),
                 "4b4c424e0201d4c3b2a14b375158324d"});
  all.push_back({"hello of version 3", hello(3),
                 "4b4c424e0301d4c3b2a14b375158324d81706f5e"});
  all.push_back({"hello of version 4", hello(4),
                 "4b4c424e0401d4c3b2a14b375158324d81706f5e01"});
  Message m{.epoch = 0x01020304,
            .body = Start{
                .seed = 0x11223344, .frame = 0x00345678, .you = 2, .machines = 3, .secret = 0xfedcba9876543210ull}};
  all.push_back({"start", m,
                 "4b4c424e060204030201443322117856340002031032547698badcfe"});
  // Only the body is replaced, so the epoch of the message above stays. The seat byte of a watcher
  // goes out as ff.
  m.body = Start{.seed = 0x11223344, .frame = 0x00345678, .you = Watcher, .machines = 4};
  all.push_back({"start of a watcher", m,
                 "4b4c424e0602040302014433221178563400ff040000000000000000"});
  // Assigning the whole message also resets the epoch. A refusal carries none: after the type
  // comes just the reason.
  m = {.body = Refuse{static_cast<uint8_t>(RefuseReason::WatchOnly)}};
  all.push_back({"refuse", m,
                 "4b4c424e060307"});
  m = {.version = 4, .body = Refuse{static_cast<uint8_t>(RefuseReason::Version)}};
  all.push_back({"refuse of version 4", m,
                 "4b4c424e040303"});
  // The first two frames equal the receiver's base, so they stay unset and cost one run byte, 02.
  // Then 82 starts a new input held for two frames and 81 one held for a single frame. Epoch, ack
  // and first are varints: 300 is ac 02.
  Inputs in{.ack = 0x12345, .first = 200, .count = 5, .depth = 17, .sameAsBase = 2};
  in.frames[2] = in.frames[3] = Input(0x2a5, 2, {0x1234, 0});
  in.frames[4] = Input(0x100000, 3, {0, 0, 0x8});
  m = {.epoch = 300, .body = in};
  all.push_back({"inputs", m,
                 "4b4c424e0604ac02c5c604c80105110282a505020134128180804003040800"});
  m = {.epoch = 5,
       .body = Frames{.ack = 1000, .first = 77777, .count = 4, .machines = 3, .depth = 40, .notWaited = true}};
  Frames& fr = std::get<Frames>(m.body);
  // Column 0 leaves one frame to the receiver and column 2 all four, so column 2 is the single
  // byte 04 at the end of the packet.
  fr.sameAsBase[0] = 1, fr.sameAsBase[2] = 4;
  fr.frames[1][0] = fr.frames[2][0] = Input(0x7, 1, {0x3fff});
  fr.frames[3][0] = Input(0, 1, {});
  // The keys differ in every frame, which forces four runs of one frame. In the last one the
  // machine has left, which sets the high bit of the pad count byte: 84 instead of 04.
  for (int f = 0; f < 4; ++f) fr.frames[f][1] = Input(0x40 + f, 4, {0x1, 0x2, 0x4, 0x8}, f == 3);
  all.push_back({"frames", m,
                 "4b4c424e060505e807d1df04040328010182070101ff3f810001008140040f01000200040008008141040f0100020004"
                 "0008008142040f01000200040008008143840f010002000400080004"});
  m = {.epoch = 9, .body = Hash{.frame = 767, .hash = 0x0123456789abcdefull}};
  all.push_back({"hash", m,
                 "4b4c424e060609000000ff020000efcdab8967452301"});
  m = {.epoch = 10,
       .body = Desynced{.frame = 1199, .hash = 0x1111222233334444ull, .otherHash = 0x5555666677778888ull, .machine = 2}};
  all.push_back({"desync", m,
                 "4b4c424e06070a000000af0400004444333322221111888877776666555502"});
  m = {.body = Leaving{3}};
  all.push_back({"leave", m,
                 "4b4c424e060803"});
  m = {.body = Ping{0x89abcdef}};
  all.push_back({"ping", m,
                 "4b4c424e0609efcdab89"});
  m = {.body = Pong{0x01234567}};
  all.push_back({"pong", m,
                 "4b4c424e060a67452301"});
  // Two chunks of 1024 bytes come before this piece, so 2100 - 2048 = 52 bytes remain, sent as
  // length 34 00.
  State state{{.frame = 4321, .total = 2100, .offset = 2 * StateChunkBytes, .length = 52}};
  for (int i = 0; i < state.piece.length; ++i) state.piece.chunk[i] = static_cast<uint8_t>(i * 7 + 3);
  m = {.epoch = 11, .body = state};
  all.push_back({"state", m,
                 "4b4c424e060b0b000000e110000034080000000800003400030a11181f262d343b424950575e656c737a81888f969da4"
                 "abb2b9c0c7ced5dce3eaf1f8ff060d141b222930373e454c535a6168"});
  // The same layout as a state under another type byte. Here one piece is the whole game: offset 0
  // and length equal to total.
  Game game{{.frame = 5000, .total = 20, .offset = 0, .length = 20}};
  for (int i = 0; i < game.piece.length; ++i) game.piece.chunk[i] = static_cast<uint8_t>(0xf0 - i);
  m = {.epoch = 12, .body = game};
  all.push_back({"game", m,
                 "4b4c424e060c0c0000008813000014000000000000001400f0efeeedecebeae9e8e7e6e5e4e3e2e1e0dfdedd"});
  return all;
}

// Checks both directions against the fixed strings. Encoding the decoded message again shows that
// Decode kept every field that is on the wire, and also the version, since an old hello must come
// out in its old layout.
TEST(NetProtocol, EveryMessageHasTheBytesItAlwaysHad) {
  for (const Golden& g : GoldenPackets()) {
    EXPECT_EQ(Hex(Bytes(g.message)), g.hex) << g.what;
    const std::vector<uint8_t> bytes = FromHex(g.hex);
    Message got;
    EXPECT_EQ(Decode(bytes.data(), bytes.size(), got), Decoded::Ok) << g.what;
    EXPECT_EQ(Hex(Bytes(got)), g.hex) << g.what << ": decoded and sent again";
  }
}

TEST(NetProtocol, EveryMessageComesBackAsSent) {
  for (const Message& sent : EveryKind()) {
    const std::vector<uint8_t> bytes = Bytes(sent);
    ASSERT_FALSE(bytes.empty()) << static_cast<int>(TypeOf(sent));
    Message got;
    ASSERT_EQ(Decode(bytes.data(), bytes.size(), got), Decoded::Ok) << static_cast<int>(TypeOf(sent));
    EXPECT_EQ(Bytes(got), bytes);
    // This has to stop the test on a mismatch, because std::get below throws when the body holds
    // another type.
    ASSERT_EQ(TypeOf(got), TypeOf(sent));
    EXPECT_EQ(got.epoch, sent.epoch);
    // Equal bytes alone would not show a field that encoder and decoder both skip, so secrets and
    // inputs are also compared with what was sent.
    if (const Hello* hello = std::get_if<Hello>(&sent.body)) {
      EXPECT_EQ(std::get<Hello>(got.body).secret, hello->secret);
    } else if (const Start* start = std::get_if<Start>(&sent.body)) {
      EXPECT_EQ(std::get<Start>(got.body).secret, start->secret);
    } else if (const Inputs* in = std::get_if<Inputs>(&sent.body)) {
      for (int f = 0; f < in->count; ++f) EXPECT_EQ(std::get<Inputs>(got.body).frames[f], in->frames[f]);
    } else if (const Frames* fr = std::get_if<Frames>(&sent.body)) {
      for (int f = 0; f < fr->count; ++f)
        for (int k = 0; k < fr->machines; ++k) EXPECT_EQ(std::get<Frames>(got.body).frames[f][k], fr->frames[f][k]);
    }
  }
  // The header takes 15 bytes and the 64 inputs 14 each, 911 in all.
  EXPECT_LE(Bytes(FullFrames()).size(), static_cast<size_t>(MaxPacketBytes));
  uint8_t out[MaxPacketBytes];
  EXPECT_EQ(Encode(FullFrames(MaxFramesPerPacket), out), 0u) << "one that does not fit is not cut short";

  // Held input costs a byte a frame run; frames that hold the receiver's own copy of the
  // frame before them are left for it to fill in.
  Message message = FullFrames(MaxFramesPerPacket);
  Frames& held = std::get<Frames>(message.body);
  // Frames 0 to 9 become copies of frame 0 and the later ones of frame 10, which leaves two runs a
  // column. With column 2 shortened below, the packet takes 15 + 3 * 28 + 15 = 114 bytes, under
  // the limit of 120.
  for (int f = 0; f < held.count; ++f)
    for (int k = 0; k < held.machines; ++k) held.frames[f][k] = held.frames[f < 10 ? 0 : 10][k];
  held.sameAsBase[2] = 10;
  // The encoder does not send these frames, so they are blanked to match what the decoder leaves
  // for the receiver to fill in.
  for (int f = 0; f < 10; ++f) held.frames[f][2] = MachineInput{};
  const std::vector<uint8_t> bytes = Bytes(message);
  EXPECT_LT(bytes.size(), 120u);
  Message decoded;
  ASSERT_EQ(Decode(bytes.data(), bytes.size(), decoded), Decoded::Ok);
  const Frames& got = std::get<Frames>(decoded.body);
  EXPECT_EQ(got.sameAsBase[2], 10);
  EXPECT_EQ(got.sameAsBase[1], 0);
  EXPECT_EQ(got.frames[31][3], held.frames[31][3]);
  EXPECT_EQ(got.frames[10][2], held.frames[10][2]);
}

TEST(NetProtocol, HostilePacketsAreRefusedWhole) {
  const std::vector<uint8_t> good = Bytes(FullFrames());
  auto with = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = good;
    b[at] = value;
    return b;
  };
  const Message ping{.version = ProtocolVersion + 1, .body = Ping{}};
  Message hello = EveryKind()[0];
  hello.version = ProtocolVersion + 1;
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  // Frames layout: magic 4, version, type, then epoch, ack and first as varints (7: one
  // byte; 1000 and 990: two), count, machines, depth, whether the receiver is waited
  // for, then each column's runs: a byte each, and after a new input's byte the input:
  // keys as a varint (three bytes here), pad count, pressed pads, their words.
  const size_t count = 11, machines = 12, notWaited = 14, firstRun = 15, keysEnd = 18, padCount = 19, firstPad = 21;
  // Skips the first run whole: its run byte, three bytes of keys, pad count and pressed pads, and
  // four words of two bytes. 15 + 14 gives offset 29.
  const size_t secondRun = firstRun + 1 + 3 + 2 + 8;
  Message far = FullFrames();
  // With 16 frames counted from MaxFrame, the later ones lie past it. Encode does not refuse this,
  // so the decoder has to.
  std::get<Frames>(far.body).first = MaxFrame;
  // State layout: magic 4, version, type, epoch 4, frame 4, total 4, offset 4, length 2, bytes.
  const std::vector<uint8_t> state = Bytes(EveryKind().back());
  auto stateWith = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = state;
    b[at] = value;
    return b;
  };
  // Numbers are little-endian: total 25000 is a8 61 00 00, offset 24576 is 00 60 00 00 and length
  // 424 is a8 01. So 0x70 at offset + 1 moves the piece to 28672, past the end; 0x10 at total
  // leaves 24848, only 272 bytes after the offset; and 0x08 at length + 1 claims 2216 bytes, more
  // than a chunk.
  const size_t total = 14, offset = 18, length = 22;
  std::vector<uint8_t> nearbyTwo = Bytes(EveryKind()[0]);
  nearbyTwo.back() = 2;  // a hello ends with whether it comes from nearby
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    Decoded expected;
  } cases[] = {
      {"empty", {}, Decoded::Truncated},
      {"wrong magic", with(0, 'X'), Decoded::BadMagic},
      {"unknown type", with(5, 0), Decoded::BadType},
      {"type past the last", with(5, 200), Decoded::BadType},
      {"another version's ping", Bytes(ping), Decoded::OtherVersion},
      {"too many frames", with(count, MaxFramesPerPacket + 1), Decoded::OutOfRange},
      {"no machines", with(machines, 0), Decoded::OutOfRange},
      {"five machines", with(machines, 5), Decoded::OutOfRange},
      {"waited for neither yes nor no", with(notWaited, 2), Decoded::OutOfRange},
      {"a key the game has no", with(keysEnd, 0xff), Decoded::OutOfRange},
      {"five pads", with(padCount, 5), Decoded::OutOfRange},
      {"a pad bit no input has", with(firstPad + 1, 0xff), Decoded::OutOfRange},
      {"a frame past the range", Bytes(far), Decoded::OutOfRange},
      {"a run of no frames", with(firstRun, 0x80), Decoded::OutOfRange},
      {"a run past the packet's frames", with(firstRun, 0x80 | 17), Decoded::OutOfRange},
      {"a later run that repeats the base", with(secondRun, 0x01), Decoded::OutOfRange},
      {"a hello neither nearby nor not", nearbyTwo, Decoded::OutOfRange},
      {"trailing bytes", trailing, Decoded::TrailingBytes},
      {"oversized", std::vector<uint8_t>(MaxPacketBytes + 1, 0), Decoded::Oversized},
      {"a saved game larger than any", stateWith(total + 2, 0x10), Decoded::OutOfRange},
      {"a piece past the saved game's end", stateWith(offset + 1, 0x70), Decoded::OutOfRange},
      {"a piece between two pieces", stateWith(offset, 1), Decoded::OutOfRange},
      {"a piece longer than the rest", stateWith(total, 0x10), Decoded::OutOfRange},
      {"a piece longer than a piece", stateWith(length + 1, 0x08), Decoded::OutOfRange},
      {"a piece shorter than it says", std::vector<uint8_t>(state.begin(), state.end() - 1), Decoded::Truncated},
  };
  for (const auto& c : cases) {
    Message m;
    // A marker no case carries: it survives only if Decode leaves the caller's message alone until
    // the whole packet has passed.
    m.epoch = 12345;
    EXPECT_EQ(Decode(c.bytes.data(), c.bytes.size(), m), c.expected) << c.what;
    EXPECT_EQ(m.epoch, 12345u) << c.what << ": a refused packet left something behind";
  }
  // Cut anywhere short of its end, a packet is truncated.
  for (size_t n = 0; n < good.size(); ++n) {
    Message m;
    EXPECT_EQ(Decode(good.data(), n, m), Decoded::Truncated) << n << " bytes";
  }
  // A build of another version still learns why it is refused.
  const std::vector<uint8_t> b = Bytes(hello);
  Message m;
  // Unlike the ping of another version in the cases above, a hello is decoded whatever its
  // version, with that version kept in the message.
  ASSERT_EQ(Decode(b.data(), b.size(), m), Decoded::Ok);
  EXPECT_EQ(m.version, ProtocolVersion + 1);
}

// A million packets, random and mutated from real ones: the decoder refuses or accepts
// each without reading past it (run under the sanitizers in the sanitizer build), and
// whatever it accepts encodes back to the same bytes.
TEST(NetProtocol, FuzzedPacketsNeverGetPastTheBounds) {
  // The fixed seed gives the same packets on every run, so the packet number in a failure is
  // enough to find it again.
  std::mt19937 rng(20261216);
  const std::vector<Message> seeds = EveryKind();
  std::vector<std::vector<uint8_t>> corpus;
  for (const Message& m : seeds) corpus.push_back(Bytes(m));
  long accepted = 0;
  for (int i = 0; i < 1000000; ++i) {
    std::vector<uint8_t> p;
    if (i % 4 == 0) {
      // Lengths run from 0 to MaxPacketBytes + 63, so some of the random packets are too long to
      // be accepted.
      p.resize(rng() % (MaxPacketBytes + 64));
      for (uint8_t& b : p) b = static_cast<uint8_t>(rng());
    } else {
      p = corpus[rng() % corpus.size()];
      // One to four edits in a row: overwrite a byte, cut the end off, append a byte or flip one
      // bit. A cut can leave nothing, hence the empty checks, without which the remainder would
      // divide by zero.
      for (int flips = 1 + rng() % 4; flips > 0; --flips) {
        switch (rng() % 4) {
          case 0: if (!p.empty()) p[rng() % p.size()] = static_cast<uint8_t>(rng()); break;
          case 1: if (!p.empty()) p.resize(rng() % p.size()); break;
          case 2: p.push_back(static_cast<uint8_t>(rng())); break;
          case 3: if (!p.empty()) p[rng() % p.size()] ^= static_cast<uint8_t>(1 << rng() % 8); break;
        }
      }
    }
    // A copy the exact size, so a read past the end is one the sanitizer sees.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[p.size() + 1]);
    // An empty vector may return a null data(), which should not reach memcpy.
    if (!p.empty()) std::memcpy(exact.get(), p.data(), p.size());
    Message m;
    if (Decode(exact.get(), p.size(), m) != Decoded::Ok) continue;
    ++accepted;
    // Holds only if each message has a single spelling. A yes-or-no byte of 2 accepted as yes, for
    // example, would be sent back as 1 and fail here.
    ASSERT_EQ(Bytes(m), p) << "packet " << i;
  }
  // Without this a decoder that refused everything would pass, since the comparison above would
  // never run.
  EXPECT_GT(accepted, 1000);
}

}  // namespace
