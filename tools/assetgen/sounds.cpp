#include "tools/assetgen/sounds.h"

#include "shell/asset_table.h"
#include "tools/assetgen/music.h"

namespace assetgen {

namespace files = shell::files;

namespace {

// Effects peak a little lower than the limit: lossy encoding adds overshoot.
constexpr float EffectPeakDb = -3.0f;
// The music sits lower, so effects play clearly over it.
constexpr float MusicPeakDb = -6.0f;

SoundAsset Effect(shell::SoundFile file, Clip clip) {
  Normalise(clip, EffectPeakDb);
  return {file.path, clip, 0};
}

SoundAsset Music(shell::MusicFile file, const Song& song) {
  Clip clip = RenderSong(song);
  Normalise(clip, MusicPeakDb);
  return {file.path, clip, file.loopStartMs};
}

}  // namespace

std::vector<SoundAsset> MakeSounds() {
  return {
      Effect(files::Cancel, CancelEffect()),
      Effect(files::Cursor, CursorEffect()),
      Effect(files::Decide, DecideEffect()),
      Effect(files::Crystal, CrystalEffect()),
      Effect(files::Signal, SignalEffect()),
      Effect(files::Alarm, AlarmEffect()),
      Effect(files::Whistle, WhistleEffect()),
      Effect(files::Fanfare, FanfareEffect()),
      Effect(files::Event, EventEffect()),
      Music(files::TitleMusic, TitleSong()),
      Music(files::MatchMusic, MatchSong()),
  };
}

}  // namespace assetgen
