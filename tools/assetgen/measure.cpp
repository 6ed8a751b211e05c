/*
 * Walks a data folder and prints a line of figures per decodable file. Names ending in .png go to
 * ReadPng and the rest to DecodeSound; a failure turns the result false but the walk goes on. For
 * the two music tracks, the loop start from the asset table becomes a sample index, and
 * MeasureSeam compares the jump there with the clip's ordinary steps.
 */
#include "tools/assetgen/measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "shell/asset_table.h"
#include "tools/assetgen/audio_file.h"
#include "tools/assetgen/music.h"
#include "tools/assetgen/png_file.h"

namespace assetgen {

float ToDb(float amplitude) { return amplitude > 0 ? 20.0f * std::log10(amplitude) : -999.0f; }

Seam MeasureSeam(const Clip& clip, size_t loopStart) {
  int ch = clip.channels;
  size_t frames = clip.Frames();
  Seam s{0, 0, 0};
  // With fewer than two frames there are no steps, and max_element below would have nothing to
  // point at.
  if (frames < 2 || loopStart >= frames) return s;
  std::vector<float> steps;
  steps.reserve((frames - 1) * ch);
  for (size_t i = 0; i + 1 < frames; ++i)
    for (int c = 0; c < ch; ++c) steps.push_back(std::fabs(clip.samples[(i + 1) * ch + c] - clip.samples[i * ch + c]));
  for (int c = 0; c < ch; ++c)
    s.jump = std::max(s.jump, std::fabs(clip.samples[loopStart * ch + c] - clip.samples[(frames - 1) * ch + c]));
  s.largest = *std::max_element(steps.begin(), steps.end());
  // Index of the 99th percentile: 200 steps give 198. nth_element puts the right value there
  // without a full sort.
  auto p99 = steps.begin() + long(steps.size() * 99 / 100);
  std::nth_element(steps.begin(), p99, steps.end());
  s.typical = *p99;
  return s;
}

bool MeasureDataDir(const std::string& dir) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  // Directory iteration has no fixed order; sorting keeps two reports comparable line by line.
  std::sort(files.begin(), files.end());
  bool ok = true;
  for (const fs::path& p : files) {
    std::string rel = fs::relative(p, dir).string(), ext = p.extension().string();
    if (ext == ".png") {
      Image im;
      bool alpha = false;
      if (!ReadPng(p.string(), im, &alpha)) {
        std::printf("%-48s  DOES NOT DECODE\n", rel.c_str());
        ok = false;
        continue;
      }
      std::printf("%-48s  %5d x %-5d %s\n", rel.c_str(), im.w, im.h, alpha ? "RGBA" : "RGB");
      continue;
    }
    Clip clip;
    int rate = 0;
    if (!DecodeSound(p.string(), clip, &rate)) {
      // A .stamp file that is not a sound is passed over without failing the run.
      if (ext != ".stamp") std::printf("%-48s  DOES NOT DECODE\n", rel.c_str()), ok = false;
      continue;
    }
    std::printf("%-48s  %6.3f s  %d ch  %d Hz  peak %6.2f dBFS  rms %6.2f dBFS", rel.c_str(),
                double(clip.Frames()) / rate, clip.channels, rate, ToDb(Peak(clip)), ToDb(Rms(clip)));
    const shell::MusicFile title = shell::files::TitleMusic, match = shell::files::MatchMusic;
    int loopMs = rel == title.path ? title.loopStartMs : rel == match.path ? match.loopStartMs : 0;
    if (loopMs) {
      Seam s = MeasureSeam(clip, LoopStartSample(loopMs));
      std::printf("  loop %d ms: seam step %.5f, neighbours p99 %.5f max %.5f", loopMs, s.jump, s.typical, s.largest);
    }
    std::printf("\n");
  }
  return ok;
}

}  // namespace assetgen
