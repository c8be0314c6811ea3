#include "platform/image/favicon_decoder.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>

#include "base/write_all.h"
#include "platform/image/favicon_image.h"
#include "platform/image/image_header.h"
#include "platform/image/png_encoder.h"
#include "platform/system/background_work.h"
#include "platform/system/filter_process.h"

#if defined(__SANITIZE_ADDRESS__)
#define SNAPGLYPH_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SNAPGLYPH_ADDRESS_SANITIZER 1
#endif
#endif

namespace platform {

namespace {

// Icon files are fetched at most this large.
constexpr size_t MOST_INPUT_BYTES = 4 << 20;
#ifndef SNAPGLYPH_ADDRESS_SANITIZER
// The decoder's address space: far more than an icon rendered at 256 px
// needs, far less than a runaway filter takes.
constexpr rlim_t DECODER_ADDRESS_SPACE = 1ull << 30;
#endif

std::mutex programMutex;
std::string decoderProgram = "/proc/self/exe";

std::string currentDecoderProgram() {
  std::lock_guard<std::mutex> lock(programMutex);
  return decoderProgram;
}

void limit(int resource, rlim_t soft, rlim_t hard) {
  rlimit bound{soft, hard};
  ::setrlimit(resource, &bound);
}

}  // namespace

bool startedAsFaviconDecoder(const char* argv0) {
  if (!argv0) return false;
  const char* name = std::strrchr(argv0, '/');
  return std::strcmp(name ? name + 1 : argv0, FAVICON_DECODER_NAME) == 0;
}

int runFaviconDecoder() {
  // It ends with the run that started it, and cannot outgrow its bounds.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  limit(RLIMIT_CPU, FAVICON_DECODER_CPU_SECONDS, FAVICON_DECODER_CPU_SECONDS + 1);
#ifndef SNAPGLYPH_ADDRESS_SANITIZER
  // (The address sanitizer reserves terabytes of address space up front.)
  limit(RLIMIT_AS, DECODER_ADDRESS_SPACE, DECODER_ADDRESS_SPACE);
#endif
  std::string input;
  char buffer[1 << 16];
  while (input.size() <= MOST_INPUT_BYTES) {
    ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    input.append(buffer, static_cast<size_t>(n));
  }
  if (input.size() > MOST_INPUT_BYTES) return 1;
  std::optional<Image> icon = decodeFaviconImage(input);
  if (!icon) return 1;
  std::optional<std::string> png = encodePng(*icon);
  return png && base::writeAll(1, *png) ? 0 : 1;
}

std::optional<Image> decodeFaviconBounded(const std::string& bytes) {
  if (imageKindOf(bytes) != ImageKind::Svg) return decodeFaviconImage(bytes);
  auto png = runFilterProcess(currentDecoderProgram(), {FAVICON_DECODER_NAME}, bytes,
                              {4 << 20, FAVICON_DECODER_WALL_SECONDS});
  if (!png) return std::nullopt;
  // What comes back is a PNG of at most the icon's size.
  auto size = rasterSizeOf(*png);
  if (imageKindOf(*png) != ImageKind::Png || !size || size->width > FAVICON_MAX_SIDE ||
      size->height > FAVICON_MAX_SIDE)
    return std::nullopt;
  return Image::decode(*png);
}

void decodeFaviconInBackground(std::string bytes, std::function<void(std::optional<Image>)> done) {
  auto icon = std::make_shared<std::optional<Image>>();
  runWaitingInBackground([icon, bytes = std::move(bytes)] { *icon = decodeFaviconBounded(bytes); },
                         [icon, done = std::move(done)] { done(std::move(*icon)); });
}

void setFaviconDecoderProgram(const std::string& path) {
  std::lock_guard<std::mutex> lock(programMutex);
  decoderProgram = path;
}

}  // namespace platform
