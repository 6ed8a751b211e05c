// The handles of every picture and sound the game loads at start-up, in one record
// that lives for the whole run. A handle of -1 means loading failed; drawing or
// playing it does nothing, so nobody tests it.
#pragma once

#include <string>
#include <vector>

#include "shell/asset_table.h"
#include "shell/texts.h"

namespace shell {

constexpr int EffectFrames = 200;

struct Assets {
  // How this machine shows the game; never part of the game's state, so machines that
  // show it differently still play one game.
  Language language = Language::Japanese;  // of the words, drawn and pictured
  bool patterns = false;                   // seats marked by shape as well as colour

  // Pictures.
  int topImage = -1;       // background of the match and the entry screen
  int dotsImage = -1;      // background of the title, options and key configuration
  int whiteOutImage = -1;  // the white flash of the title intro
  int playerSignImages[4] = {-1, -1, -1, -1};
  int menuImages[4] = {-1, -1, -1, -1};  // GameStart, Config, Option, Exit
  int selectImage = -1;                  // highlight behind the current title menu entry
  int onlineTitleImage = -1;
  int onlineEntryImages[files::OnlineEntryCount] = {-1, -1, -1, -1, -1};
  int configRowImages[4] = {-1, -1, -1, -1};
  int logoImage = -1;
  int titlePauseImage = -1;
  int gameFinishImage = -1;
  int winnerImage = -1;
  int loserImage = -1;
  int numberImages[3] = {-1, -1, -1};              // countdown 1, 2, 3
  int noticeImages[6] = {-1, -1, -1, -1, -1, -1};  // forecast notice per event type

  // Strips.
  int digitImages[11] = {};       // timer digits 0..9, 10 the separator
  int smallDigitImages[10] = {};  // reserve counter digits
  int characterImages[4][16] = {};
  int claimEffectImages[EffectFrames] = {};
  int cellPatternImages[4] = {};  // per seat
  int mapPatternImages[4] = {};
  int seatMarkImages[4] = {};

  // Sound effects.
  int cancelSound = -1;
  int cursorSound = -1;
  int decideSound = -1;
  int crystalSound = -1;
  int signalSound = -1;
  int alarmSound = -1;
  int whistleSound = -1;
  int fanfareSound = -1;
  int eventSound = -1;
  // Lengths in frames of the sounds whose end the finish tally waits for: known from
  // loading, so the tally never asks the sound device.
  int cursorSoundFrames = 0;
  int fanfareSoundFrames = 0;

  // The music, decoded once at start-up so a track starts in the frame that asks for it.
  int titleMusic = -1;
  int matchMusic = -1;
};

// What a handle is loaded from; the game's whole list, pictures first, the pictures
// that carry words in the language of `assets`.
struct PictureLoad {
  int* handle;  // a strip fills one handle per frame
  const char* path;
  int frames, columns, rows, frameWidth, frameHeight;  // frames 0: a single picture
};
struct SoundLoad {
  int* handle;
  const char* path;
};
std::vector<PictureLoad> PictureLoads(Assets& assets);
std::vector<SoundLoad> SoundLoads(Assets& assets);

void LoadImages(Assets& assets);
// The title track first, then the effects, then the match track: decodes run in this
// order, and the title track is the first one heard.
void LoadSounds(Assets& assets);

// Every file of the asset table that cannot be read, with the reason; the game runs
// without them, but says which they are.
std::vector<std::string> UnreadableFiles(Assets& assets);

}  // namespace shell
