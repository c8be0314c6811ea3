// How deeply a property list nests, found without parsing it: libplist
// parses recursively, so a small file of arrays nested a hundred thousand
// deep would overflow the stack. The XML form is scanned tag by tag, the
// binary form object by object through its offset table. In the binary form
// objects may be shared, and libplist copies a shared object for every
// reference: a few hundred bytes can stand for 2^400 nodes. So the nodes the
// parse would make are counted too.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

inline constexpr int MAX_PLIST_DEPTH = 512;
// Nodes a parsed binary property list may have.
inline constexpr uint64_t MAX_PLIST_NODES = 1 << 20;

// Whether the bytes, as a property list, nest at most maxDepth levels (and,
// in the binary form, hold no cycle, expand to at most MAX_PLIST_NODES nodes
// and have no dictionary key holding a NUL, on which libplist aborts). Bytes
// that are neither form pass: the parser refuses them on its own.
bool plistMayBeParsed(const std::string& bytes, int maxDepth);

}  // namespace platform
