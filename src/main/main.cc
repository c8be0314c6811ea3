/*
 * Passes the command line to app::snapGlyphMain and returns its result.
 */
#include "main/snap_glyph.h"

int main(int argc, char** argv) {
  return app::snapGlyphMain(argc, argv);
}
