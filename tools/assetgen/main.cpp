// assetgen: makes every picture, sound effect and music track the game loads.
//   assetgen DATA_DIR                 writes the whole set under DATA_DIR
//   assetgen --contact-sheet FILE     draws every picture onto one labelled PNG
//   assetgen --measure DATA_DIR       reports sizes, lengths, peaks and loop seams
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/assetgen/audio_file.h"
#include "tools/assetgen/contact_sheet.h"
#include "tools/assetgen/measure.h"
#include "tools/assetgen/pictures.h"
#include "tools/assetgen/png_file.h"
#include "tools/assetgen/sounds.h"

using namespace assetgen;

namespace {

int Usage() {
  std::fprintf(stderr, "usage: assetgen DATA_DIR | --contact-sheet FILE | --measure DATA_DIR\n");
  return 2;
}

int Generate(const std::string& dir) {
  auto start = std::chrono::steady_clock::now();
  for (const Picture& p : MakePictures()) {
    if (!WritePng(dir + "/" + p.path, p.image, p.alpha)) {
      std::fprintf(stderr, "assetgen: cannot write %s\n", p.path.c_str());
      return 1;
    }
  }
  for (const SoundAsset& s : MakeSounds()) {
    if (!WriteSound(dir + "/" + s.path, s.clip)) {
      std::fprintf(stderr, "assetgen: cannot write %s\n", s.path.c_str());
      return 1;
    }
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("assetgen: wrote the asset set to %s in %.1f s\n", dir.c_str(), secs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--contact-sheet") == 0) {
    if (!WriteContactSheet(argv[2], MakePictures())) {
      std::fprintf(stderr, "assetgen: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--measure") == 0) return MeasureDataDir(argv[2]) ? 0 : 1;
  if (argc == 2 && argv[1][0] != '-') return Generate(argv[1]);
  return Usage();
}
