// A broken install through the program itself: every file it cannot read, and every
// picture it cannot decode, is named once on standard error, and the game still runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/file_text.h"

namespace {

namespace fs = std::filesystem;

// A copy of the data folder as links, with one sound missing, one picture unreadable
// and one picture that is no PNG at all.
struct BrokenData : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("kolbrin-broken-" + std::to_string(getpid()));

  void SetUp() override {
    const fs::path data = KOLBRIN_DATA_DIR;
    for (const auto& e : fs::recursive_directory_iterator(data)) {
      const fs::path to = dir / fs::relative(e.path(), data);
      if (e.is_directory()) fs::create_directories(to);
      else if (e.path().filename() != ".assetgen.stamp") fs::create_symlink(e.path(), to);
    }
    fs::remove(dir / "SE/whistle.mp3");
    fs::remove(dir / "Image/Etc/winner.png");
    fs::create_directory(dir / "Image/Etc/winner.png");  // there, but no file to read
    fs::remove(dir / "Image/Etc/loser.png");
    std::ofstream(dir / "Image/Etc/loser.png") << "\x89PNG\r\n\x1a\n but nothing after";
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(BrokenData, EveryFileTheGameCannotUseIsNamedOnce) {
  // A replay that closes the window in its first pass, with the sum a recording closes on.
  const std::string body = "kolbrin replay 1\nseed 1\n0 k0 0:0 1:0 2:0 3:0 n0 q\n";
  uint64_t sum = 0xcbf29ce484222325ull;
  for (unsigned char c : body) sum = (sum ^ c) * 0x100000001b3ull;
  char end[64];
  std::snprintf(end, sizeof end, "end 1 %llx\n", static_cast<unsigned long long>(sum));
  std::ofstream(dir / "quit.replay") << body << end;

  const fs::path err = dir / "stderr";
  const std::string command = "cd '" + dir.string() + "' && '" KOLBRIN_BINARY "' --replay quit.replay --headless 2>'" +
                              err.string() + "' >/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadAll(err);
  const std::string said = ReadAll(err);
  for (const char* file : {"SE/whistle.mp3", "Image/Etc/winner.png", "Image/Etc/loser.png"}) {
    size_t at = said.find(file), count = 0;
    for (; at != std::string::npos; at = said.find(file, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << file << " in:\n" << said;
  }
  // libpng adds a line of its own for the broken picture; ours are the ones that name files.
  std::istringstream lines(said);
  int ours = 0;
  for (std::string line; std::getline(lines, line);) ours += line.rfind("kolbrin: ", 0) == 0;
  EXPECT_EQ(ours, 3) << said;
}

}  // namespace
