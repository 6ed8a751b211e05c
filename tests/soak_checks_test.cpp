// The soak's checks catch what they are there for: after a clean pass of the real frame
// loop, each kind of damage to the game is named.
#include "tests/scene_harness.h"
#include "tools/soak/checks.h"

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

}  // namespace
