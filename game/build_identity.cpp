/*
 * Derives the identity a machine presents to the others in a session, and draws session codes. The
 * asset half hashes the version string, then the path and size of files under the current folder,
 * so the data folder must be entered first.
 */
#include "game/build_identity.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "game/state_wire.h"
#include "match/fingerprint.h"
#include "net/coordinator_protocol.h"
#include "net/random_bytes.h"

namespace game {

namespace fs = std::filesystem;

uint32_t AssetSetId() {
  std::vector<std::pair<std::string, uintmax_t>> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(".", ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    if (it->is_regular_file(ec)) files.emplace_back(it->path().generic_string(), it->file_size(ec));
  }
  // Directory order is unspecified and the hash depends on order; sorting gives equal folders
  // equal words.
  std::sort(files.begin(), files.end());
  uint32_t h = 2166136261u;
  auto mix = [&h](const std::string& s) {
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
  };
  mix(KOLBRIN_VERSION);
  for (const auto& [path, size] : files) mix(path + ":" + std::to_string(size));
  return h;
}

// Two builds whose games are laid out differently cannot send each other one.
net::Identity BuildIdentity() { return {AssetSetId(), match::RulesFingerprint() ^ GameLayoutId()}; }

std::string NewSessionCode() {
  unsigned char bytes[net::CodeLength] = {};
  // No code at all rather than one a stranger could guess.
  if (!net::RandomBytes(bytes, sizeof bytes)) return "";
  std::string code;
  // 256 is a multiple of 32, so the remainder favours no index: bytes 5, 37 and 69 all pick index
  // 5.
  for (unsigned char b : bytes) code += net::CodeAlphabet[b % 32];
  return code;
}

}  // namespace game
