// The one music channel over the kit's mixer in test mode.
#include "shell/music.h"
#include "tests/kit_session.h"

namespace {
using namespace shell;

struct MusicChannel : KitSession {
  Music music;
  int title = -1, match = -1;
  void SetUp() override {
    KitSession::SetUp();
    title = LoadSoundFile(WriteWav("title.wav", Ramp(4800, 1)).c_str(), 3, -1);  // 0, 1, 2, ...
    match = LoadSoundFile(WriteWav("match.wav", std::vector<int16_t>(4800, -5)).c_str(), 3, -1);  // by its sign
  }
  int FirstSampleOfNextFrame() {
    KitClearMixedAudio();
    PresentFrame();
    return KitMixedAudio().at(0);
  }
};

TEST_F(MusicChannel, TheMatchTrackWaitsWhileTheTitlePlays) {
  PlayMusic(music, title, 4000);
  const int titleHandle = music.musicHandle;
  ASSERT_EQ(music.musicState, MusicPlaying);
  PresentFrame();
  PlayMusic(music, match, 6857);
  EXPECT_EQ(music.musicHandle, titleHandle);
  EXPECT_EQ(music.musicState, MusicPlaying);
  EXPECT_EQ(FirstSampleOfNextFrame(), 800) << "the title goes on undisturbed";
  EXPECT_EQ(KitSoundLog().size(), 1u) << "nothing else started";
}

TEST_F(MusicChannel, AMissingTitleTrackBlocksMusicUntilStopMusic) {
  PlayMusic(music, LoadSoundFile((dir / "missing.OGG").string().c_str(), 3, -1), 4000);
  EXPECT_EQ(music.musicState, MusicLoaded);
  EXPECT_EQ(music.musicHandle, -1);
  PlayMusic(music, title, 4000);  // not retried, nor replaced
  EXPECT_EQ(music.musicHandle, -1);
  EXPECT_EQ(FirstSampleOfNextFrame(), 0);
  EXPECT_TRUE(KitSoundLog().empty());

  StopMusic(music);
  EXPECT_EQ(music.musicState, MusicNone);
  PlayMusic(music, match, 6857);
  EXPECT_EQ(music.musicState, MusicPlaying);
  EXPECT_EQ(FirstSampleOfNextFrame(), -5);
}

// A track is decoded once and kept: stopped, it is halted, and the next start plays it
// from its first sample in the very frame that starts it.
TEST_F(MusicChannel, StopThenPlayRestartsFromTheBeginning) {
  PlayMusic(music, title, 4000);
  for (int i = 0; i < 3; ++i) PresentFrame();
  StopMusic(music);
  EXPECT_EQ(IsSoundPlaying(title), 0);
  StopMusic(music);  // twice does nothing more
  PlayMusic(music, title, 4000);
  EXPECT_EQ(music.musicHandle, title);
  EXPECT_EQ(FirstSampleOfNextFrame(), 0);
  EXPECT_EQ(IsSoundPlaying(music.musicHandle), 1);
}
}  // namespace
