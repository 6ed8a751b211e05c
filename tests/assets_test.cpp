// The generated data folder against the game's own table of files: names, sizes and
// frame layouts of the pictures, and lengths, levels and loop seams of the sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "shell/assets.h"
#include "tools/assetgen/audio_file.h"
#include "tools/assetgen/measure.h"
#include "tools/assetgen/music.h"
#include "tools/assetgen/png_file.h"

namespace {

namespace ag = assetgen;
namespace fs = std::filesystem;

const std::string Data = KOLBRIN_DATA_DIR;
const float MinusOneDb = std::pow(10.0f, -1.0f / 20.0f);

std::string PathOf(const std::string& rel) { return Data + "/" + rel; }

ag::Clip Decoded(const std::string& rel) {
  ag::Clip c;
  int rate = 0;
  EXPECT_TRUE(ag::DecodeSound(PathOf(rel), c, &rate)) << rel;
  EXPECT_EQ(rate, ag::SampleRate) << rel;
  return c;
}

TEST(AssetFiles, DataFolderHoldsExactlyTheFilesTheGameLoads) {
  // Byte-exact names: a file that differs in case or Unicode form would not load.
  std::set<std::string> expected = {shell::files::TitleMusic.path, shell::files::MatchMusic.path};
  shell::Assets assets;
  for (shell::Language language : {shell::Language::Japanese, shell::Language::English}) {
    assets.language = language;
    for (const shell::PictureLoad& f : shell::PictureLoads(assets)) expected.insert(f.path);
  }
  for (const shell::SoundLoad& f : shell::SoundLoads(assets)) expected.insert(f.path);
  std::set<std::string> found;
  for (const char* top : {"Image", "SE", "BGM", "en"})
    for (const auto& e : fs::recursive_directory_iterator(PathOf(top)))
      if (e.is_regular_file()) found.insert(fs::relative(e.path(), Data).string());
  EXPECT_EQ(found, expected);
}

// Every picture that carries words is made in both languages, from the same table of
// texts, and no picture without words is made twice.
TEST(AssetFiles, EveryPictureWithWordsExistsInBothLanguages) {
  shell::Assets japanese, english;
  english.language = shell::Language::English;
  const std::vector<shell::PictureLoad> ja = shell::PictureLoads(japanese), en = shell::PictureLoads(english);
  ASSERT_EQ(ja.size(), en.size());
  int twins = 0;
  for (size_t i = 0; i < ja.size(); ++i) {
    SCOPED_TRACE(ja[i].path);
    const std::string jaPath = ja[i].path, enPath = en[i].path;
    if (jaPath == enPath) continue;
    ++twins;
    EXPECT_EQ(ja[i].frames, 0) << "a strip of words";
    EXPECT_EQ(enPath, "en/" + jaPath);
    ASSERT_TRUE(fs::is_regular_file(PathOf(jaPath)));
    ASSERT_TRUE(fs::is_regular_file(PathOf(enPath)));
    std::ifstream a(PathOf(jaPath), std::ios::binary), b(PathOf(enPath), std::ios::binary);
    const std::string bytesJa{std::istreambuf_iterator<char>(a), {}}, bytesEn{std::istreambuf_iterator<char>(b), {}};
    EXPECT_NE(bytesJa, bytesEn) << "the English picture is the Japanese one";
  }
  // The prompt, four menu entries, four row labels, the banner, two verdicts, six notices,
  // the online screen's heading and six entries.
  EXPECT_EQ(twins, 1 + 4 + 4 + 1 + 2 + 6 + 1 + 6);
}

TEST(AssetFiles, StripsHaveTheirFrameLayoutAndNoEmptyFrame) {
  shell::Assets assets;
  for (const shell::PictureLoad& f : shell::PictureLoads(assets)) {
    if (f.frames == 0) continue;
    SCOPED_TRACE(f.path);
    ag::Image im;
    ASSERT_TRUE(ag::ReadPng(PathOf(f.path), im));
    EXPECT_EQ(im.w, f.columns * f.frameWidth);
    EXPECT_EQ(im.h, f.rows * f.frameHeight);
    for (int k = 0; k < f.frames; ++k) {
      ag::Image frame = ag::Crop(im, (k % f.columns) * f.frameWidth, (k / f.columns) * f.frameHeight, f.frameWidth,
                                 f.frameHeight);
      int ink = 0;
      for (const ag::Rgba& p : frame.px) ink += p.a > 0;
      EXPECT_GT(ink, 0) << "frame " << k;
      // Nothing touches the frame's corners: no box around a sprite, nothing cut off.
      EXPECT_EQ(ag::At(frame, 0, 0).a, 0) << "frame " << k;
      EXPECT_EQ(ag::At(frame, f.frameWidth - 1, f.frameHeight - 1).a, 0) << "frame " << k;
    }
  }
}

TEST(AssetFiles, PicturesFitWhereTheyAreDrawn) {
  struct Bounds {
    const char* path;
    int minW, maxW, minH, maxH;
    bool alpha;
  };
  const Bounds table[] = {
      {"Image/BackGround/Top.png", 640, 640, 480, 480, false},
      {"Image/BackGround/dots.png", 640, 640, 480, 480, false},
      {"Image/BackGround/WhiteOut.png", 640, 640, 480, 480, false},
      {"Image/Etc/logo.png", 200, 420, 60, 150, true},
      {"Image/Etc/TitlePause.png", 100, 600, 16, 100, true},
      // Menu entries sit inside the 280 x 60 highlight.
      {"Image/Meny/GameStart.png", 80, 270, 20, 58, true},
      {"Image/Meny/Config.png", 80, 270, 20, 58, true},
      {"Image/Meny/Option.png", 80, 270, 20, 58, true},
      {"Image/Meny/Exit.png", 80, 270, 20, 58, true},
      {"Image/Meny/Select.png", 280, 280, 60, 60, true},
      // Row labels left of the key table, in 25-pixel rows.
      {"Image/Meny/Config0.png", 16, 70, 10, 24, true},
      {"Image/Meny/Config1.png", 16, 70, 10, 24, true},
      {"Image/Meny/Config2.png", 16, 70, 10, 24, true},
      {"Image/Meny/Config3.png", 16, 70, 10, 24, true},
      // Seat signs: at 0.4 inside a 125 x 50 header box.
      {"Image/Etc/player_sign/player_sign1_big.png", 100, 312, 40, 125, true},
      {"Image/Etc/player_sign/player_sign4_big.png", 100, 312, 40, 125, true},
      {"Image/Etc/number/one.png", 60, 400, 120, 400, true},
      {"Image/Etc/GameFinish.png", 200, 426, 40, 160, true},  // drawn at 1.5 on a 640-wide screen
      {"Image/Etc/winner.png", 60, 300, 30, 220, true},       // inside a 320 x 240 view
      {"Image/Etc/loser.png", 60, 300, 30, 220, true},
      // Notices enter the screen as their sound plays at x 1100.
      {"Image/notice/notice_0.png", 920, 1000, 40, 99, true},
      {"Image/notice/notice_1.png", 920, 1000, 40, 99, true},
      {"Image/notice/notice_2.png", 920, 1000, 40, 99, true},
      {"Image/notice/notice_3.png", 920, 1000, 40, 99, true},
      {"Image/notice/notice_4.png", 920, 1000, 40, 99, true},
      {"Image/notice/notice_5.png", 920, 1000, 40, 99, true},
  };
  for (const Bounds& b : table)
    for (const std::string prefix : {"", "en/"}) {
      const std::string path = prefix + b.path;
      if (!prefix.empty() && !fs::exists(PathOf(path))) continue;  // a picture without words
      SCOPED_TRACE(path);
      ag::Image im;
      bool alpha = false;
      ASSERT_TRUE(ag::ReadPng(PathOf(path), im, &alpha));
      EXPECT_GE(im.w, b.minW);
      EXPECT_LE(im.w, b.maxW);
      EXPECT_GE(im.h, b.minH);
      EXPECT_LE(im.h, b.maxH);
      EXPECT_EQ(alpha, b.alpha);
    }
}

TEST(AssetSounds, EverySoundDecodesAndPeaksBelowMinusOneDb) {
  std::vector<std::string> paths = {shell::files::TitleMusic.path, shell::files::MatchMusic.path};
  shell::Assets assets;
  for (const shell::SoundLoad& f : shell::SoundLoads(assets)) paths.push_back(f.path);
  for (const std::string& p : paths) {
    ag::Clip c = Decoded(p);
    ASSERT_GT(c.Frames(), 0u) << p;
    EXPECT_LE(ag::Peak(c), MinusOneDb) << p << " peaks at " << ag::ToDb(ag::Peak(c)) << " dBFS";
    EXPECT_GT(ag::Peak(c), 0.1f) << p << " is nearly silent";
  }
}

TEST(AssetSounds, EffectsLastAsLongAsTheirMomentInTheGame) {
  namespace files = shell::files;
  struct Length {
    shell::SoundFile file;
    double minSec, maxSec;
  };
  const Length table[] = {
      {files::Cursor, 0.005, 3.0 / 60},  // ticks every frame on three voices: gone before its third successor
      {files::Signal, 3.2, 4.5},         // marks 3, 2, 1 and the start three seconds in
      {files::Alarm, 4.0, 310.0 / 60},   // the last five seconds, over before the whistle
      {files::Fanfare, 2.0, 6.0},        // the tally waits for it
      {files::Event, 0.3, 2.0},
      {files::Cancel, 0.05, 1.0},
      {files::Decide, 0.05, 1.0},
  };
  for (const Length& l : table) {
    const char* path = l.file.path;
    double secs = double(Decoded(path).Frames()) / ag::SampleRate;
    EXPECT_GE(secs, l.minSec) << path;
    EXPECT_LE(secs, l.maxSec) << path;
  }
}

TEST(AssetMusic, TracksRunPastEightBarsAndLoopWithoutAClick) {
  struct Track {
    const char* path;
    int loopMs;
    double bpm;
  };
  for (const Track& t : {Track{shell::files::TitleMusic.path, shell::files::TitleMusic.loopStartMs, 120},
                        Track{shell::files::MatchMusic.path, shell::files::MatchMusic.loopStartMs, 140}}) {
    SCOPED_TRACE(t.path);
    ag::Clip c = Decoded(t.path);
    double eightBars = 8 * 4 * 60.0 / t.bpm;
    EXPECT_GT(double(c.Frames()) / ag::SampleRate, t.loopMs / 1000.0 + eightBars);
    ag::Seam s = ag::MeasureSeam(c, ag::LoopStartSample(t.loopMs));
    EXPECT_LE(s.jump, s.typical) << "seam step " << s.jump;
  }
}

}  // namespace
