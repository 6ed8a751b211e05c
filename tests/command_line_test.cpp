// The program's own command line: a malformed port, address or language is refused
// before anything starts, with one line of cause and the usage, status 2.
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
                           "--join h:7777 ABCDEF --port 7778", "--watch h:0 ABCDEF", "--watch h ABC",
                           "--join h ABCDEF --watch h ABCDEF", "--no-map", "--join h:7777 ABCDEF --no-map",
                           // Without a code: a host nearby, its port checked the same.
                           "--join h:0", "--watch h:x --lang en", "--join :7777", "--join h --port 7778",
                           "--nearby --host", "--lang en --nearby", "--nearby --nearby", "--join h --nearby"}) {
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

TEST(CommandLine, OnlyJapaneseAndEnglishAreSpoken) {
  const fs::path err = fs::temp_directory_path() / ("kolbrin-lang-" + std::to_string(getpid()));
  struct Case {
    const char* args;
    const char* blamed;  // what the first line names
  };
  // A language the game speaks is taken, so the next mistake is the one named.
  for (const Case& c : {Case{"--lang fr", "--lang"}, Case{"--lang EN", "--lang"}, Case{"--lang", "--lang"},
                        Case{"--lang ''", "--lang"}, Case{"--patterns --lang", "--lang"},
                        Case{"--lang en --headless", "--headless"}, Case{"--patterns --lang ja --trace", "--trace"},
                        Case{"--recordings --replay x", "--recordings"}, Case{"--host --recordings", "--recordings"}}) {
    const std::string command = "'" KOLBRIN_BINARY "' " + std::string(c.args) + " 2>'" + err.string() + "' >/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.args;
    EXPECT_EQ(WEXITSTATUS(status), 2) << c.args;
    std::ifstream in(err);
    std::string first, usage;
    std::getline(in, first);
    std::getline(in, usage);
    EXPECT_NE(first.find(c.blamed), std::string::npos) << c.args << ": " << first;
    EXPECT_EQ(usage.rfind("usage: kolbrin", 0), 0u) << c.args;
  }
  fs::remove(err);
}

// An invite code alone is told from a host by its shape, and needs a coordinator; the
// coordinator goes only with a session, and a bad one is named before anything starts.
TEST(CommandLine, InviteCodesAndCoordinatorsAreCheckedBeforeAnythingStarts) {
  const fs::path err = fs::temp_directory_path() / ("kolbrin-invite-" + std::to_string(getpid()));
  struct Case {
    const char* args;
    int status;
    const char* said;  // in the first line
  };
  // No coordinator remembered from the player's own runs.
  const fs::path config = fs::temp_directory_path() / ("kolbrin-config-" + std::to_string(getpid()));
  fs::create_directories(config);
  for (const Case& c : {Case{"--join abcde-fghjk-mnpqrs", 2, "needs a coordinator"},
                        // Fifteen: a host name, nearby.
                        Case{"--join ABCDEFGHJKMNPQR --port 7778", 2, "--port goes with --host"},
                        Case{"--join", 2, "--join needs HOST[:PORT]"},
                        // A character that codes never use, read for one that they do.
                        Case{"--join ABCDEFGHJKMNPQRI", 2, "I is not used in codes: it may be a J, an L or a 7"},
                        Case{"--watch ymmso-abcde-fghjkl", 2, "O is not used in codes: it may be a Q or a D"},
                        Case{"--join h:7777 K7QX20", 2, "0 is not used in codes: it may be a Q or a D"},
                        Case{"--coordinator c:7778", 2, "--coordinator goes with"},
                        Case{"--coordinator c:0 --join ABCDE-FGHJK-MNPQRS", 2, "--coordinator takes HOST or HOST:PORT"},
                        Case{"--coordinator :7778 --host", 2, "--coordinator takes HOST or HOST:PORT"},
                        Case{"--coordinator '' --host", 2, "--coordinator needs"},
                        // A direct invite: eighteen characters, its check wrong or a look-alike in it.
                        Case{"--join ABCDEF-GHJKLM-NPQRST", 2, "the invite code does not add up"},
                        Case{"--watch abcdef-ghjklm-npqrs0", 2, "0 is not used in codes: it may be a Q or a D"}}) {
    const std::string command = "env -u KOLBRIN_COORDINATOR XDG_CONFIG_HOME='" + config.string() + "' '" KOLBRIN_BINARY
                                "' " + std::string(c.args) + " 2>'" + err.string() + "' >/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.args;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.args;
    std::ifstream in(err);
    std::string first;
    std::getline(in, first);
    EXPECT_NE(first.find(c.said), std::string::npos) << c.args << ": " << first;
  }
  // A coordinator refused before anything started is not remembered.
  EXPECT_TRUE(fs::is_empty(config));
  // A broken settings file is said in one line and ignored.
  fs::create_directories(config / "kolbrin");
  std::ofstream(config / "kolbrin" / "online.conf") << "coordinator=c:0\n";
  const std::string command = "env -u KOLBRIN_COORDINATOR XDG_CONFIG_HOME='" + config.string() + "' '" KOLBRIN_BINARY
                              "' --join abcde-fghjk-mnpqrs 2>'" + err.string() + "' >/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::ifstream in(err);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(first.rfind("kolbrin: the settings '" + (config / "kolbrin" / "online.conf").string() + "', line 1", 0), 0u)
      << first;
  EXPECT_NE(second.find("needs a coordinator"), std::string::npos) << second;
  fs::remove_all(config);
  fs::remove(err);
}

// Asked for, the usage and the options go to standard output, and the program ends well.
TEST(CommandLine, HelpPrintsTheUsageAndEndsWell) {
  const fs::path out = fs::temp_directory_path() / ("kolbrin-help-" + std::to_string(getpid()));
  for (const char* args : {"--help", "-h", "--lang en --help"}) {
    const std::string command = "'" KOLBRIN_BINARY "' " + std::string(args) + " >'" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << args;
    EXPECT_EQ(WEXITSTATUS(status), 0) << args;
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().rfind("usage: kolbrin", 0), 0u) << args << ": " << text.str();
    for (const char* option : {"--record", "--replay", "--host", "--join", "--watch", "--coordinator", "--lang",
                               "--patterns", "--version", "--nearby", "--recordings"})
      EXPECT_NE(text.str().find(option), std::string::npos) << option;
  }
  fs::remove(out);
}

}  // namespace
