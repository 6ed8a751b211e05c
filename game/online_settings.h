// The online settings a player keeps between runs: today the coordinator, so that
// --coordinator is typed once. Only these live in the file; the match settings and the
// key assignment stay unsaved. The file is ours to write whole: one KEY=VALUE a line,
// # for a comment; a key this build does not know (a newer build's) is kept as it is.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace game {

struct OnlineSettings {
  std::string coordinator;          // HOST or HOST:PORT; empty: none
  std::vector<std::string> others;  // lines of keys this build does not know, kept
};

// A file larger than this is not read: it is no file of ours.
constexpr size_t OnlineSettingsMaxBytes = 4096;

// $XDG_CONFIG_HOME/kolbrin/online.conf, or ~/.config/kolbrin/online.conf when
// XDG_CONFIG_HOME is unset or not an absolute path; empty when HOME is not set either.
std::string OnlineSettingsPath();
// Whether `text` is a coordinator as --coordinator takes it: a host name or address,
// then optionally a colon and a port 1 to 65535; no spaces or control characters.
bool CoordinatorShaped(const std::string& text);
// A missing file is no fault: the defaults, true. One unreadable, too large or broken:
// the defaults, false, and one line in `error` that names the file.
bool LoadOnlineSettings(const std::string& path, OnlineSettings& s, std::string& error);
// Written to a new file beside it that then takes its name, so a reader sees the old
// file or the new one whole; its folder is made (0700) when missing. The file is 0600.
bool SaveOnlineSettings(const std::string& path, const OnlineSettings& s, std::string& error);

// The remembered coordinator, for a run given none; a broken file is said on `err`
// in one line and ignored.
std::string RememberedCoordinator(std::FILE* err);
// Keeps `coordinator` for the next runs (nothing written when it is already kept); a
// failure is said on `err` in one line.
void RememberCoordinator(const std::string& coordinator, std::FILE* err);

}  // namespace game
