/*
 * Finds a folder holding the game's data and makes it the working directory, so later relative
 * paths resolve there. The current folder wins over the installed one, and a failed folder check
 * counts as "not there" instead of throwing.
 */
#include "game/data_dir.h"

#include <filesystem>
#include <system_error>

namespace game {

namespace fs = std::filesystem;

namespace {

bool HoldsData(const fs::path& dir) {
  std::error_code ec;
  for (const char* sub : {"Image", "SE", "BGM"})
    if (!fs::is_directory(dir / sub, ec)) return false;
  return true;
}

}  // namespace

std::string InstalledDataDir() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  // An unreadable link gives an empty string, which EnterDataDirFrom takes as no install to try.
  if (ec || program.empty()) return {};
  // KOLBRIN_DATA_FROM_PROGRAM (cmake/package.cmake): the data folder from the games folder.
  return (program.parent_path() / KOLBRIN_DATA_FROM_PROGRAM).lexically_normal().string();
}

int EnterDataDirFrom(const std::string& installed, std::FILE* err) {
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  if (!ec && HoldsData(here)) return 0;
  // Checked before the change, so a folder lacking one of the three is not entered.
  if (!installed.empty() && HoldsData(installed)) {
    fs::current_path(installed, ec);
    if (!ec) return 0;
  }
  std::fprintf(err, "kolbrin: no game data (Image/, SE/, BGM/) in %s or %s\n",
               here.empty() ? "the current folder" : here.c_str(),
               installed.empty() ? "the install's data folder" : installed.c_str());
  return 1;
}

int EnterDataDir(std::FILE* err) { return EnterDataDirFrom(InstalledDataDir(), err); }

}  // namespace game
