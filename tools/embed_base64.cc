// Build tool: writes a C++ source file defining a char array that holds the
// Base64 text of a file.  Usage: embed_base64 <input> [namespace::]<symbol> <output.cc>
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
  // A symbol may name its namespace: "iconify::imgBase64".
  std::string symbol = argv[2], space;
  if (size_t colons = symbol.rfind("::"); colons != std::string::npos) {
    space = symbol.substr(0, colons);
    symbol = symbol.substr(colons + 2);
  }
  out << "// Generated from " << argv[1] << " by embed_base64; do not edit.\n";
  if (!space.empty()) out << "namespace " << space << " {\n";
  out << "extern const char " << symbol << "[];\n";
  out << "const char " << symbol << "[] =\n";
  for (size_t i = 0; i < text->size(); i += 100) out << "    \"" << text->substr(i, 100) << "\"\n";
  out << "    ;\n";
  if (!space.empty()) out << "}  // namespace " << space << "\n";
  return out ? 0 : 1;
}
