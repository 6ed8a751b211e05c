// Every file the game loads, relative to the data folder, with the frame layout of the
// strips and the loop points of the music. The game loads by this table and the asset
// generator writes by it, so the two can never disagree.
#pragma once

#include "shell/texts.h"

namespace shell {

struct PictureFile {
  const char* path;
  const char* english = nullptr;  // a picture that carries words has an English twin
};

// A picture cut into frames left to right, then top to bottom.
struct StripFile {
  const char* path;
  int frames, columns, rows, frameWidth, frameHeight;
};

struct SoundFile {
  const char* path;
};

struct MusicFile {
  const char* path;
  int loopStartMs;  // a looping play goes on from here when it reaches the end
};

namespace files {

constexpr PictureFile Top = {"Image/BackGround/Top.png"};
constexpr PictureFile Dots = {"Image/BackGround/dots.png"};
constexpr PictureFile WhiteOut = {"Image/BackGround/WhiteOut.png"};
constexpr PictureFile PlayerSigns[4] = {
    {"Image/Etc/player_sign/player_sign1_big.png"},
    {"Image/Etc/player_sign/player_sign2_big.png"},
    {"Image/Etc/player_sign/player_sign3_big.png"},
    {"Image/Etc/player_sign/player_sign4_big.png"},
};
// GameStart, Config, Option, Exit.
constexpr PictureFile Menus[4] = {
    {"Image/Meny/GameStart.png", "en/Image/Meny/GameStart.png"},
    {"Image/Meny/Config.png", "en/Image/Meny/Config.png"},
    {"Image/Meny/Option.png", "en/Image/Meny/Option.png"},
    {"Image/Meny/Exit.png", "en/Image/Meny/Exit.png"},
};
constexpr PictureFile Select = {"Image/Meny/Select.png"};
// The online screen's heading and its entries: Host, Join, Watch, Recordings, Back.
constexpr PictureFile OnlineTitle = {"Image/Online/Title.png", "en/Image/Online/Title.png"};
constexpr int OnlineEntryCount = 6;
constexpr PictureFile OnlineEntries[OnlineEntryCount] = {
    {"Image/Online/Host.png", "en/Image/Online/Host.png"},
    {"Image/Online/Join.png", "en/Image/Online/Join.png"},
    {"Image/Online/Watch.png", "en/Image/Online/Watch.png"},
    {"Image/Online/Recordings.png", "en/Image/Online/Recordings.png"},
    {"Image/Online/Phones.png", "en/Image/Online/Phones.png"},
    {"Image/Online/Back.png", "en/Image/Online/Back.png"},
};
constexpr PictureFile ConfigRows[4] = {
    {"Image/Meny/Config0.png", "en/Image/Meny/Config0.png"},
    {"Image/Meny/Config1.png", "en/Image/Meny/Config1.png"},
    {"Image/Meny/Config2.png", "en/Image/Meny/Config2.png"},
    {"Image/Meny/Config3.png", "en/Image/Meny/Config3.png"},
};
constexpr PictureFile Logo = {"Image/Etc/logo.png"};
constexpr PictureFile TitlePause = {"Image/Etc/TitlePause.png", "en/Image/Etc/TitlePause.png"};
constexpr PictureFile GameFinish = {"Image/Etc/GameFinish.png", "en/Image/Etc/GameFinish.png"};
constexpr PictureFile Winner = {"Image/Etc/winner.png", "en/Image/Etc/winner.png"};
constexpr PictureFile Loser = {"Image/Etc/loser.png", "en/Image/Etc/loser.png"};
// The countdown's 1, 2 and 3.
constexpr PictureFile Numbers[3] = {
    {"Image/Etc/number/one.png"}, {"Image/Etc/number/two.png"}, {"Image/Etc/number/three.png"}};
// The forecast notice of each event type.
constexpr PictureFile Notices[6] = {
    {"Image/notice/notice_0.png", "en/Image/notice/notice_0.png"},
    {"Image/notice/notice_1.png", "en/Image/notice/notice_1.png"},
    {"Image/notice/notice_2.png", "en/Image/notice/notice_2.png"},
    {"Image/notice/notice_3.png", "en/Image/notice/notice_3.png"},
    {"Image/notice/notice_4.png", "en/Image/notice/notice_4.png"},
    {"Image/notice/notice_5.png", "en/Image/notice/notice_5.png"},
};

constexpr StripFile Digits = {"Image/Etc/suuji.png", 11, 11, 1, 25, 41};  // 0..9 and the separator
constexpr StripFile SmallDigits = {"Image/Etc/suuji2.png", 10, 10, 1, 13, 22};
constexpr StripFile Characters[4] = {
    {"Image/Character/Sairel.png", 16, 4, 4, 20, 28},
    {"Image/Character/Bonvik.png", 16, 4, 4, 20, 28},
    {"Image/Character/Tullane.png", 16, 4, 4, 20, 28},
    {"Image/Character/Wendra.png", 16, 4, 4, 20, 28},
};
constexpr StripFile ClaimEffect = {"Image/Animation/収束.png", 200, 10, 20, 256, 256};
// Each seat's own mark, so seats are told apart without their colours: over a cell of
// the arena, a cell of the mini-map, and beside a unit or leader.
constexpr StripFile CellPatterns = {"Image/Pattern/cell.png", 4, 4, 1, 25, 25};
constexpr StripFile MapPatterns = {"Image/Pattern/map.png", 4, 4, 1, 9, 9};
constexpr StripFile SeatMarks = {"Image/Pattern/mark.png", 4, 4, 1, 13, 13};

constexpr SoundFile Cancel = {"SE/Quenfarキャンセル.WAV"};
constexpr SoundFile Cursor = {"SE/Quenfarカーソル移動.WAV"};
constexpr SoundFile Decide = {"SE/Quenfar決定.WAV"};
constexpr SoundFile Crystal = {"SE/雪の結晶.WAV"};
constexpr SoundFile Signal = {"SE/signal.mp3"};
constexpr SoundFile Alarm = {"SE/alarm_2.mp3"};
constexpr SoundFile Whistle = {"SE/whistle.mp3"};
constexpr SoundFile Fanfare = {"SE/Quenfar勝者決定!.OGG"};
constexpr SoundFile Event = {"SE/Quenfarイベント.WAV"};

constexpr MusicFile TitleMusic = {"BGM/Quenfar、開宴.OGG", 4000};
constexpr MusicFile MatchMusic = {"BGM/Quenfar、夏の陣.OGG", 6857};

}  // namespace files

// The file of a picture in a language: a picture that carries words has one per language.
constexpr const char* PicturePath(PictureFile file, Language language) {
  return language == Language::English && file.english ? file.english : file.path;
}

}  // namespace shell
