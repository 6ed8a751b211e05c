// Makes the desktop icon from the first character's standing frame: make_icon SHEET OUT.
// The frame is scaled up without smoothing and centred on a transparent square.
#include <png.h>

#include <cstdio>
#include <vector>

namespace {
constexpr int FrameWidth = 20;
constexpr int FrameHeight = 28;
constexpr int Scale = 4;
constexpr int IconSize = 128;
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_icon SHEET.png OUT.png\n");
    return 2;
  }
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

  std::vector<png_byte> icon(IconSize * IconSize * 4, 0);
  const int left = (IconSize - FrameWidth * Scale) / 2;
  const int top = (IconSize - FrameHeight * Scale) / 2;
  for (int y = 0; y < FrameHeight * Scale; ++y)
    for (int x = 0; x < FrameWidth * Scale; ++x)
      for (int c = 0; c < 4; ++c)
        icon[((top + y) * IconSize + left + x) * 4 + c] = pixels[((y / Scale) * sheet.width + x / Scale) * 4 + c];

  png_image out{};
  out.version = PNG_IMAGE_VERSION;
  out.width = IconSize;
  out.height = IconSize;
  out.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&out, argv[2], 0, icon.data(), 0, nullptr)) {
    std::fprintf(stderr, "make_icon: %s: %s\n", argv[2], out.message);
    return 1;
  }
  return 0;
}
