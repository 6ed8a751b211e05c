// Makes a desktop icon from the first character's standing frame:
// make_icon SHEET OUT SIZE. The frame is scaled up by a whole factor without smoothing,
// so its pixels stay crisp at every size, and centred on a transparent square.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
constexpr int FrameWidth = 20;
constexpr int FrameHeight = 28;
constexpr int MinSize = 32;
constexpr int MaxSize = 1024;
}  // namespace

int main(int argc, char** argv) {
  char* end = nullptr;
  const long size = argc == 4 ? std::strtol(argv[3], &end, 10) : 0;
  if (argc != 4 || *end != '\0' || size < MinSize || size > MaxSize) {
    std::fprintf(stderr, "usage: make_icon SHEET.png OUT.png SIZE (%d to %d)\n", MinSize, MaxSize);
    return 2;
  }
  const int iconSize = static_cast<int>(size);
  // About an eighth of the square stays free around the figure; at least 1 from MinSize on.
  const int scale = iconSize * 7 / 8 / FrameHeight;
  png_image sheet{};
  sheet.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&sheet, argv[1])) {
    std::fprintf(stderr, "make_icon: %s: %s\n", argv[1], sheet.message);
    return 1;
  }
  sheet.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(sheet));
  if (!png_image_finish_read(&sheet, nullptr, pixels.data(), 0, nullptr) || sheet.width < unsigned(FrameWidth) ||
      sheet.height < unsigned(FrameHeight)) {
    std::fprintf(stderr, "make_icon: %s: not a character sheet\n", argv[1]);
    return 1;
  }

  std::vector<png_byte> icon(iconSize * iconSize * 4, 0);
  const int left = (iconSize - FrameWidth * scale) / 2;
  const int top = (iconSize - FrameHeight * scale) / 2;
  for (int y = 0; y < FrameHeight * scale; ++y)
    for (int x = 0; x < FrameWidth * scale; ++x)
      for (int c = 0; c < 4; ++c)
        icon[((top + y) * iconSize + left + x) * 4 + c] = pixels[((y / scale) * sheet.width + x / scale) * 4 + c];

  png_image out{};
  out.version = PNG_IMAGE_VERSION;
  out.width = iconSize;
  out.height = iconSize;
  out.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&out, argv[2], 0, icon.data(), 0, nullptr)) {
    std::fprintf(stderr, "make_icon: %s: %s\n", argv[2], out.message);
    return 1;
  }
  return 0;
}
