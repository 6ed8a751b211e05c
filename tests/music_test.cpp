// The one music channel over the kit's mixer in test mode.
#include "shell/music.h"
#include "tests/kit_session.h"

namespace {
struct Music : KitSession {
  std::string title, match;
  void SetUp() override {
    KitSession::SetUp();
    MusicHandle = -1;
    MusicState = MusicNone;
    title = WriteWav("title.wav", Ramp(4800, 1));                  // 0, 1, 2, ...
    match = WriteWav("match.wav", std::vector<int16_t>(4800, -5));  // told apart by its sign
  }
  int FirstSampleOfNextFrame() {
    KitClearMixedAudio();
    PresentFrame();
    return KitMixedAudio().at(0);
  }
};

TEST_F(Music, TheMatchTrackWaitsWhileTheTitlePlays) {
  PlayMusic(title.c_str(), 4000);
  const int titleHandle = MusicHandle;
  ASSERT_EQ(MusicState, MusicPlaying);
  PresentFrame();
  PlayMusic(match.c_str(), 6857);
  EXPECT_EQ(MusicHandle, titleHandle);
  EXPECT_EQ(MusicState, MusicPlaying);
  EXPECT_EQ(FirstSampleOfNextFrame(), 800) << "the title goes on undisturbed";
  EXPECT_EQ(KitSoundLog().size(), 1u) << "nothing else started";
}

TEST_F(Music, AMissingTitleTrackBlocksMusicUntilStopMusic) {
  PlayMusic((dir / "missing.OGG").string().c_str(), 4000);
  EXPECT_EQ(MusicState, MusicLoaded);
  EXPECT_EQ(MusicHandle, -1);
  PlayMusic(title.c_str(), 4000);  // not retried, nor replaced
  EXPECT_EQ(MusicHandle, -1);
  EXPECT_EQ(FirstSampleOfNextFrame(), 0);
  EXPECT_TRUE(KitSoundLog().empty());

  StopMusic();
  EXPECT_EQ(MusicState, MusicNone);
  PlayMusic(match.c_str(), 6857);
  EXPECT_EQ(MusicState, MusicPlaying);
  EXPECT_EQ(FirstSampleOfNextFrame(), -5);
}

TEST_F(Music, StopThenPlayRestartsFromTheBeginning) {
  PlayMusic(title.c_str(), 4000);
  for (int i = 0; i < 3; ++i) PresentFrame();
  const int old = MusicHandle;
  StopMusic();
  EXPECT_EQ(IsSoundPlaying(old), 0);
  StopMusic();  // twice: the freed handle does nothing
  PlayMusic(title.c_str(), 4000);
  EXPECT_NE(MusicHandle, old);
  EXPECT_EQ(FirstSampleOfNextFrame(), 0);
  EXPECT_EQ(IsSoundPlaying(MusicHandle), 1);
}
}  // namespace
