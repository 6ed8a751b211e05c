#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/run.h"

namespace {

constexpr const char* Usage =
    "usage: kolbrin [--version] [--record FILE] [--replay FILE [--headless] [--trace]]";

// Without options the game runs as it always has.
bool Parse(int argc, char** argv, game::RunOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--trace") {
      options.trace = true;
    } else if (arg == "--record" || arg == "--replay") {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') return error = arg + " needs a file name", false;
      (arg == "--record" ? options.record : options.replay) = argv[++i];
    } else {
      return error = "unknown option '" + arg + "'", false;
    }
  }
  if (!options.record.empty() && !options.replay.empty()) return error = "--record and --replay exclude each other", false;
  if ((options.headless || options.trace) && options.replay.empty())
    return error = "--headless and --trace go with --replay", false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("kolbrin %s\n", KOLBRIN_VERSION);
      return 0;
    }
  game::RunOptions options;
  std::string error;
  if (!Parse(argc, argv, options, error)) {
    std::fprintf(stderr, "kolbrin: %s\n%s\n", error.c_str(), Usage);
    return 2;
  }
  // The files named on the command line are the caller's, wherever the data is.
  for (std::string* path : {&options.record, &options.replay})
    if (!path->empty()) *path = std::filesystem::absolute(*path).string();
  return options.replay.empty() ? game::RunGame(options) : game::RunReplay(options);
}
