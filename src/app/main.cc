#include "app/snap_glyph.h"
#include "platform/image/favicon_decoder.h"

int main(int argc, char** argv) {
  // The same program decodes a site's icon in a bounded child process.
  if (argc > 0 && platform::startedAsFaviconDecoder(argv[0])) return platform::runFaviconDecoder();
  return app::snapGlyphMain(argc, argv);
}
