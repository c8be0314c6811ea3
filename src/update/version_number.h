// Dotted version strings ("0.9.10") and their numeric comparison.
#pragma once

#include <optional>
#include <string>

namespace update {

// -1 when first is the older version, 1 when newer, 0 when equal or when
// either is absent. Components compare as integers; missing ones count as 0.
int versionNumberCompare(const std::optional<std::string>& first,
                         const std::optional<std::string>& second);

// Whether text is a version the update site may announce: dotted decimal
// numbers ("0.9.10"), at most MAX_ANNOUNCED_VERSION_LENGTH characters and 9
// digits a component. Anything else (slashes, letters, blanks) could steer the
// addresses built from it.
inline constexpr size_t MAX_ANNOUNCED_VERSION_LENGTH = 64;
inline constexpr size_t MAX_VERSION_COMPONENT_DIGITS = 9;
bool isAnnouncedVersion(const std::string& text);

// Why dotted numbers are refused as an announced version: longer than
// MAX_ANNOUNCED_VERSION_LENGTH, or a number of more digits than a component
// may have; "" for a version that is taken, or for text that is not dotted
// numbers at all.
std::string whyDottedVersionIsRefused(const std::string& text);

}  // namespace update
