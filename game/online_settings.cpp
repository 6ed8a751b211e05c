/*
 * Reads and writes the small settings file and answers for the one value this build uses, the
 * coordinator. Loading fills a fresh record and hands it over only when the whole file was
 * understood. Saving writes the record back whole, with the lines of unknown keys that loading
 * collected, so a change should start from a loaded record, as RememberCoordinator does. The two
 * outer functions turn failures into one printed line, and the run goes on.
 */
#include "game/online_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "net/parse_port.h"

namespace game {

namespace {

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  // For two spaces, "a b" and one space, the first kept place is 2 and the last 4, so 4 - 2 + 1 =
  // 3 characters remain.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Failed(const std::string& what, const std::string& path, int why) {
  return what + " '" + path + "': " + std::strerror(why);
}

bool MakeFolders(const std::string& dir, std::string& error) {
  // Makes each folder from the top down, since mkdir makes one level only. For "/a/b" the search
  // starts past the leading slash, giving "/a" and then, with no slash left, "/a/b".
  for (size_t at = dir.find('/', 1);; at = dir.find('/', at + 1)) {
    const std::string part = dir.substr(0, at);
    // A part that ends in a slash comes from a doubled slash and is skipped. A folder that already
    // exists is the usual case and no failure.
    if (!part.empty() && part.back() != '/' && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return error = Failed("cannot make the settings folder", part, errno), false;
    if (at == std::string::npos) return true;
  }
}

bool WriteAll(int fd, const std::string& text) {
  // One write may take only part of the text, so it goes on from `done`. An interrupted call is
  // repeated; a write of 0 bytes counts as failure, or the loop might never end.
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string OnlineSettingsPath() {
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/') return std::string(x) + "/kolbrin/online.conf";
  if (const char* home = std::getenv("HOME"); home && home[0]) return std::string(home) + "/.config/kolbrin/online.conf";
  return "";
}

bool CoordinatorShaped(const std::string& text) {
  if (text.empty() || text.size() > 260 || text[0] == ':') return false;
  // The cast keeps bytes above 127 from being negative where char is signed; otherwise they would
  // be refused as control characters.
  for (char c : text)
    if (static_cast<unsigned char>(c) <= ' ' || c == 127) return false;
  // Only what follows the last colon is checked as a port, and the number itself is dropped: this
  // tests the form and looks nothing up.
  const size_t colon = text.rfind(':');
  uint16_t port = 0;
  return colon == std::string::npos || net::ParsePort(text.substr(colon + 1), port);
}

bool LoadOnlineSettings(const std::string& path, OnlineSettings& s, std::string& error) {
  // Cleared first, so each failure below leaves the defaults and no values from an earlier load.
  s = OnlineSettings{};
  if (path.empty()) return true;
  // Not blocked by a pipe in its place, nor by a terminal.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? true : (error = Failed("cannot read the settings", path, errno), false);
  struct stat st {};
  // One byte more than allowed, to tell a full file from one too large: 4096 bytes read pass, 4097
  // do not.
  std::string text(OnlineSettingsMaxBytes + 1, '\0');
  size_t got = 0;
  // Asked of the open descriptor, so the file that is checked is the one that is read. Anything
  // but a regular file is not read at all.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  while (ok && got < text.size()) {
    const ssize_t n = read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  // Saved before close, which may change errno.
  const int why = errno;
  close(fd);
  if (!ok) return error = S_ISREG(st.st_mode) ? Failed("cannot read the settings", path, why)
                                              : "the settings '" + path + "' are no plain file",
               false;
  if (got > OnlineSettingsMaxBytes)
    return error = "the settings '" + path + "' are larger than " + std::to_string(OnlineSettingsMaxBytes) +
                   " bytes: no file of ours",
           false;
  text.resize(got);
  OnlineSettings read;
  int number = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    // Blank lines and comments are counted too, so the number in an error matches the line an
    // editor shows.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    // The first equals sign divides, so a value may hold others. "coordinator = host:7000" gives
    // the key "coordinator" and the value "host:7000"; a line without the sign gets an empty key
    // and fails below.
    const size_t equals = trimmed.find('=');
    const std::string key = equals == std::string::npos ? "" : Trim(trimmed.substr(0, equals));
    const std::string where = "the settings '" + path + "', line " + std::to_string(number);
    if (key.empty() || trimmed.find('\0') != std::string::npos)
      return error = where + ": not KEY=VALUE", false;
    const std::string value = Trim(trimmed.substr(equals + 1));
    if (key != "coordinator") {
      read.others.push_back(trimmed);
      continue;
    }
    if (!value.empty() && !CoordinatorShaped(value))
      return error = where + ": the coordinator must be HOST or HOST:PORT, the port 1 to 65535", false;
    // If the key appears twice the later line wins, and an empty value means none.
    read.coordinator = value;
  }
  s = read;
  return true;
}

bool SaveOnlineSettings(const std::string& path, const OnlineSettings& s, std::string& error) {
  if (path.empty()) return error = "no settings folder (neither XDG_CONFIG_HOME nor HOME is set)", false;
  if (!s.coordinator.empty() && !CoordinatorShaped(s.coordinator))
    return error = "the coordinator must be HOST or HOST:PORT, the port 1 to 65535", false;
  std::string text = "# Kolbrin's online settings, written by the game: KEY=VALUE, one a line.\n";
  if (!s.coordinator.empty()) text += "coordinator=" + s.coordinator + "\n";
  // An entry with a line break inside would be read back as two lines, so it is left out.
  for (const std::string& line : s.others)
    if (line.find('\n') == std::string::npos) text += line + "\n";
  // The same limit as in loading, so a file that was saved is not refused for its size at the next
  // start.
  if (text.size() > OnlineSettingsMaxBytes) return error = "the settings would be too large to read back", false;
  const std::string dir = path.substr(0, path.rfind('/'));
  if (!dir.empty() && !MakeFolders(dir, error)) return false;
  // Made in the same folder because rename replaces a file in one step only within one file
  // system. mkostemp puts the real name in place of the X's.
  std::string temp = path + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);  // 0600
  if (fd < 0) return error = Failed("cannot write the settings beside", path, errno), false;
  // The new file takes the old one's name only once it is whole on the disk.
  const bool ok = WriteAll(fd, text) && fsync(fd) == 0;
  const int why = errno;
  close(fd);
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    // If writing failed the reason is the one saved before close; if only the rename failed it is
    // the current errno. The line is built before unlink can change that.
    error = Failed("cannot write the settings", path, ok ? errno : why);
    unlink(temp.c_str());
    return false;
  }
  return true;
}

std::string RememberedCoordinator(std::FILE* err) {
  OnlineSettings s;
  std::string error;
  if (!LoadOnlineSettings(OnlineSettingsPath(), s, error)) {
    std::fprintf(err, "kolbrin: %s; they are ignored\n", error.c_str());
    return "";
  }
  return s.coordinator;
}

void RememberCoordinator(const std::string& coordinator, std::FILE* err) {
  const std::string path = OnlineSettingsPath();
  OnlineSettings s;
  std::string error;
  // A broken file is written afresh.
  if (LoadOnlineSettings(path, s, error) && s.coordinator == coordinator) return;
  // After a good load the other lines are still in `s` and are written back; after a failed one
  // `s` holds the defaults, so only the coordinator is written.
  s.coordinator = coordinator;
  if (!SaveOnlineSettings(path, s, error)) std::fprintf(err, "kolbrin: the coordinator is not remembered: %s\n", error.c_str());
}

}  // namespace game
