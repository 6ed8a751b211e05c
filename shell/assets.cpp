/*
 * Pairs each file of the asset table with the handle it fills, then walks those lists either to
 * load the files or to check that they can be read. Because loading and checking share the lists,
 * a file added to one of them is covered by both. Picture paths are chosen while the list is
 * built, so the language in Assets must be set before LoadImages runs.
 */
#include "shell/assets.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/kit.h"

namespace shell {

// The entries point into `a`, so it must outlive the list and stay in place. In English, Menus[0]
// gives its en/ path, while Top has no twin and keeps its one path.
std::vector<PictureLoad> PictureLoads(Assets& a) {
  std::vector<PictureLoad> list;
  auto single = [&](int& handle, PictureFile f) {
    list.push_back({&handle, PicturePath(f, a.language), 0, 0, 0, 0, 0});
  };
  // `handles` needs room for f.frames entries: ClaimEffect is 10 columns by 20 rows, 200 frames,
  // which matches EffectFrames.
  auto strip = [&](int* handles, StripFile f) {
    list.push_back({handles, f.path, f.frames, f.columns, f.rows, f.frameWidth, f.frameHeight});
  };
  single(a.topImage, files::Top);
  single(a.dotsImage, files::Dots);
  single(a.whiteOutImage, files::WhiteOut);
  for (int i = 0; i < 4; ++i) single(a.playerSignImages[i], files::PlayerSigns[i]);
  for (int i = 0; i < 4; ++i) single(a.menuImages[i], files::Menus[i]);
  single(a.selectImage, files::Select);
  single(a.onlineTitleImage, files::OnlineTitle);
  for (int i = 0; i < files::OnlineEntryCount; ++i) single(a.onlineEntryImages[i], files::OnlineEntries[i]);
  for (int i = 0; i < 4; ++i) single(a.configRowImages[i], files::ConfigRows[i]);
  single(a.logoImage, files::Logo);
  single(a.titlePauseImage, files::TitlePause);
  single(a.gameFinishImage, files::GameFinish);
  single(a.winnerImage, files::Winner);
  single(a.loserImage, files::Loser);
  for (int i = 0; i < 3; ++i) single(a.numberImages[i], files::Numbers[i]);
  for (int i = 0; i < 6; ++i) single(a.noticeImages[i], files::Notices[i]);
  strip(a.digitImages, files::Digits);
  strip(a.smallDigitImages, files::SmallDigits);
  for (int s = 0; s < 4; ++s) strip(a.characterImages[s], files::Characters[s]);
  strip(a.claimEffectImages, files::ClaimEffect);
  strip(a.cellPatternImages, files::CellPatterns);
  strip(a.mapPatternImages, files::MapPatterns);
  strip(a.seatMarkImages, files::SeatMarks);
  return list;
}

std::vector<SoundLoad> SoundLoads(Assets& a) {
  return {
      {&a.titleMusic, files::TitleMusic.path},
      {&a.cancelSound, files::Cancel.path},   {&a.cursorSound, files::Cursor.path},
      {&a.decideSound, files::Decide.path},   {&a.crystalSound, files::Crystal.path},
      {&a.signalSound, files::Signal.path},   {&a.alarmSound, files::Alarm.path},
      {&a.whistleSound, files::Whistle.path}, {&a.fanfareSound, files::Fanfare.path},
      {&a.eventSound, files::Event.path},
      {&a.matchMusic, files::MatchMusic.path},
  };
}

void LoadImages(Assets& assets) {
  for (const PictureLoad& f : PictureLoads(assets)) {
    if (f.frames == 0)
      *f.handle = LoadPicture(f.path, 0);
    else
      LoadImageStrip(f.path, f.frames, f.columns, f.rows, f.frameWidth, f.frameHeight, f.handle, 0);
  }
}

void LoadSounds(Assets& assets) {
  for (const SoundLoad& f : SoundLoads(assets)) *f.handle = LoadSoundFile(f.path, 3, -1);
  // The lengths are asked for after the loop, which is what fills these handles.
  assets.cursorSoundFrames = GetSoundFrames(assets.cursorSound);
  assets.fanfareSoundFrames = GetSoundFrames(assets.fanfareSound);
}

std::vector<std::string> UnreadableFiles(Assets& assets) {
  std::vector<std::string> paths;
  for (const PictureLoad& f : PictureLoads(assets)) paths.push_back(f.path);
  for (const SoundLoad& f : SoundLoads(assets)) paths.push_back(f.path);
  std::vector<std::string> unreadable;
  // access runs first so that errno can give the reason. It also succeeds on a readable directory,
  // so stat then turns away whatever is not a regular file.
  for (const std::string& path : paths)
    if (access(path.c_str(), R_OK) != 0)
      unreadable.push_back(path + " (" + std::strerror(errno) + ")");
    else if (struct stat st; stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      unreadable.push_back(path + " (not a file)");
  return unreadable;
}

}  // namespace shell
