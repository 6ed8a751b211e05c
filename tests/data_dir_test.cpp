#include "game/data_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Two folders under a fresh temporary one: where the player starts the game and where
// an install put the data. Each test fills them as it needs; the start folder is the
// current one while the test runs.
class DataDirTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "kolbrin_data_dir_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = fs::canonical(pattern);
    start = root / "start";
    installed = root / "share" / "games" / "kolbrin";
    fs::create_directories(start);
    fs::create_directories(installed);
    before = fs::current_path();
    fs::current_path(start);
  }
  void TearDown() override {
    fs::current_path(before);
    fs::remove_all(root);
  }

  static void Fill(const fs::path& dir, std::vector<const char*> folders) {
    for (const char* f : folders) fs::create_directory(dir / f);
  }

  // EnterDataDirFrom with its one line of complaint, if any.
  int Enter(const std::string& where, std::string& said) {
    FILE* err = std::tmpfile();
    const int status = game::EnterDataDirFrom(where, err);
    said.clear();
    std::rewind(err);
    for (int c; (c = std::fgetc(err)) != EOF;) said += static_cast<char>(c);
    std::fclose(err);
    return status;
  }

  fs::path root, start, installed, before;
};

TEST_F(DataDirTest, StaysWhereTheDataIsEvenWhenTheInstallHasItToo) {
  Fill(start, {"Image", "SE", "BGM"});
  Fill(installed, {"Image", "SE", "BGM"});
  std::string said;
  EXPECT_EQ(Enter(installed, said), 0);
  EXPECT_EQ(fs::current_path(), start);
  EXPECT_EQ(said, "");
}

TEST_F(DataDirTest, MovesToTheInstallWhenTheStartFolderLacksAnyDataFolder) {
  Fill(installed, {"Image", "SE", "BGM"});
  // A folder with only some of the data, or a plain file where a folder belongs, is
  // somebody else's folder.
  struct Case {
    std::vector<const char*> folders;
    const char* file;
  };
  const std::vector<Case> cases = {
      {{}, nullptr}, {{"SE", "BGM"}, "Image"}, {{"Image", "BGM"}, nullptr}, {{"Image", "SE"}, "BGM"}};
  for (const Case& c : cases) {
    fs::current_path(root);
    fs::remove_all(start);
    fs::create_directory(start);
    fs::current_path(start);
    Fill(start, c.folders);
    if (c.file) std::ofstream(start / c.file) << "not a folder";
    std::string said;
    EXPECT_EQ(Enter(installed, said), 0) << c.folders.size() << " folders";
    EXPECT_EQ(fs::current_path(), installed) << c.folders.size() << " folders";
    EXPECT_EQ(said, "");
  }
}

TEST_F(DataDirTest, NoDataAnywhereSaysWhereItLookedInOneLineAndStaysPut) {
  Fill(start, {"Image", "SE"});
  Fill(installed, {"SE", "BGM"});
  struct Case {
    std::string installed, named;
  };
  const std::vector<Case> cases = {
      {installed.string(), installed.string()},
      {(root / "missing").string(), (root / "missing").string()},
      {"", "the install's data folder"},  // the program's own path could not be read
  };
  for (const Case& c : cases) {
    std::string said;
    EXPECT_EQ(Enter(c.installed, said), 1);
    EXPECT_EQ(fs::current_path(), start);
    EXPECT_EQ(said, "kolbrin: no game data (Image/, SE/, BGM/) in " + start.string() + " or " + c.named + "\n");
  }
}

// The install puts the program in <prefix>/games and the data in <prefix>/share/games:
// from this test program in <build>/tests that is <build>/share/games/kolbrin.
TEST(InstalledDataDir, IsTheSharedGamesFolderBesideTheProgramsFolder) {
  const fs::path program = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(game::InstalledDataDir(), (program.parent_path().parent_path() / "share/games/kolbrin").string());
}

}  // namespace
