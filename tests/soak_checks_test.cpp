// The soak's checks catch what they are there for: after a clean pass of the real frame
// loop, each kind of damage to the game is named.
#include <vector>

#include "tests/scene_harness.h"
#include "tools/soak/checks.h"
#include "tools/soak/sync_test.h"

namespace {

using SoakChecks = SceneTest;

struct Damage {
  const char* what;
  std::function<void(soak::PassFacts&)> harm;
  std::function<void()> undo;
  const char* named;  // part of what the check must say
};

TEST_F(SoakChecks, EachKindOfDamageIsNamed) {
  int leaked = -1;
  const Damage cases[] = {
      {"a scene that does not exist", [](soak::PassFacts&) { G().scene = static_cast<Scene>(7); }, [] {}, "no scene"},
      {"a counter that skips", [](soak::PassFacts&) { G().input.keyCounters[KeyZ] = 2; }, [] {}, "counter"},
      {"a pad read in the wrong slot", [](soak::PassFacts& f) { f.expected.pads[1] = 0x20; }, [] {}, "pad slot 2"},
      {"a picture made and never freed", [&](soak::PassFacts&) { leaked = MakeOffscreen(8, 8, 0); },
       [&] { FreeImage(leaked); }, "pictures live"},
      {"the match track on the title",
       [](soak::PassFacts&) {
         StopMusic(G().music);
         PlayMusic(G().music, A(), Track::Match);
       },
       [] {}, "match track"},
      {"the title silent", [](soak::PassFacts&) { StopMusic(G().music); }, [] {}, "no music"},
      {"a leader outside the arena",
       [](soak::PassFacts&) {
         G().scene = Scene::Match;
         G().matchScene.matchCountdown = 100;
         StopMusic(G().music);
         G().match.players[0].participation = Participation::Human;
         G().match.players[0].leaderX = 20;
       },
       [] {}, "outside the arena"},
  };
  soak::Watch w;
  soak::StartWatch(w, G());  // decodes both tracks: once
  for (const Damage& d : cases) {
    ResetToProgramStart();
    soak::NoteProgramStart(w);
    soak::NotePassStart(w, G());
    soak::PassFacts f;
    f.read = true;
    f.raw = f.expected = game::ReadPassInput();
    ASSERT_TRUE(game::FramePass(G(), A(), f.raw));
    ASSERT_EQ(soak::CheckPass(w, G(), A(), f), "") << d.what;
    d.harm(f);
    const std::string said = soak::CheckPass(w, G(), A(), f);
    EXPECT_NE(said.find(d.named), std::string::npos) << d.what << ": " << said;
    d.undo();
  }
}

// The sync test names a frame whose first play ended on a state its replay does not
// reach, and says nothing of the game the world changed between passes; playing again
// leaves the picture, the sounds and the live pictures as the pass left them.
TEST_F(SoakChecks, SyncTestNamesAFrameThatEndsElsewhere) {
  struct Case {
    const char* what;
    std::function<void()> between;  // before the last pass, outside it
    std::function<void()> within;   // after the last pass, as if the pass had done it
    const char* named;              // "": nothing to say
  };
  const Case cases[] = {
      {"a clean run", [] {}, [] {}, ""},
      {"the clock moved between passes", [] { G().match.matchFrame = 99; }, [] {}, ""},
      {"a field the pass set from outside the game",
       [] {}, [] { ++G().title.titleCircles[2].x; }, "pass 9 on the title screen, played again after pass 9"},
      {"a field named", [] {}, [] { G().title.titleFrameCount += 3; }, "title.titleFrameCount"},
  };
  for (const Case& c : cases) {
    ResetToProgramStart();
    soak::SyncTest sync;
    soak::StartSyncTest(sync, 4);
    std::string said;
    for (long pass = 0; pass < 10 && said.empty(); ++pass) {
      if (pass == 9) c.between();
      raw = game::ReadPassInput();
      soak::NoteSyncPass(sync, G(), A(), pass, &raw);
      ASSERT_TRUE(game::FramePass(G(), A(), raw)) << c.what;
      if (pass == 9) c.within();
      KitClearSoundLog();
      const std::vector<uint32_t> picture(KitBackBuffer(), KitBackBuffer() + 640 * 480);
      const int pictures = KitLiveImageCount();
      said = soak::CheckSync(sync, G(), A(), pass, true);
      EXPECT_TRUE(picture == std::vector<uint32_t>(KitBackBuffer(), KitBackBuffer() + 640 * 480)) << c.what;
      EXPECT_EQ(KitLiveImageCount(), pictures) << c.what;
      EXPECT_TRUE(KitSoundLog().empty()) << c.what;
    }
    if (*c.named == '\0') {
      EXPECT_EQ(said, "") << c.what;
      EXPECT_GT(sync.framesReplayed, 10) << c.what;  // the title's frames were played again
    } else {
      EXPECT_NE(said.find(c.named), std::string::npos) << c.what << ": " << said;
    }
  }
}

}  // namespace
