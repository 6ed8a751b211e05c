// The one music channel over the kit's mixer in test mode.
#include "shell/music.h"
#include "tests/kit_session.h"

namespace {
using namespace shell;

struct MusicChannel : KitSession {
  Music music;
  std::string title, match;
  void SetUp() override {
    KitSession::SetUp();
    title = WriteWav("title.wav", Ramp(4800, 1));                  // 0, 1, 2, ...
    match = WriteWav("match.wav", std::vector<int16_t>(4800, -5));  // told apart by its sign
  }
  int FirstSampleOfNextFrame() {
    KitClearMixedAudio();
    PresentFrame();
    return KitMixedAudio().at(0);
  }
};

TEST_F(MusicChannel, TheMatchTrackWaitsWhileTheTitlePlays) {
  PlayMusic(music, {title.c_str(), 4000});
  const int titleHandle = music.musicHandle;
  ASSERT_EQ(music.musicState, MusicPlaying);
  PresentFrame();
  PlayMusic(music, {match.c_str(), 6857});
  EXPECT_EQ(music.musicHandle, titleHandle);
  EXPECT_EQ(music.musicState, MusicPlaying);
  EXPECT_EQ(FirstSampleOfNextFrame(), 800) << "the title goes on undisturbed";
  EXPECT_EQ(KitSoundLog().size(), 1u) << "nothing else started";
}

TEST_F(MusicChannel, AMissingTitleTrackBlocksMusicUntilStopMusic) {
  PlayMusic(music, {(dir / "missing.OGG").string().c_str(), 4000});
  EXPECT_EQ(music.musicState, MusicLoaded);
  EXPECT_EQ(music.musicHandle, -1);
  PlayMusic(music, {title.c_str(), 4000});  // not retried, nor replaced
  EXPECT_EQ(music.musicHandle, -1);
  EXPECT_EQ(FirstSampleOfNextFrame(), 0);
  EXPECT_TRUE(KitSoundLog().empty());

  StopMusic(music);
  EXPECT_EQ(music.musicState, MusicNone);
  PlayMusic(music, {match.c_str(), 6857});
  EXPECT_EQ(music.musicState, MusicPlaying);
  EXPECT_EQ(FirstSampleOfNextFrame(), -5);
}

TEST_F(MusicChannel, StopThenPlayRestartsFromTheBeginning) {
  PlayMusic(music, {title.c_str(), 4000});
  for (int i = 0; i < 3; ++i) PresentFrame();
  const int old = music.musicHandle;
  StopMusic(music);
  EXPECT_EQ(IsSoundPlaying(old), 0);
  StopMusic(music);  // twice: the freed handle does nothing
  PlayMusic(music, {title.c_str(), 4000});
  EXPECT_NE(music.musicHandle, old);
  EXPECT_EQ(FirstSampleOfNextFrame(), 0);
  EXPECT_EQ(IsSoundPlaying(music.musicHandle), 1);
}
}  // namespace
