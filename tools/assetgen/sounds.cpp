#include "tools/assetgen/sounds.h"

#include "shell/music.h"
#include "tools/assetgen/music.h"

namespace assetgen {

namespace {

// Effects peak a little lower than the limit: lossy encoding adds overshoot.
constexpr float EffectPeakDb = -3.0f;
// The music sits lower, so effects play clearly over it.
constexpr float MusicPeakDb = -6.0f;

SoundAsset Effect(const char* path, Clip clip) {
  Normalise(clip, EffectPeakDb);
  return {path, clip, 0};
}

SoundAsset Music(const char* path, const Song& song) {
  Clip clip = RenderSong(song);
  Normalise(clip, MusicPeakDb);
  return {path, clip, song.loopStartMs};
}

}  // namespace

std::vector<SoundAsset> MakeSounds() {
  return {
      Effect("SE/Quenfarキャンセル.WAV", CancelEffect()),
      Effect("SE/Quenfarカーソル移動.WAV", CursorEffect()),
      Effect("SE/Quenfar決定.WAV", DecideEffect()),
      Effect("SE/雪の結晶.WAV", CrystalEffect()),
      Effect("SE/signal.mp3", SignalEffect()),
      Effect("SE/alarm_2.mp3", AlarmEffect()),
      Effect("SE/whistle.mp3", WhistleEffect()),
      Effect("SE/Quenfar勝者決定!.OGG", FanfareEffect()),
      Effect("SE/Quenfarイベント.WAV", EventEffect()),
      Music(TitleMusicPath, TitleSong()),
      Music(MatchMusicPath, MatchSong()),
  };
}

}  // namespace assetgen
