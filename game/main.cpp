/*
 * Reads the command line into RunOptions and starts the run mode it selects. main answers
 * --version and --help first, then Parse walks the words once, filling the options, and afterwards
 * checks which of them may go together. A failure leaves its sentence in error, which main prints
 * with the usage text before returning 2. Otherwise main picks the nearby list, an online session,
 * the recordings screen, a replay or the plain game, in that order, and returns that mode's
 * status.
 */
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/online_choice.h"
#include "game/nearby_list.h"
#include "game/phones.h"
#include "game/run.h"
#include "net/direct_invite.h"
#include "net/parse_port.h"
#include "net/rendezvous.h"

namespace {

constexpr const char* Usage =
    "usage: kolbrin [--version] [--record FILE] [--replay FILE [--headless] [--trace]] [--recordings]\n"
    "               [--host [--port N] [--no-map]] [--join HOST[:PORT] [CODE]] [--watch HOST[:PORT] [CODE]]\n"
    "               [--join INVITE-CODE] [--watch INVITE-CODE] [--coordinator HOST[:PORT]] [--nearby]\n"
    "               [--phones [ADDRESS][:PORT]] [--lang ja|en] [--patterns] [--help]";

constexpr const char* Help =
    "Without options: the game at one screen, as always.\n"
    "  --record FILE           record what is played; --replay FILE plays a recording back\n"
    "  --headless, --trace     with --replay: no window, as fast as it goes; a hash of every pass\n"
    "  --recordings            the screen of the recordings and desync reports kept, with their player\n"
    "  --host                  host an online session (--port N, --no-map: no port mapping)\n"
    "  --join HOST[:PORT] CODE join the session with that code\n"
    "  --join INVITE-CODE      join by the host's invite code: XXXXXX-XXXXXX-XXXXXX straight to\n"
    "                          the host, XXXXX-XXXXX-XXXXXX through a coordinator\n"
    "  --join HOST[:PORT]      join a host on this machine's own network, without a code\n"
    "  --nearby                list the games on this machine's own networks for 3 seconds\n"
    "  --watch ...             as --join, but only to watch\n"
    "  --coordinator HOST[:PORT]  where hosts register and invite codes are found; remembered\n"
    "  --phones [ADDRESS][:PORT]  phones on this network become pads: their page is served here\n"
    "  --lang ja|en            the language of the screens; --patterns marks each seat by a pattern\n"
    "  --version, --help\n"
    "man kolbrin says more.";

// Whether a typed word has the shape of an invite code, whatever its characters:
// sixteen (a coordinator's) or eighteen (a direct one) letters and digits, dashes anywhere.
bool InviteShaped(const std::string& typed) {
  size_t letters = 0;
  for (char c : typed) {
    if (c == '-') continue;
    // The cast matters: isalnum is undefined for negative values, which a plain char can hold. A
    // dot or colon ends the test here, so HOST:PORT never has the shape of a code.
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    ++letters;
  }
  return letters == static_cast<size_t>(net::InviteCodeLength) || letters == static_cast<size_t>(net::DirectInviteLength);
}

// Without options the game runs as it always has.
bool Parse(int argc, char** argv, game::RunOptions& options, std::string& error) {
  // An option with a value moves i past it, so the value is not read as an option on the next
  // turn. The bound is tested before argv[i + 1] is looked into, because argv[argc] is a null
  // pointer.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--trace") {
      options.trace = true;
    } else if (arg == "--recordings") {
      options.recordings = true;
    } else if (arg == "--lang") {
      // A missing value becomes an empty string, which the next test refuses like a wrong one.
      const std::string language = i + 1 < argc ? argv[++i] : "";
      // A comma expression: error is assigned first, then false is returned. Later errors are
      // reported the same way.
      if (language != "ja" && language != "en") return error = "--lang takes ja or en", false;
      options.language = language == "en" ? shell::Language::English : shell::Language::Japanese;
    } else if (arg == "--patterns") {
      options.patterns = true;
    } else if (arg == "--phones") {
      options.phones = true;
      // The place is optional, so a following word is taken only if it does not start with a dash:
      // in "--phones --host" the second word stays an option.
      if (i + 1 < argc && argv[i + 1][0] != '-') options.phonesAt = argv[++i];
      // A place that cannot be is said before anything starts.
      std::string address;
      uint16_t port = 0;
      if (!game::ReadPhonesPlace(options.phonesAt, address, port, error)) return false;
    } else if (arg == "--host") {
      options.host = true;
    } else if (arg == "--no-map") {
      options.mapPort = false;
    } else if (arg == "--port") {
      uint16_t port = 0;
      if (i + 1 >= argc || !net::ParsePort(argv[++i], port)) return error = "--port takes 1 to 65535", false;
      options.port = port;
    } else if (arg == "--join" || arg == "--watch") {
      // Each accepted form below fills join, so a non-empty join means that --join or --watch has
      // already been seen.
      if (!options.join.empty()) return error = "--join and --watch go once, and not together", false;
      options.watch = arg == "--watch";
      // A direct invite code: the host's address, port and session code in one word.
      net::DirectInvite direct;
      // The forms are tried from the narrowest to the widest: direct code, coordinator's code,
      // misread code, host. NotOne passes the word on to the next form, while any other failure is
      // reported as a faulty direct code.
      const net::DirectRead read = i + 1 < argc ? net::ReadDirectInvite(argv[i + 1], direct) : net::DirectRead::NotOne;
      if (read != net::DirectRead::NotOne && read != net::DirectRead::Ok)
        return error = net::DirectReadLine(read, direct), false;
      if (read == net::DirectRead::Ok) {
        // Room for the longest dotted IPv4 address, 15 characters, and its terminator.
        char address[16];
        options.join = net::AddressText(direct.host.address, address);
        options.joinPort = direct.host.port;
        options.code = direct.code;
        // Steps over the code just used; continue then skips the host parsing, which would look
        // for a session code in the next word.
        ++i;
        continue;
      }
      // An invite code alone, told from a host by its shape: sixteen characters of the
      // codes' alphabet (dashes anywhere), no dot and no colon.
      const std::string invite = i + 1 < argc ? net::ReadInviteCode(argv[i + 1]) : "";
      if (!invite.empty()) {
        options.invite = invite;
        // join keeps the code as typed, so the join.empty() tests further down count this as an
        // online join too. The session code is whatever follows the first InviteIdLength
        // characters.
        options.join = argv[++i];
        options.code = invite.substr(net::InviteIdLength);
        continue;
      }
      // Nothing after it: an invite code read wrong rather than a host.
      if (i + 2 >= argc && i + 1 < argc && InviteShaped(argv[i + 1]) && !net::LookAlikeLine(argv[i + 1]).empty())
        return error = net::LookAlikeLine(argv[i + 1]), false;
      if (i + 1 >= argc || argv[i + 1][0] == '\0')
        return error = arg + " needs HOST[:PORT] and the session code, or an invite code", false;
      options.join = argv[++i];
      // No code after the host (no word, or the next option): a host nearby.
      options.nearby = i + 1 >= argc || argv[i + 1][0] == '-';
      if (!options.nearby) {
        options.code = argv[++i];
        // Checked before the length, so a mistaken character gets its own message rather than the
        // one about six characters.
        if (const std::string line = net::LookAlikeLine(options.code); !line.empty()) return error = line, false;
        if (options.code.size() != 6) return error = "a session code has six characters", false;
      }
      // HOST or HOST:PORT; an address with more colons is a name of its own.
      const size_t colon = options.join.rfind(':');
      // First and last colon being the same means there is exactly one. "host:7000" is split into
      // host and port, while "::1" has two colons and stays whole.
      if (colon != std::string::npos && options.join.find(':') == colon) {
        uint16_t port = 0;
        if (!net::ParsePort(options.join.substr(colon + 1), port))
          return error = arg + " takes HOST or HOST:PORT, the port 1 to 65535", false;
        options.joinPort = port;
        // Cut only after the port has been read from the tail. ":7000" leaves nothing, which the
        // next line refuses.
        options.join.resize(colon);
        if (options.join.empty()) return error = arg + " needs HOST[:PORT]", false;
      }
      // Makes a code typed as "abc123" into "ABC123"; for a nearby host the code is empty and
      // nothing happens.
      for (char& c : options.code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else if (arg == "--nearby") {
      options.listNearby = true;
    } else if (arg == "--coordinator") {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') return error = "--coordinator needs HOST[:PORT]", false;
      options.coordinator = argv[++i];
      const size_t colon = options.coordinator.rfind(':');
      uint16_t port = 0;
      // A colon at position 0 means there is no host. Unlike --join, whatever follows the last
      // colon must be a port here, however many colons there are, and the text is kept whole.
      if (colon == 0 || (colon != std::string::npos && !net::ParsePort(options.coordinator.substr(colon + 1), port)))
        return error = "--coordinator takes HOST or HOST:PORT, the port 1 to 65535", false;
    } else if (arg == "--record" || arg == "--replay") {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') return error = arg + " needs a file name", false;
      (arg == "--record" ? options.record : options.replay) = argv[++i];
    } else {
      return error = "unknown option '" + arg + "'", false;
    }
  }
  // An argc of 2 is the program's name and --nearby itself, so any further word is refused.
  if (options.listNearby && (argc != 2)) return error = "--nearby goes alone", false;
  if (!options.record.empty() && !options.replay.empty()) return error = "--record and --replay exclude each other", false;
  // From here on the checks look at combinations, which is why they wait until the last word has
  // been read.
  const bool online = options.host || !options.join.empty();
  if (options.host && !options.join.empty()) return error = "--host and --join exclude each other", false;
  if (online && !(options.record.empty() && options.replay.empty()))
    return error = "an online session records itself; --record and --replay go without --host or --join", false;
  // A port of 0 stands for no --port given.
  if (options.port != 0 && !options.host) return error = "--port goes with --host (join with HOST:PORT)", false;
  if (!options.mapPort && !options.host) return error = "--no-map goes with --host", false;
  // Tested while coordinator still holds only what was typed; CoordinatorOf overwrites it further
  // down.
  if (!options.coordinator.empty() && !online)
    return error = "--coordinator goes with --host or an invite code", false;
  // Kept only when this run uses it, and only once its session has started.
  options.rememberCoordinator = !options.coordinator.empty() && (options.host || !options.invite.empty());
  // Only a host and a coordinator's invite code go through one.
  if (options.host || !options.invite.empty()) options.coordinator = game::CoordinatorOf(options);
  // A host may go on without a coordinator, but an invite code that names its session through one
  // cannot.
  if (!options.invite.empty() && options.coordinator.empty())
    return error = "this invite code needs a coordinator: --coordinator HOST[:PORT] or KOLBRIN_COORDINATOR", false;
  if (options.phones && (options.recordings || !options.replay.empty()))
    return error = "--phones goes with a game that is played", false;
  if (options.recordings && (online || !options.record.empty() || !options.replay.empty()))
    return error = "--recordings goes alone", false;
  if ((options.headless || options.trace) && options.replay.empty())
    return error = "--headless and --trace go with --replay", false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Looked for among all the words before parsing, so help and version are printed even beside a
  // faulty option. It also means that "--record --help" prints the help rather than taking a file
  // name.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("kolbrin %s\n", KOLBRIN_VERSION);
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("%s\n%s\n", Usage, Help);
      return 0;
    }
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
  if (options.listNearby) return game::ListNearby();
  if (options.host || !options.join.empty()) return game::RunOnline(options);
  if (options.recordings) return game::RunRecordings(options);
  return options.replay.empty() ? game::RunGame(options) : game::RunReplay(options);
}
