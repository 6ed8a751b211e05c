#include "shell/assets.h"

#include "platform/kit.h"

int TopImage = -1, DotsImage = -1, WhiteOutImage = -1;
int PlayerSignImages[4] = {-1, -1, -1, -1};
int MenuImages[4] = {-1, -1, -1, -1};
int SelectImage = -1;
int ConfigRowImages[4] = {-1, -1, -1, -1};
int LogoImage = -1, TitlePauseImage = -1, GameFinishImage = -1, WinnerImage = -1, LoserImage = -1;
int NumberImages[3] = {-1, -1, -1};
int NoticeImages[6] = {-1, -1, -1, -1, -1, -1};
int DigitImages[11];
int SmallDigitImages[10];
int CharacterImages[4][16];
int ClaimEffectImages[EffectFrames];

int CancelSound = -1, CursorSound = -1, DecideSound = -1, CrystalSound = -1, SignalSound = -1,
    AlarmSound = -1, WhistleSound = -1, FanfareSound = -1, EventSound = -1;

// Single pictures first, then strips (frames > 0).
const PictureFile PictureFiles[] = {
    {&TopImage, "Image/BackGround/Top.png", 0, 0, 0, 0, 0},
    {&DotsImage, "Image/BackGround/dots.png", 0, 0, 0, 0, 0},
    {&WhiteOutImage, "Image/BackGround/WhiteOut.png", 0, 0, 0, 0, 0},
    {&PlayerSignImages[0], "Image/Etc/player_sign/player_sign1_big.png", 0, 0, 0, 0, 0},
    {&PlayerSignImages[1], "Image/Etc/player_sign/player_sign2_big.png", 0, 0, 0, 0, 0},
    {&PlayerSignImages[2], "Image/Etc/player_sign/player_sign3_big.png", 0, 0, 0, 0, 0},
    {&PlayerSignImages[3], "Image/Etc/player_sign/player_sign4_big.png", 0, 0, 0, 0, 0},
    {&MenuImages[0], "Image/Meny/GameStart.png", 0, 0, 0, 0, 0},
    {&MenuImages[1], "Image/Meny/Config.png", 0, 0, 0, 0, 0},
    {&MenuImages[2], "Image/Meny/Option.png", 0, 0, 0, 0, 0},
    {&MenuImages[3], "Image/Meny/Exit.png", 0, 0, 0, 0, 0},
    {&SelectImage, "Image/Meny/Select.png", 0, 0, 0, 0, 0},
    {&ConfigRowImages[0], "Image/Meny/Config0.png", 0, 0, 0, 0, 0},
    {&ConfigRowImages[1], "Image/Meny/Config1.png", 0, 0, 0, 0, 0},
    {&ConfigRowImages[2], "Image/Meny/Config2.png", 0, 0, 0, 0, 0},
    {&ConfigRowImages[3], "Image/Meny/Config3.png", 0, 0, 0, 0, 0},
    {&LogoImage, "Image/Etc/logo.png", 0, 0, 0, 0, 0},
    {&TitlePauseImage, "Image/Etc/TitlePause.png", 0, 0, 0, 0, 0},
    {&GameFinishImage, "Image/Etc/GameFinish.png", 0, 0, 0, 0, 0},
    {&WinnerImage, "Image/Etc/winner.png", 0, 0, 0, 0, 0},
    {&LoserImage, "Image/Etc/loser.png", 0, 0, 0, 0, 0},
    {&NumberImages[0], "Image/Etc/number/one.png", 0, 0, 0, 0, 0},
    {&NumberImages[1], "Image/Etc/number/two.png", 0, 0, 0, 0, 0},
    {&NumberImages[2], "Image/Etc/number/three.png", 0, 0, 0, 0, 0},
    {&NoticeImages[0], "Image/notice/notice_0.png", 0, 0, 0, 0, 0},
    {&NoticeImages[1], "Image/notice/notice_1.png", 0, 0, 0, 0, 0},
    {&NoticeImages[2], "Image/notice/notice_2.png", 0, 0, 0, 0, 0},
    {&NoticeImages[3], "Image/notice/notice_3.png", 0, 0, 0, 0, 0},
    {&NoticeImages[4], "Image/notice/notice_4.png", 0, 0, 0, 0, 0},
    {&NoticeImages[5], "Image/notice/notice_5.png", 0, 0, 0, 0, 0},
    {DigitImages, "Image/Etc/suuji.png", 11, 11, 1, 25, 41},
    {SmallDigitImages, "Image/Etc/suuji2.png", 10, 10, 1, 13, 22},
    {CharacterImages[0], "Image/Character/Sairel.png", 16, 4, 4, 20, 28},
    {CharacterImages[1], "Image/Character/Bonvik.png", 16, 4, 4, 20, 28},
    {CharacterImages[2], "Image/Character/Tullane.png", 16, 4, 4, 20, 28},
    {CharacterImages[3], "Image/Character/Wendra.png", 16, 4, 4, 20, 28},
    {ClaimEffectImages, "Image/Animation/収束.png", 200, 10, 20, 256, 256},
};

const SoundFile SoundFiles[] = {
    {&CancelSound, "SE/Quenfarキャンセル.WAV"},
    {&CursorSound, "SE/Quenfarカーソル移動.WAV"},
    {&DecideSound, "SE/Quenfar決定.WAV"},
    {&CrystalSound, "SE/雪の結晶.WAV"},
    {&SignalSound, "SE/signal.mp3"},
    {&AlarmSound, "SE/alarm_2.mp3"},
    {&WhistleSound, "SE/whistle.mp3"},
    {&FanfareSound, "SE/Quenfar勝者決定!.OGG"},
    {&EventSound, "SE/Quenfarイベント.WAV"},
};

const int PictureFileCount = sizeof(PictureFiles) / sizeof(PictureFiles[0]);
const int SoundFileCount = sizeof(SoundFiles) / sizeof(SoundFiles[0]);

void LoadImages() {
  for (int i = 0; i < PictureFileCount; ++i) {
    const PictureFile& f = PictureFiles[i];
    if (f.frames == 0)
      *f.handle = LoadPicture(f.path, 0);
    else
      LoadImageStrip(f.path, f.frames, f.columns, f.rows, f.frameWidth, f.frameHeight, f.handle, 0);
  }
}

void LoadSounds() {
  for (int i = 0; i < SoundFileCount; ++i) *SoundFiles[i].handle = LoadSoundFile(SoundFiles[i].path, 3, -1);
}
