// What the tool reads of an Internet Shortcut (.url), the link file Windows
// writes and synced folders bring along: an INI file whose
// [InternetShortcut] group holds the address under URL=. Written with CRLF
// line ends, often a UTF-8 byte order mark, and further keys (IDList=,
// IconFile=, IconIndex=, HotKey=) and groups, which are passed over; group and
// key names are matched in any case, as Windows does. A file in UTF-16 (with
// its byte order mark, as PowerShell writes one) is read as Windows reads it,
// and the exact address Windows keeps in [InternetShortcut.W] (UTF-7 of the
// whole URL, where the plain URL= has "?" for what it could not write) is
// taken over the plain one. An IconFile= is never read or fetched.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace iconify {

// The address of the shortcut's text, blanks around it trimmed; absent with
// the reason when there is none (no such group or key, an empty value, text
// that is not UTF-8).
std::optional<std::string> urlOfInternetShortcut(std::string_view text,
                                                 std::string* reason = nullptr);

}  // namespace iconify
