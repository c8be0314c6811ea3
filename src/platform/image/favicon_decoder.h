// Decoding a site's icon within bounds of time and memory, off the main
// loop. A raster's cost is bounded by the size its header states (checked
// before any pixel memory is taken); an SVG's is not (a filter of a few
// bytes can cost minutes of CPU time), so an SVG is rendered by a child
// process: the running program itself, started under another name, with a
// CPU-time limit, an address-space limit and a wall-time bound after which
// it is killed. The run's signals are never kept waiting by a decode.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/image/image.h"

namespace platform {

// The name (argv[0]) the program is started by to act as the decoder.
inline constexpr const char* FAVICON_DECODER_NAME = "snapglyph-decode-icon";
// Bounds of the decoder process.
inline constexpr int FAVICON_DECODER_CPU_SECONDS = 2;
inline constexpr double FAVICON_DECODER_WALL_SECONDS = 4;

// Whether the program was started as the decoder (argv[0] names it).
bool startedAsFaviconDecoder(const char* argv0);

// The decoder's main: the icon file's bytes on standard input, the decoded
// icon as a PNG file on standard output; status 0 when it decoded.
int runFaviconDecoder();

// Decodes as decodeFaviconImage does, an SVG in the decoder process. Blocks
// for up to FAVICON_DECODER_WALL_SECONDS: for background threads.
std::optional<Image> decodeFaviconBounded(const std::string& bytes);

// Decodes on a background thread; done follows from the main loop.
void decodeFaviconInBackground(std::string bytes, std::function<void(std::optional<Image>)> done);

// The program started as the decoder: the running one (/proc/self/exe) unless
// set (tests that are not the program set it to the program).
void setFaviconDecoderProgram(const std::string& path);

}  // namespace platform
