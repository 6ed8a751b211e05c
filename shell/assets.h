// Every picture and sound the game loads at start-up, held in global handles for the
// whole run, and the one music channel. A handle of -1 means loading failed; drawing
// or playing it does nothing, so nobody tests it.
#pragma once

// Pictures.
extern int TopImage;         // background of the match and the entry screen
extern int DotsImage;        // background of the title, options and key configuration
extern int WhiteOutImage;    // the white flash of the title intro
extern int PlayerSignImages[4];
extern int MenuImages[4];    // GameStart, Config, Option, Exit
extern int SelectImage;      // highlight behind the current title menu entry
extern int ConfigRowImages[4];
extern int LogoImage;
extern int TitlePauseImage;
extern int GameFinishImage;
extern int WinnerImage;
extern int LoserImage;
extern int NumberImages[3];  // countdown 1, 2, 3
extern int NoticeImages[6];  // forecast notice per event type

// Image strips.
extern int DigitImages[11];       // timer digits 0..9, 10 the separator
extern int SmallDigitImages[10];  // reserve counter digits
extern int CharacterImages[4][16];
constexpr int EffectFrames = 200;
extern int ClaimEffectImages[EffectFrames];

// Sound effects.
extern int CancelSound;
extern int CursorSound;
extern int DecideSound;
extern int CrystalSound;
extern int SignalSound;
extern int AlarmSound;
extern int WhistleSound;
extern int FanfareSound;
extern int EventSound;

// Every file the game loads, relative to the data folder, with the handle it fills.
// frames 0: a single picture; otherwise a strip cut into frames.
struct PictureFile {
  int* handle;
  const char* path;
  int frames, columns, rows, frameWidth, frameHeight;
};
struct SoundFile {
  int* handle;
  const char* path;
};
extern const PictureFile PictureFiles[];
extern const int PictureFileCount;
extern const SoundFile SoundFiles[];
extern const int SoundFileCount;

void LoadImages();
void LoadSounds();
