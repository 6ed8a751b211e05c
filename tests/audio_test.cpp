/*
 * Checks voices, loops, volume, the sound log and decoding by comparing mixed samples with values
 * worked out by hand. The session tests mostly write a small WAV, load it, start it and call
 * PresentFrame, which mixes 800 samples for MixedLeft to read. Ramps make each sample tell its own
 * position, while flat sounds show how many voices add up or how loud they are. The last test
 * drives the mixer's own functions on a bare Sound, without a session.
 */
#include <cmath>

#include "platform/mixer.h"
#include "tests/kit_session.h"

namespace {
constexpr int FrameSamples = 800;  // one frame of the loop at 48000 Hz

using Audio = KitSession;

TEST_F(Audio, AFourthPlayTakesOverTheOldestVoice) {
  const int ramp = LoadSoundFile(WriteWav("ramp.wav", Ramp(48000, 4)).c_str(), 3, -1);
  ASSERT_GE(ramp, 0);
  for (int i = 0; i < 3; ++i) {  // voices start at frames 0, 1 and 2
    StartSound(ramp, PlayOnce, 1);
    PresentFrame();
  }
  // Dropping the three frames mixed so far makes index 0 the first sample after the fourth play.
  // By now the voices stand at samples 2400, 1600 and 800; restarting the first gives 2400 / 4 =
  // 600, while replacing the newest would give 1000.
  KitClearMixedAudio();
  StartSound(ramp, PlayOnce, 1);
  PresentFrame();
  // The newest two are 800 and 1600 samples in; the fourth play restarted the oldest.
  EXPECT_EQ(MixedLeft()[0], (1600 + 800 + 0) / 4);

  const int flat = LoadSoundFile(WriteWav("flat.wav", std::vector<int16_t>(4800, 1000)).c_str(), 3, -1);
  KitClearMixedAudio();
  // The ramp's voices would otherwise add to the flat sound's. Five plays at 1000 each would reach
  // 5000 without the limit.
  HaltSound(ramp);
  for (int i = 0; i < 5; ++i) StartSound(flat, PlayOnce, 1);
  PresentFrame();
  EXPECT_EQ(MixedLeft()[0], 3000) << "at most three voices overlap";
}

TEST_F(Audio, ALoopingSoundContinuesAtItsLoopStartSampleExact) {
  // 1000 frames; the loop starts at 10 ms = frame 480.
  const int s = LoadSoundFile(WriteWav("loop.wav", Ramp(1000)).c_str(), 3, -1);
  ASSERT_GE(s, 0);
  SetLoopStart(10, s);
  StartSound(s, PlayLoop, 1);
  // Four frames give 3200 samples: the first pass of 1000, then four full cycles of 520 and 120
  // samples of a fifth, so the wrap is also checked across frame boundaries.
  for (int i = 0; i < 4; ++i) PresentFrame();
  const std::vector<int> out = MixedLeft();
  ASSERT_EQ(out.size(), 4u * FrameSamples);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(out[i], i);
  // From then on the track cycles through frames 480..999 without a gap.
  for (size_t i = 1000; i < out.size(); ++i) ASSERT_EQ(out[i], 480 + static_cast<int>((i - 1000) % 520)) << i;
  EXPECT_EQ(IsSoundPlaying(s), 1);
}

TEST_F(Audio, LoopStartPastTheEndLoopsTheWholeSound) {
  const int s = LoadSoundFile(WriteWav("short.wav", Ramp(100)).c_str(), 3, -1);
  // 5000 ms is frame 240000, far beyond the 100 in the file. The loop then restarts at 0, so
  // output 250 is sample 250 % 100 = 50.
  SetLoopStart(5000, s);
  StartSound(s, PlayLoop, 1);
  PresentFrame();
  const std::vector<int> out = MixedLeft();
  EXPECT_EQ(out[100], 0);
  EXPECT_EQ(out[250], 50);
}

TEST_F(Audio, VolumeFollowsTheDecibelCurve) {
  const int s = LoadSoundFile(WriteWav("flat.wav", std::vector<int16_t>(4800, 10000)).c_str(), 3, -1);
  struct Case {
    int volume;
    double dB;
  };
  // The curve is 50 * log10(volume / 255) dB: 102 gives about -19.9 dB, taking 10000 down to about
  // 1012, and 200 gives about -5.3 dB.
  for (const Case c : {Case{255, 0.0}, Case{102, 50 * std::log10(102 / 255.0)}, Case{200, 50 * std::log10(200 / 255.0)}}) {
    SetSoundVolume(c.volume, s);
    KitClearMixedAudio();
    StartSound(s, PlayOnce, 1);
    PresentFrame();
    // Without the halt, this play would still be sounding and add to the next case's first sample.
    HaltSound(s);
    EXPECT_NEAR(20 * std::log10(MixedLeft()[0] / 10000.0), c.dB, 0.05) << c.volume;
  }
  EXPECT_NEAR(50 * std::log10(102 / 255.0), -20, 0.2);
  // Zero has no finite decibel value, so it is checked apart from the curve.
  SetSoundVolume(0, s);
  KitClearMixedAudio();
  StartSound(s, PlayOnce, 1);
  PresentFrame();
  EXPECT_EQ(MixedLeft()[0], 0);
  EXPECT_EQ(IsSoundPlaying(s), 1) << "a silent sound still plays out its length";
}

TEST_F(Audio, PlayingFollowsTheLengthAndTheLogRecordsStartsAndStops) {
  const int s = LoadSoundFile(WriteWav("s.wav", std::vector<int16_t>(2000, 1)).c_str(), 3, -1);
  EXPECT_EQ(IsSoundPlaying(s), 0);
  StartSound(s, PlayOnce, 1);
  std::vector<int> playing;
  for (int i = 0; i < 4; ++i) {
    PresentFrame();
    playing.push_back(IsSoundPlaying(s));
  }
  EXPECT_EQ(playing, (std::vector<int>{1, 1, 0, 0}));  // 2000 samples end in the third frame

  StartSound(s, PlayLoop, 1);
  PresentFrame();
  HaltSound(s);
  EXPECT_EQ(IsSoundPlaying(s), 0);
  HaltSound(s);  // halting a silent sound logs nothing more
  // Log frames count from 0. The first play runs out by itself in frame 2, and that end is logged
  // like a halt; the loop starts after four frames and is halted after five.
  const auto& log = KitSoundLog();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_TRUE(log[0].start && log[0].frame == 0 && log[0].sound == s);
  EXPECT_TRUE(!log[1].start && log[1].frame == 2);
  EXPECT_TRUE(log[2].start && log[2].frame == 4);
  EXPECT_TRUE(!log[3].start && log[3].frame == 5);
}

TEST_F(Audio, BadFilesAndBadHandlesDoNothing) {
  const std::string broken[] = {
      (dir / "missing.wav").string(),
      WriteFile("empty.wav", ""),
      WriteFile("corrupt.wav", "RIFF\x10\0\0\0WAVEjunkjunkjunk"),
      WriteFile("corrupt.ogg", "OggS this is not vorbis at all"),
      WriteFile("corrupt.mp3", "ID3 not an mp3 either, just text"),
  };
  for (const std::string& path : broken) EXPECT_EQ(LoadSoundFile(path.c_str(), 3, -1), -1) << path;

  const int good = LoadSoundFile(WriteWav("good.wav", std::vector<int16_t>(4800, 7)).c_str(), 3, -1);
  ASSERT_GE(good, 0);
  // A negative handle, the one just past the newest, and one far out of range.
  for (int handle : {-1, good + 1, 12345}) {
    EXPECT_NE(StartSound(handle, PlayOnce, 1), 0);
    EXPECT_EQ(IsSoundPlaying(handle), 0);
    HaltSound(handle);
    SetSoundVolume(10, handle);
    SetLoopStart(10, handle);
    FreeSound(handle, 0);
  }
  // The good sound still plays at its full level of 7, so the calls on bad handles did not touch
  // it.
  StartSound(good, PlayOnce, 1);
  PresentFrame();
  EXPECT_EQ(MixedLeft()[0], 7);

  // A freed handle is dead for good, and the next load does not bring it back.
  FreeSound(good, 0);
  EXPECT_EQ(IsSoundPlaying(good), 0);
  EXPECT_NE(StartSound(good, PlayOnce, 1), 0);
  EXPECT_NE(LoadSoundFile(WriteWav("next.wav", std::vector<int16_t>(10, 1)).c_str(), 3, -1), good);
}

TEST_F(Audio, GeneratedOggAndMp3Decode) {
  // The game's own tracks, when the asset generator has made them.
  const std::string files[] = {std::string(KOLBRIN_DATA_DIR) + "/BGM/Quenfar、開宴.OGG",
                               std::string(KOLBRIN_DATA_DIR) + "/SE/signal.mp3"};
  for (const std::string& path : files) {
    // The skip leaves the whole test, so a missing first file also leaves the second unchecked.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " not generated";
    const int s = LoadSoundFile(path.c_str(), 3, -1);
    EXPECT_GE(s, 0) << path;
    StartSound(s, PlayOnce, 1);
    EXPECT_EQ(IsSoundPlaying(s), 1);
  }
}
}  // namespace

namespace {
// A background decode, seen by the mixer: plays started before it ends wait silently and
// then begin at their start; a decode that fails ends them.
TEST(MixerDecode, PlaysWaitForThePendingSamplesThenStartAtTheirBeginning) {
  // The buffer holds 8 stereo frames, left and right interleaved, so acc[6] is the left sample of
  // frame 3. Its value 3 shows that the silent wait did not use up any of the sound: 8 frames of
  // progress would have run past all four samples.
  Sound s;
  s.pending = true;
  s.voices.resize(3);
  StartVoice(s, false, 0, 1);
  std::vector<int32_t> acc(2 * 8, 0);
  EXPECT_FALSE(MixSound(s, acc.data(), 8));
  EXPECT_TRUE(AnyVoiceActive(s)) << "a play waiting for its samples counts as playing";
  EXPECT_EQ(acc[0], 0);

  std::vector<int16_t> samples;
  for (int16_t i = 0; i < 4; ++i) samples.insert(samples.end(), {i, i});
  EXPECT_FALSE(FinishDecode(s, samples));
  EXPECT_TRUE(MixSound(s, acc.data(), 8)) << "the play ends after its four frames";
  EXPECT_EQ(acc[0], 0);
  EXPECT_EQ(acc[6], 3);

  Sound broken;
  broken.pending = true;
  broken.voices.resize(3);
  StartVoice(broken, true, 0, 2);
  // Empty samples stand for a failed decode. The result is true because a waiting play was ended,
  // whereas the successful decode above returned false and left its play active.
  EXPECT_TRUE(FinishDecode(broken, {})) << "the waiting play ends";
  EXPECT_FALSE(AnyVoiceActive(broken));
  StartVoice(broken, true, 0, 3);
  EXPECT_FALSE(AnyVoiceActive(broken)) << "a sound that failed to decode never plays";
}
}  // namespace
