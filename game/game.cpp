#include "game/game.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "shell/assets.h"
#include "game/frame_stats.h"
#include "shell/input.h"
#include "shell/music.h"
#include "shell/scene.h"
#include "platform/kit.h"
#include "present/match_scene.h"
#include "present/tally.h"
#include "screens/entry.h"
#include "screens/key_config.h"
#include "screens/options.h"
#include "screens/title.h"

void LoadResources() {
  SetFontFace("メイリオ", 0);
  SetTextSize(22);
  SetFontWeight(8);
  ResetKeyConfig();
  LoadImages();
  LoadSounds();
}

int StartUp(int answer) {
  if (answer == 0) SetWindowedMode(1);
  SetKitLogEnabled(0);
  if (StartKit() != 0 || SetDrawTarget(BackBuffer) != 0 || SetWindowTitle(WindowTitle) != 0 ||
      SetWindowResizable(1, 1) != 0)
    return 1;
  LoadResources();
  SeedRandom(static_cast<uint32_t>(std::time(nullptr)));
  PlayMusic(TitleMusicPath, TitleMusicLoopMs);
  return 0;
}

bool FirstPresent() { return PresentFrame() == 0; }

bool FramePass() {
  if (PumpMessages() != 0 || ClearTarget() != 0) return false;
  UpdateKeyCounters();
  UpdatePadCounters();
  ConnectedPads = PadCount();

  const bool matchPass = Scene == SceneMatch;
  switch (Scene) {
    case SceneTitle: UpdateTitle(); break;
    case SceneMatch: UpdateMatch(); break;
    case SceneEntry: UpdateEntry(); break;
    case SceneOptions: UpdateOptions(); break;
    case SceneKeyConfig: UpdateKeyConfig(); break;
    case SceneQuit: return false;
  }

  // After the scene, so a hand-over made in this frame is what Esc acts on.
  if (KeyCounters[KeyEsc] == 1) {
    if (Scene == SceneTitle) {
      Scene = SceneQuit;
    } else {
      if (matchPass) AbandonFinishTally();
      Scene = SceneTitle;
      StopMusic();
      PlayMusic(TitleMusicPath, TitleMusicLoopMs);
    }
  }
  NoteFrameDrawn();
  const bool presented = PresentFrame() == 0;
  NoteFramePresented(matchPass);
  return presented;
}

void ShutDown() {
  EndKit();
  ReportFrameStats();
}

int RunGame() {
  const int answer = AskYesNo(QuestionCaption, QuestionText);
  NoteQuestionAnswered();
  if (StartUp(answer) != 0) {
    std::fprintf(stderr, "kolbrin: %s\n", KitError());
    EndKit();
    return 1;
  }
  if (FirstPresent())
    while (FramePass()) {
    }
  ShutDown();
  return 0;
}
