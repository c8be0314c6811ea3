// Desktop services: opening a page in the user's browser and the Trash.
#pragma once

#include <string>

namespace platform {

// Hands the URL to the desktop's default handler for it (the web browser).
bool openURL(const std::string& url);

// Moves the file or folder to the user's Trash; false with the reason when
// the Trash refuses it.
bool moveToTrash(const std::string& path, std::string* reason);

}  // namespace platform
