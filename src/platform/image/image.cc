#include "platform/image/image.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "platform/system/glib_handles.h"

namespace platform {

namespace {

constexpr size_t MAX_ENCODED_BYTES = 32 * 1024 * 1024;

// Converts a rectangle in bottom-left drawing coordinates into cairo's
// top-left device coordinates of a canvas of the given height. Every drawing
// goes through here.
Rect toDeviceRect(Rect r, int canvasHeight) {
  return Rect{r.x, canvasHeight - (r.y + r.height), r.width, r.height};
}

// The straight value of every premultiplied channel c under every alpha a,
// at a * 256 + c: icons are written often, and their shadows are partly
// transparent pixels by the hundred thousand.
const uint8_t* unpremultiplied() {
  static const std::array<uint8_t, 256 * 256> table = [] {
    std::array<uint8_t, 256 * 256> t{};
    for (uint32_t a = 1; a < 256; ++a)
      for (uint32_t c = 0; c < 256; ++c)
        t[a * 256 + c] = static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
    return t;
  }();
  return table.data();
}

// Writes a premultiplied ARGB32 pixel as straight RGBA to out[0..3], with
// the table above; a clear pixel is left as out has it (zero).
inline void writeStraight(uint32_t p, const uint8_t* table, uint8_t* out) {
  const uint32_t a = p >> 24;
  if (a == 255) {
    out[0] = uint8_t(p >> 16);
    out[1] = uint8_t(p >> 8);
    out[2] = uint8_t(p);
    out[3] = 255;
  } else if (a != 0) {
    const uint8_t* straight = table + a * 256;
    out[0] = straight[(p >> 16) & 0xFF];
    out[1] = straight[(p >> 8) & 0xFF];
    out[2] = straight[p & 0xFF];
    out[3] = uint8_t(a);
  }
}

cairo_surface_t* newSurface(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

// The surface at half its width and height, each pixel the mean of a 2 x 2
// block. The pixels are premultiplied, so a plain mean also weighs the
// colours of partly transparent pixels by their alpha.
cairo_surface_t* halvedSurface(cairo_surface_t* source) {
  const int width = cairo_image_surface_get_width(source) / 2;
  const int height = cairo_image_surface_get_height(source) / 2;
  cairo_surface_t* halved = newSurface(width, height);
  if (!halved) return nullptr;
  cairo_surface_flush(source);
  cairo_surface_flush(halved);
  const unsigned char* in = cairo_image_surface_get_data(source);
  const int inStride = cairo_image_surface_get_stride(source);
  unsigned char* out = cairo_image_surface_get_data(halved);
  const int outStride = cairo_image_surface_get_stride(halved);
  // Two channels at a time, each in a 16-bit lane: four 8-bit values sum to
  // at most 1020, so no lane spills into the next.
  constexpr uint32_t LANES = 0x00FF00FF, HALF = 0x00020002;
  for (int y = 0; y < height; ++y) {
    const auto* top = reinterpret_cast<const uint32_t*>(in + static_cast<size_t>(2 * y) * inStride);
    const auto* bottom =
        reinterpret_cast<const uint32_t*>(in + static_cast<size_t>(2 * y + 1) * inStride);
    auto* row = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y) * outStride);
    for (int x = 0; x < width; ++x) {
      const uint32_t p[4] = {top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]};
      uint32_t even = HALF, odd = HALF;
      for (uint32_t q : p) {
        even += q & LANES;
        odd += (q >> 8) & LANES;
      }
      row[x] = ((even >> 2) & LANES) | (((odd >> 2) & LANES) << 8);
    }
  }
  cairo_surface_mark_dirty(halved);
  return halved;
}

// How many halvings take a width x height image to exactly w x h; 0 when
// none or no number of them does.
int halvingsTo(int width, int height, int w, int h) {
  int halvings = 0;
  while (width > w && width % 2 == 0 && height % 2 == 0) {
    width /= 2;
    height /= 2;
    ++halvings;
  }
  return width == w && height == h ? halvings : 0;
}

// Premultiplied native-endian ARGB32 from straight RGB or RGBA rows.
cairo_surface_t* surfaceFromPixbuf(GdkPixbuf* pixbuf) {
  int width = gdk_pixbuf_get_width(pixbuf);
  int height = gdk_pixbuf_get_height(pixbuf);
  int channels = gdk_pixbuf_get_n_channels(pixbuf);
  if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || (channels != 3 && channels != 4))
    return nullptr;
  cairo_surface_t* s = newSurface(width, height);
  if (!s) return nullptr;
  cairo_surface_flush(s);
  const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
  int srcStride = gdk_pixbuf_get_rowstride(pixbuf);
  unsigned char* dst = cairo_image_surface_get_data(s);
  int dstStride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < height; ++y) {
    const guchar* in = src + static_cast<size_t>(y) * srcStride;
    auto* out = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * dstStride);
    for (int x = 0; x < width; ++x, in += channels) {
      uint32_t a = channels == 4 ? in[3] : 255;
      uint32_t r = (in[0] * a + 127) / 255, g = (in[1] * a + 127) / 255,
               b = (in[2] * a + 127) / 255;
      out[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

}  // namespace

Image& Image::operator=(Image&& other) noexcept {
  if (this != &other) {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = std::exchange(other.surface_, nullptr);
  }
  return *this;
}

Image::~Image() {
  if (surface_) cairo_surface_destroy(surface_);
}

std::optional<Image> Image::create(int width, int height) {
  cairo_surface_t* s = newSurface(width, height);
  if (!s) return std::nullopt;
  return Image(s);
}

namespace {

// What a loader learnt of the image's size before decoding its pixels.
struct SizeCheck {
  int maxSide = 0;  // 0: no bound
  bool tooLarge = false;
};

void onSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* check = static_cast<SizeCheck*>(data);
  if (check->maxSide <= 0 || width <= 0 || height <= 0) return;
  GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
  if (format && gdk_pixbuf_format_is_scalable(format)) {
    if (width > check->maxSide || height > check->maxSide) {
      double scale = double(check->maxSide) / std::max(width, height);
      gdk_pixbuf_loader_set_size(loader, std::max(1, int(width * scale)),
                                 std::max(1, int(height * scale)));
    }
  } else if (static_cast<long>(width) * height > Image::MAX_DECODED_PIXELS) {
    check->tooLarge = true;
  }
}

// Decodes the bytes; absent when unreadable or refused by the size check.
GObjectPtr<GdkPixbuf> loadPixbuf(const std::string& bytes, int maxSide) {
  if (bytes.empty() || bytes.size() > MAX_ENCODED_BYTES) return {};
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  SizeCheck check{maxSide, false};
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(onSizePrepared), &check);
  GError* error = nullptr;
  bool ok = true;
  // Fed in pieces, so a refused size stops the decoding early.
  constexpr size_t PIECE = 64 * 1024;
  for (size_t at = 0; ok && !check.tooLarge && at < bytes.size(); at += PIECE) {
    size_t length = std::min(PIECE, bytes.size() - at);
    ok = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data() + at),
                                 length, &error);
    if (error) g_clear_error(&error);
  }
  // Closing is required even after a failed write.
  bool closed = gdk_pixbuf_loader_close(loader.get(), &error);
  if (error) g_clear_error(&error);
  g_signal_handlers_disconnect_by_data(loader.get(), &check);
  if (!ok || !closed || check.tooLarge) return {};
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  if (!pixbuf) return {};
  return GObjectPtr<GdkPixbuf>(GDK_PIXBUF(g_object_ref(pixbuf)));
}

}  // namespace

std::optional<Image> Image::decode(const std::string& bytes) {
  GObjectPtr<GdkPixbuf> pixbuf = loadPixbuf(bytes, 0);
  if (!pixbuf) return std::nullopt;
  cairo_surface_t* s = surfaceFromPixbuf(pixbuf.get());
  if (!s) return std::nullopt;
  return Image(s);
}

std::optional<Image> Image::decodeFittingIn(const std::string& bytes, int maxSide) {
  GObjectPtr<GdkPixbuf> pixbuf = loadPixbuf(bytes, maxSide);
  if (!pixbuf) return std::nullopt;
  int width = gdk_pixbuf_get_width(pixbuf.get()), height = gdk_pixbuf_get_height(pixbuf.get());
  if (width > maxSide || height > maxSide) {
    double scale = double(maxSide) / std::max(width, height);
    GdkPixbuf* scaled =
        gdk_pixbuf_scale_simple(pixbuf.get(), std::max(1, int(width * scale)),
                                std::max(1, int(height * scale)), GDK_INTERP_BILINEAR);
    if (!scaled) return std::nullopt;
    pixbuf = GObjectPtr<GdkPixbuf>(scaled);
  }
  cairo_surface_t* s = surfaceFromPixbuf(pixbuf.get());
  if (!s) return std::nullopt;
  return Image(s);
}

std::optional<Image> Image::copy() const {
  auto out = create(width(), height());
  if (!out) return std::nullopt;
  cairo_surface_flush(surface_);
  cairo_surface_flush(out->surface_);
  const unsigned char* from = cairo_image_surface_get_data(surface_);
  unsigned char* to = cairo_image_surface_get_data(out->surface_);
  int fromStride = cairo_image_surface_get_stride(surface_);
  int toStride = cairo_image_surface_get_stride(out->surface_);
  for (int y = 0; y < height(); ++y)
    std::memcpy(to + static_cast<size_t>(y) * toStride, from + static_cast<size_t>(y) * fromStride,
                static_cast<size_t>(width()) * 4);
  cairo_surface_mark_dirty(out->surface_);
  return out;
}

int Image::width() const {
  return cairo_image_surface_get_width(surface_);
}
int Image::height() const {
  return cairo_image_surface_get_height(surface_);
}

Rgba Image::pixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return {};
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  uint32_t p = reinterpret_cast<const uint32_t*>(
      data + static_cast<size_t>(y) * cairo_image_surface_get_stride(surface_))[x];
  uint8_t straight[4] = {};
  writeStraight(p, unpremultiplied(), straight);
  return Rgba{straight[0], straight[1], straight[2], straight[3]};
}

void Image::drawImage(const Image& source, Rect destination, CompositingOperation operation,
                      double fraction) {
  Rect d = toDeviceRect(destination, height());
  if (d.width <= 0 || d.height <= 0 || source.width() <= 0 || source.height() <= 0) return;
  cairo_t* cr = cairo_create(surface_);
  cairo_rectangle(cr, d.x, d.y, d.width, d.height);
  cairo_clip(cr);
  cairo_translate(cr, d.x, d.y);
  cairo_scale(cr, d.width / source.width(), d.height / source.height());
  cairo_set_source_surface(cr, source.surface_, 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  // PAD keeps the scaled edges from fading into transparency; GOOD filters
  // both up- and downscaling.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  cairo_set_operator(
      cr, operation == CompositingOperation::Copy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
  if (fraction >= 1.0)
    cairo_paint(cr);
  else
    cairo_paint_with_alpha(cr, fraction);
  cairo_destroy(cr);
  cairo_surface_flush(surface_);
}

void Image::fill(Rgba c) {
  cairo_t* cr = cairo_create(surface_);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface_);
}

std::optional<Image> Image::scaledTo(int w, int h) const {
  // The thumbnails of every icon are its halves and quarters: means of
  // 2 x 2 blocks make them as smooth as cairo's filter for a small part
  // of its time.
  if (int halvings = halvingsTo(width(), height(), w, h); halvings > 0) {
    std::optional<Image> out;
    for (int i = 0; i < halvings; ++i) {
      cairo_surface_t* halved = halvedSurface(out ? out->surface_ : surface_);
      if (!halved) return std::nullopt;
      out = Image(halved);
    }
    return out;
  }
  auto out = create(w, h);
  if (!out) return std::nullopt;
  out->drawImage(*this, Rect{0, 0, double(w), double(h)}, CompositingOperation::Copy, 1.0);
  return out;
}

std::vector<uint8_t> Image::rgbaPixels() const {
  const int w = width(), h = height();
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  uint8_t* out = rgba.data();
  const uint8_t* table = unpremultiplied();
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < w; ++x, out += 4) writeStraight(row[x], table, out);
  }
  return rgba;
}

bool isNearlyOneColour(const Image& image) {
  constexpr int GRID = 64;
  constexpr double SHARE = 0.995;
  std::map<uint32_t, int> counts;
  int samples = 0;
  for (int i = 0; i < GRID; ++i) {
    for (int j = 0; j < GRID; ++j) {
      Rgba c = image.pixelAt(image.width() * (2 * i + 1) / (2 * GRID),
                             image.height() * (2 * j + 1) / (2 * GRID));
      // Colours that differ only a little count as one.
      uint32_t key = uint32_t(c.r >> 4) << 12 | uint32_t(c.g >> 4) << 8 | uint32_t(c.b >> 4) << 4 |
                     uint32_t(c.a >> 4);
      ++counts[key];
      ++samples;
    }
  }
  int most = 0;
  for (const auto& [key, count] : counts) most = std::max(most, count);
  return samples > 0 && most >= SHARE * samples;
}

}  // namespace platform
