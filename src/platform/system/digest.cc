/*
 * Hashes the text by its length, so zero bytes inside it count like any others.
 */
#include "platform/system/digest.h"

#include <glib.h>

#include "platform/system/glib_handles.h"

namespace platform {

std::string sha256Hex(std::string_view text) {
  return takeGString(g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(text.data()), text.size()));
}

}  // namespace platform
