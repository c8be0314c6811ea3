/*
 * Encodes an image in memory: the pixels are taken as straight RGBA, libpng compresses them row by
 * row, and its output is appended to a string through a write callback. libpng reports errors by
 * jumping back to the setjmp point, where the write structures are freed and nothing is returned.
 * Settings and text must be in place before png_write_info, which writes the chunks that precede
 * the image data.
 */
#include "platform/image/png_encoder.h"

#include <png.h>

namespace platform {

namespace {
void appendToString(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}
void flushNothing(png_structp) {}
}  // namespace

std::optional<std::string> encodePng(const Image& image, const PngOptions& options) {
  const int width = image.width(), height = image.height();
  std::vector<uint8_t> rgba = image.rgbaPixels();
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  // The rows point into rgba, which must keep its size until the image is written.
  for (int y = 0; y < height; ++y) rows[y] = rgba.data() + static_cast<size_t>(y) * width * 4;

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return std::nullopt;
  }
  std::string out;
  std::vector<png_text> texts;
  // The vectors and the string are constructed above this point, so a jump back here crosses none
  // of their constructors.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::nullopt;
  }
  png_set_write_fn(png, &out, appendToString, flushNothing);
  // A buffer larger than any compressed icon keeps the image data in one IDAT.
  png_set_compression_buffer_size(png, static_cast<png_size_t>(width) * height * 4 + 65536);
  png_set_compression_level(png, options.compressionLevel);
  // One cheap filter for every row: adaptive filtering costs far more time
  // than it saves bytes on these pictures.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (options.physicalSize72Dpi) png_set_pHYs(png, info, 2835, 2835, PNG_RESOLUTION_METER);
  for (const auto& [key, text] : options.textChunks) {
    png_text t{};
    t.compression = PNG_TEXT_COMPRESSION_NONE;
    t.key = const_cast<char*>(key.c_str());
    t.text = const_cast<char*>(text.c_str());
    t.text_length = text.size();
    texts.push_back(t);
  }
  // Set before png_write_info so that the text lands ahead of IDAT, where pngTextChunks stops
  // reading.
  if (!texts.empty()) png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace platform
