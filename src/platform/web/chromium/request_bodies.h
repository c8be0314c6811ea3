// The bodies of a page's requests, which the browser reports with them
// ("postData" and "postDataEntries" of Fetch.requestPaused and
// Network.requestWillBeSent), are never used here: in a large message they
// are replaced with null before the message is parsed, so a page that posts
// megabytes costs the tool one scan over them, never a copy in its memory.
#pragma once

#include <string>

namespace platform::chromium {

// Messages at least this long are looked at.
inline constexpr size_t REQUEST_BODY_SCAN_BYTES = 64 * 1024;

// The message with the value of every "postData" and "postDataEntries"
// member replaced with null; unchanged when it is shorter than
// REQUEST_BODY_SCAN_BYTES or holds none. A value that does not end (cut or
// broken JSON) is left as it is, for the parser to refuse.
std::string withoutRequestBodies(std::string message);

}  // namespace platform::chromium
