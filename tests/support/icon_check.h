// Reading back what the tool stored for a file, through the real `gio` tool.
#pragma once

#include <optional>
#include <string>

#include "platform/image/image.h"

// The value of metadata::custom-icon as `gio info` reports it ("" when unset).
std::string customIconUriByGio(const std::string& path);

// A text attribute of the file's metadata ("metadata::" + name) as `gio info`
// reports it ("" when unset).
std::string metadataByGio(const std::string& path, const std::string& name);

// Removes the file's custom icon attribute, as a user would with `gio set`.
void unsetCustomIconByGio(const std::string& path);

// The icon image stored for the file, decoded; absent when none is set.
std::optional<platform::Image> customIconByGio(const std::string& path);

// Whether the pixel is close to the colour (each channel within tolerance).
bool colourNear(platform::Rgba pixel, platform::Rgba colour, int tolerance = 12);
