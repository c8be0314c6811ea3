// Build tool: writes a C++ source file defining a char array that holds the
// Base64 text of a file.  Usage: embed_base64 <input> <symbol> <output.cc>
#include <fstream>
#include <iostream>
#include <iterator>

#include "base/base64.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: embed_base64 <input> <symbol> <output.cc>\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "embed_base64: cannot read " << argv[1] << "\n";
    return 1;
  }
  ByteBuffer bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto text = base64Encoding(bytes);
  if (!text) return 1;
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out << "// Generated from " << argv[1] << " by embed_base64; do not edit.\n";
  out << "extern const char " << argv[2] << "[];\n";
  out << "const char " << argv[2] << "[] =\n";
  for (size_t i = 0; i < text->size(); i += 100) out << "    \"" << text->substr(i, 100) << "\"\n";
  out << "    ;\n";
  return out ? 0 : 1;
}
