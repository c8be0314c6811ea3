#include "main/snapGlyph.h"

int main(int argc, char** argv) {
  return snapGlyphMain(argc, argv);
}
