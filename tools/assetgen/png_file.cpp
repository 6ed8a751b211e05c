/*
 * Writes and reads PNG files through libpng, with Image as the form in memory. WritePng uses the
 * row-by-row interface and ReadPng the simplified one, and both report failure by returning false.
 */
#include "tools/assetgen/png_file.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace assetgen {

bool WritePng(const std::string& path, const Image& im, bool alpha) {
  // fopen does not create missing folders, so they are made first.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, from whichever later call failed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  // Fixed settings: the same picture gives the same bytes on every build.
  png_set_compression_level(png, 6);
  png_set_filter(png, 0, PNG_FILTER_PAETH);
  png_set_IHDR(png, info, im.w, im.h, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  int channels = alpha ? 4 : 3;
  std::vector<png_byte> row(size_t(im.w) * channels);
  for (int y = 0; y < im.h; ++y) {
    for (int x = 0; x < im.w; ++x) {
      const Rgba& p = At(im, x, y);
      png_byte* o = &row[size_t(x) * channels];
      o[0] = p.r, o[1] = p.g, o[2] = p.b;
      if (alpha) o[3] = p.a;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed write.
  return std::fclose(f) == 0;
}

bool ReadPng(const std::string& path, Image& out, bool* hadAlpha) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  // Must be read before the next line replaces the file's own format with the one wanted for
  // output.
  if (hadAlpha) *hadAlpha = (img.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  img.format = PNG_FORMAT_RGBA;
  out = MakeImage(int(img.width), int(img.height));
  // A row stride of 0 means tightly packed rows, matching px.
  if (!png_image_finish_read(&img, nullptr, out.px.data(), 0, nullptr)) {
    png_image_free(&img);
    return false;
  }
  return true;
}

}  // namespace assetgen
