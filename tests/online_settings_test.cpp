// The online settings file: where it lives, what a missing, broken, too large or
// unreadable one gives, and that a save is whole or not there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "game/online_settings.h"
#include "test_folder.h"

namespace {

using game::OnlineSettings;

// Sets or unsets an environment variable for one test.
struct EnvFor {
  std::string name;
  std::optional<std::string> was;
  EnvFor(const char* n, const char* value) : name(n) {
    if (const char* v = std::getenv(n)) was = v;
    value ? setenv(n, value, 1) : unsetenv(n);
  }
  ~EnvFor() { was ? setenv(name.c_str(), was->c_str(), 1) : unsetenv(name.c_str()); }
};

struct OnlineSettingsFile : TestFolder {
  std::string Path() const { return (dir / "kolbrin" / "online.conf").string(); }
  void Write(const std::string& text) const {
    std::filesystem::create_directories(dir / "kolbrin");
    std::ofstream(Path(), std::ios::binary) << text;
  }
};

TEST_F(OnlineSettingsFile, LivesInTheConfigFolder) {
  const std::string xdg = (dir / "x").string();
  {
    EnvFor x("XDG_CONFIG_HOME", xdg.c_str()), home("HOME", "/home/p");
    EXPECT_EQ(game::OnlineSettingsPath(), xdg + "/kolbrin/online.conf");
  }
  for (const char* notAbsolute : {static_cast<const char*>(nullptr), "", "relative/config"}) {
    EnvFor x("XDG_CONFIG_HOME", notAbsolute), home("HOME", "/home/p");
    EXPECT_EQ(game::OnlineSettingsPath(), "/home/p/.config/kolbrin/online.conf") << (notAbsolute ? notAbsolute : "unset");
  }
  EnvFor x("XDG_CONFIG_HOME", nullptr), home("HOME", nullptr);
  EXPECT_EQ(game::OnlineSettingsPath(), "");
}

TEST_F(OnlineSettingsFile, SavedWholeAndReadBack) {
  OnlineSettings s, read;
  std::string error;
  ASSERT_TRUE(game::LoadOnlineSettings(Path(), read, error)) << error;  // missing: no fault
  EXPECT_EQ(read.coordinator, "");
  s.coordinator = "play.example.org:7778";
  s.others = {"name=Kay"};  // a newer build's key, kept
  ASSERT_TRUE(game::SaveOnlineSettings(Path(), s, error)) << error;  // its folder made on the way
  ASSERT_TRUE(game::LoadOnlineSettings(Path(), read, error)) << error;
  EXPECT_EQ(read.coordinator, s.coordinator);
  EXPECT_EQ(read.others, s.others);
  struct stat st {};
  ASSERT_EQ(stat(Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
  ASSERT_EQ(stat((dir / "kolbrin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
  s.coordinator = "10.0.0.7";
  ASSERT_TRUE(game::SaveOnlineSettings(Path(), s, error)) << error;
  ASSERT_TRUE(game::LoadOnlineSettings(Path(), read, error)) << error;
  EXPECT_EQ(read.coordinator, "10.0.0.7");
  // No temporary file left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "kolbrin"), {}), 1);
  // Hand-written: comments, spaces, Windows line ends.
  Write("# mine\r\n\r\n  coordinator = c.example:9000 \r\n");
  ASSERT_TRUE(game::LoadOnlineSettings(Path(), read, error)) << error;
  EXPECT_EQ(read.coordinator, "c.example:9000");
}

TEST_F(OnlineSettingsFile, ABrokenFileIsNamedAndGivesTheDefaults) {
  struct Case {
    std::string text;
    const char* said;
  };
  const Case cases[] = {
      {"coordinator\n", "line 1: not KEY=VALUE"},
      {"# fine\n=c.example\n", "line 2: not KEY=VALUE"},
      {"coordinator=c.example:0\n", "line 1: the coordinator must be"},
      {"coordinator=:7778\n", "line 1: the coordinator must be"},
      {"coordinator=two words\n", "line 1: the coordinator must be"},
      {std::string("coordinator=c\0x\n", 16), "line 1"},
      {std::string(game::OnlineSettingsMaxBytes + 1, '#'), "larger than 4096 bytes"},
  };
  for (const Case& c : cases) {
    Write(c.text);
    OnlineSettings read;
    read.coordinator = "left over";
    std::string error;
    EXPECT_FALSE(game::LoadOnlineSettings(Path(), read, error)) << c.said;
    EXPECT_EQ(read.coordinator, "") << c.said;
    EXPECT_NE(error.find(Path()), std::string::npos) << error;
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
  }
  // As large as it may be is still read.
  Write(std::string(game::OnlineSettingsMaxBytes - 15, '#') + "\ncoordinator=c\n");
  OnlineSettings read;
  std::string error;
  EXPECT_TRUE(game::LoadOnlineSettings(Path(), read, error)) << error;
  EXPECT_EQ(read.coordinator, "c");
}

TEST_F(OnlineSettingsFile, WhatIsNoFileIsNotWaitedForNorWrittenOver) {
  std::filesystem::create_directories(Path());  // a folder in its place
  OnlineSettings read;
  std::string error;
  EXPECT_FALSE(game::LoadOnlineSettings(Path(), read, error));
  EXPECT_NE(error.find("no plain file"), std::string::npos) << error;
  EXPECT_FALSE(game::SaveOnlineSettings(Path(), {"c.example", {}}, error));
  EXPECT_NE(error.find(Path()), std::string::npos) << error;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "kolbrin"), {}), 1);  // nothing left beside it
  std::filesystem::remove(Path());
  ASSERT_EQ(mkfifo(Path().c_str(), 0600), 0);  // a pipe nobody writes to
  EXPECT_FALSE(game::LoadOnlineSettings(Path(), read, error));
  EXPECT_NE(error.find("no plain file"), std::string::npos) << error;
  EXPECT_FALSE(game::SaveOnlineSettings(Path(), {"c.example:0", {}}, error));  // a bad coordinator
}

// The functions the program calls: the coordinator kept, and a broken file said once
// and ignored.
TEST_F(OnlineSettingsFile, TheCoordinatorIsRememberedForTheNextRun) {
  EnvFor x("XDG_CONFIG_HOME", dir.c_str());
  std::FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(game::RememberedCoordinator(err), "");
  game::RememberCoordinator("c.example:7000", err);
  EXPECT_EQ(game::RememberedCoordinator(err), "c.example:7000");
  EXPECT_EQ(std::ftell(err), 0) << "nothing said";
  Write("coordinator=c.example:0\n");
  EXPECT_EQ(game::RememberedCoordinator(err), "");
  std::rewind(err);
  char line[512] = {};
  ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
  EXPECT_EQ(std::string(line).rfind("kolbrin: the settings '" + Path() + "', line 1", 0), 0u) << line;
  EXPECT_EQ(std::fgets(line, sizeof line, err), nullptr) << "one line only";
  // A broken file is written afresh once a coordinator is given again.
  game::RememberCoordinator("c.example", err);
  EXPECT_EQ(game::RememberedCoordinator(err), "c.example");
  std::fclose(err);
}

}  // namespace
