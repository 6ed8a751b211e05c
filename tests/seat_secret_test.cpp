// A guest's seat secret in the state folder: read back as kept, in a file only its owner
// reads, named without the code, replaced whole, never written or read through a
// symbolic link someone put in its place, and kept by one program at a time.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "game/seat_secret.h"
#include "tests/file_text.h"

namespace {

namespace fs = std::filesystem;

TEST(SeatSecret, KeptWholeForItsOwnerAndNeverThroughALink) {
  const fs::path dir = fs::temp_directory_path() / ("kolbrin-seat-" + std::to_string(getpid())) / "state";
  fs::remove_all(dir.parent_path());
  std::string error;
  EXPECT_EQ(game::ReadSeatSecret(dir, "192.0.2.10:7777", "K7QX2M"), 0u) << "none kept yet";
  ASSERT_TRUE(game::KeepSeatSecret(dir, "192.0.2.10:7777", "K7QX2M", 0xfedcba9876543210ull, error)) << error;
  EXPECT_EQ(game::ReadSeatSecret(dir, "192.0.2.10:7777", "K7QX2M"), 0xfedcba9876543210ull);
  EXPECT_EQ(game::ReadSeatSecret(dir, "192.0.2.10:7777", "K7QX2N"), 0u) << "another session's";
  EXPECT_EQ(game::ReadSeatSecret(dir, "192.0.2.11:7777", "K7QX2M"), 0u) << "another host's";

  const std::string name = game::SeatSecretName("192.0.2.10:7777", "K7QX2M");
  EXPECT_EQ(name.find("K7QX2M"), std::string::npos) << name;
  struct stat st {};
  ASSERT_EQ(stat((dir / name).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Another secret for the same seat replaces the first, and leaves nothing beside it.
  ASSERT_TRUE(game::KeepSeatSecret(dir, "192.0.2.10:7777", "K7QX2M", 42, error)) << error;
  EXPECT_EQ(game::ReadSeatSecret(dir, "192.0.2.10:7777", "K7QX2M"), 42u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  // A link in the file's place is neither read nor written through: the file it points
  // at keeps its bytes.
  const fs::path elsewhere = dir.parent_path() / "elsewhere";
  std::ofstream(elsewhere) << "0000000000000007\n";
  fs::remove(dir / name);
  fs::create_symlink(elsewhere, dir / name);
  EXPECT_EQ(game::ReadSeatSecret(dir, "192.0.2.10:7777", "K7QX2M"), 0u);
  ASSERT_TRUE(game::KeepSeatSecret(dir, "192.0.2.10:7777", "K7QX2M", 43, error)) << error;
  EXPECT_EQ(ReadAll(elsewhere), "0000000000000007\n");
  EXPECT_FALSE(fs::is_symlink(dir / name));
  EXPECT_EQ(game::ReadSeatSecret(dir, "192.0.2.10:7777", "K7QX2M"), 43u);

  // One program at a time keeps a seat: a second one joined the same way holds none.
  {
    auto held = std::make_unique<game::SeatHold>();
    ASSERT_TRUE(game::HoldSeat(*held, dir, "192.0.2.10:7777", "K7QX2M"));
    game::SeatHold second, other, again;
    EXPECT_FALSE(game::HoldSeat(second, dir, "192.0.2.10:7777", "K7QX2M"));
    EXPECT_TRUE(game::HoldSeat(other, dir, "192.0.2.10:7777", "K7QX2N")) << "another session's seat is another file";
    held.reset();
    EXPECT_TRUE(game::HoldSeat(again, dir, "192.0.2.10:7777", "K7QX2M")) << "free once the first program is gone";
  }

  // Anything else in its place counts as none.
  std::ofstream(dir / name, std::ios::trunc) << "not a secret";
  EXPECT_EQ(game::ReadSeatSecret(dir, "192.0.2.10:7777", "K7QX2M"), 0u);
  fs::remove_all(dir.parent_path());
}

}  // namespace
