// Owner of a libxml2 document.
#pragma once

#include <libxml/tree.h>

#include "platform/system/c_handle.h"

namespace platform {

struct XmlDocDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocPtr = CHandle<xmlDoc, XmlDocDeleter>;

}  // namespace platform
