// Which URLs a page may load. A link file comes from outside (a download, a
// watched folder), so it never chooses a local file to render: pages load
// from http and https, the self-contained data: and about:blank, and from
// file: only when the user opts in (PagePolicy::allowFileURLs). Every
// other scheme (view-source:, chrome:, javascript:, ...) is refused before the
// browser sees it. The same rule holds for redirects and frames.
#pragma once

#include <string>

namespace platform::chromium {

// Whether a page, frame or redirect may load the URL. Text without a scheme
// is left to the browser, which refuses it as an invalid URL.
bool mayLoadURL(const std::string& url, bool allowFiles);

}  // namespace platform::chromium
