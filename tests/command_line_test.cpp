// The program's own command line: a malformed port or address is refused before
// anything starts, with one line of cause and the usage, status 2.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(CommandLine, BadPortsAndAddressesAreRefused) {
  const fs::path err = fs::temp_directory_path() / ("kolbrin-args-" + std::to_string(getpid()));
  for (const char* args : {"--host --port 0", "--host --port 65536", "--host --port 12ab", "--join h:0 ABCDEF",
                           "--join h:99999 ABCDEF", "--join h:x ABCDEF", "--join h: ABCDEF", "--join :7777 ABCDEF",
                           "--join h:7777 ABCDEF --port 7778"}) {
    const std::string command = "'" KOLBRIN_BINARY "' " + std::string(args) + " 2>'" + err.string() + "' >/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << args;
    EXPECT_EQ(WEXITSTATUS(status), 2) << args;
    std::ifstream in(err);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first.rfind("kolbrin: ", 0), 0u) << args << ": " << first;
  }
  fs::remove(err);
}

}  // namespace
