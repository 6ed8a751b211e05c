// A kit in test mode for one test: offscreen video, injected input, audio mixed per
// frame; and small WAV files written into the test's own temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_test.h"

struct KitSession : ::testing::Test {
  std::filesystem::path dir;

  void SetUp() override {
    KitSetTestMode(true);
    ASSERT_EQ(StartKit(), 0) << KitError();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() /
          ("kolbrin-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    EndKit();
    std::filesystem::remove_all(dir);
  }

  // Pumps, then presents: one frame of the game loop as the kit sees it.
  static void Frame() {
    PumpMessages();
    PresentFrame();
  }

  // A 48000 Hz stereo WAV whose left and right samples are both frames[i].
  std::string WriteWav(const std::string& name, const std::vector<int16_t>& frames) const {
    const std::string path = (dir / name).string();
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(frames.size() * 4);
    f.write("RIFF", 4), u32(36 + bytes), f.write("WAVEfmt ", 8);
    u32(16), u16(1), u16(2), u32(48000), u32(48000 * 4), u16(4), u16(16);
    f.write("data", 4), u32(bytes);
    for (int16_t s : frames) u16(static_cast<uint16_t>(s)), u16(static_cast<uint16_t>(s));
    return path;
  }

  std::string WriteFile(const std::string& name, const std::string& content) const {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
};

// Left-channel samples of the mixed output, one per frame.
inline std::vector<int> MixedLeft() {
  std::vector<int> left;
  const auto& pcm = KitMixedAudio();
  for (size_t i = 0; i < pcm.size(); i += 2) left.push_back(pcm[i]);
  return left;
}

// A sound whose sample i is i / step: a voice's position can be read off the output.
inline std::vector<int16_t> Ramp(int frames, int step = 1) {
  std::vector<int16_t> r(frames);
  for (int i = 0; i < frames; ++i) r[i] = static_cast<int16_t>(i / step);
  return r;
}
