// Which URLs a page may load. A link file comes from outside (a download, a
// watched folder), so it never chooses a local file to render: pages load
// from http and https, the self-contained data: and about:blank, and from
// file: only when the user opts in (PagePolicy::allowFileURLs). Every
// other scheme (view-source:, chrome:, javascript:, ...) is refused before the
// browser sees it. The same rule holds for redirects and frames.
#pragma once

#include <string>

#include "platform/web/chromium/json_fields.h"

namespace platform::chromium {

// The Fetch.enable patterns of the requests paused for that rule (and for
// credential requests): every kind but those a page's scripts make (fetch,
// XMLHttpRequest, EventSource). Those cannot reach a scheme the rule refuses
// (the browser refuses file:, chrome: and the like to them), and a paused one
// carries its whole body in the message: a page posting 300 x 8 MB kept the
// browser's main thread serialising gigabytes, and the pages beside it
// missed their captures' 20 s.
Json pausedRequestPatterns();

// Whether a page, frame or redirect may load the URL. Text without a scheme
// is left to the browser, which refuses it as an invalid URL.
bool mayLoadURL(const std::string& url, bool allowFiles);

}  // namespace platform::chromium
