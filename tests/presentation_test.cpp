// The language and the seat patterns are how one machine shows the game: the same input
// plays the same game, pass for pass, whatever the machine shows, while the picture
// differs. An English and a Japanese machine play one online session on this.
#include <cstring>
#include <vector>

#include "tests/scene_harness.h"

namespace {

struct Played {
  std::vector<uint64_t> hashes;
  std::vector<uint32_t> titleMenu, match;  // the back buffer at two moments of the road
};

class Presentation : public SceneTest {
 public:
  // Shows the game with these pictures and words from here on.
  static void Show(Language language, bool patterns) {
    A().language = language;
    A().patterns = patterns;
    LoadImages(A());
  }
  static std::vector<uint32_t> Screen() { return {KitBackBuffer(), KitBackBuffer() + 640 * 480}; }

  // Title, entry with two computers and a keyboard player, and a few seconds of a match.
  Played Road() {
    ResetToProgramStart();
    Tape t;
    tape = &t;
    Played run;
    OpenTitleMenu();
    run.titleMenu = Screen();
    ChooseOnTitle(EntryGameStart);
    for (int key : {KeyQ, KeyW, KeyW, KeyA, KeyA}) Press(key);
    EXPECT_EQ(G().scene, Scene::Match);
    Hold(KeyA);  // 3P sends units as they come
    Hold(KeyRight);
    Frames(400);
    Release(KeyRight);
    Hold(KeyW);  // 3P's map
    Frames(3);
    run.match = Screen();
    Release(KeyW);
    Release(KeyA);
    tape = nullptr;
    run.hashes = t.hashes;
    return run;
  }
};

TEST_F(Presentation, WordsAndPatternsChangeThePictureAndNothingOfTheGame) {
  if (!PicturesLoad()) GTEST_SKIP() << "no pictures";
  const Played plain = Road();
  struct Case {
    const char* what;
    Language language;
    bool patterns;
    bool titleDiffers, matchDiffers;
  };
  const Case cases[] = {
      {"English", Language::English, false, true, false},
      {"patterns", Language::Japanese, true, false, true},
      {"English with patterns", Language::English, true, true, true},
  };
  for (const Case& c : cases) {
#ifdef KOLBRIN_SANITIZED
    // Each road takes a minute under the sanitizers: the release build plays them all.
    if (!(c.language == Language::English && c.patterns)) continue;
#endif
    SCOPED_TRACE(c.what);
    Show(c.language, c.patterns);
    const Played shown = Road();
    EXPECT_EQ(shown.hashes, plain.hashes);
    EXPECT_EQ(shown.titleMenu != plain.titleMenu, c.titleDiffers);
    EXPECT_EQ(shown.match != plain.match, c.matchDiffers);
  }
  Show(Language::Japanese, false);
  EXPECT_EQ(Road().match, plain.match) << "the Japanese picture came back changed";
}

}  // namespace
