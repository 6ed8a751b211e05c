// Sound files decoded once for the whole run: later loads share the samples.
#include <filesystem>

#include "tests/kit_session.h"

namespace {
using SoundPreload = KitSession;

TEST_F(SoundPreload, LaterLoadsShareTheSamplesWithoutReadingTheFileAgain) {
  const std::string path = WriteWav("track.wav", Ramp(4800));
  ASSERT_EQ(PreloadSoundFile(path.c_str()), 0);
  EXPECT_EQ(PreloadSoundFile(path.c_str()), 0) << "a second preload changes nothing";
  std::filesystem::remove(path);  // only the kept samples can play now

  const int first = LoadSoundFile(path.c_str(), 1, -1);
  const int second = LoadSoundFile(path.c_str(), 1, -1);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  EXPECT_NE(first, second);
  StartSound(first, PlayOnce, 1);
  KitSession::Frame();
  StartSound(second, PlayOnce, 1);
  KitSession::Frame();
  // One frame is 800 samples: the first play is 800 in when the second starts.
  const std::vector<int> left = MixedLeft();
  ASSERT_EQ(left.size(), 1600u);
  EXPECT_EQ(left[0], 0);
  EXPECT_EQ(left[799], 799);
  EXPECT_EQ(left[800], 800 + 0);
  EXPECT_EQ(left[1599], 1599 + 799);

  // Freeing one sound leaves the samples to the other and to later loads.
  FreeSound(first, 0);
  KitClearMixedAudio();
  KitSession::Frame();
  EXPECT_EQ(MixedLeft().at(0), 800);
  EXPECT_GE(LoadSoundFile(path.c_str(), 1, -1), 0);
}

TEST_F(SoundPreload, FilesThatCannotPlayAreRefusedAndNothingOutlivesTheKit) {
  const std::string noSound = WriteFile("text.wav", "no sound at all");
  const std::string broken = WriteFile("broken.wav", std::string("RIFF\x10\0\0\0WAVEfmt ", 16));
  for (const std::string& path : {(dir / "missing.wav").string(), noSound, broken}) {
    EXPECT_EQ(PreloadSoundFile(path.c_str()), -1) << path;
    EXPECT_EQ(LoadSoundFile(path.c_str(), 1, -1), -1) << path;
  }
  EXPECT_EQ(PreloadSoundFile(nullptr), -1);

  const std::string path = WriteWav("kept.wav", Ramp(100));
  ASSERT_EQ(PreloadSoundFile(path.c_str()), 0);
  std::filesystem::remove(path);
  EndKit();
  ASSERT_EQ(StartKit(), 0) << KitError();
  EXPECT_EQ(LoadSoundFile(path.c_str(), 1, -1), -1) << "the samples went with the kit";
}
}  // namespace
