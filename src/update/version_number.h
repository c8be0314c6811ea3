// Dotted version strings ("0.9.10") and their numeric comparison.
#pragma once

#include <optional>
#include <string>

// -1 when first is the older version, 1 when newer, 0 when equal or when
// either is absent. Components compare as integers; missing ones count as 0.
int versionNumberCompare(const std::optional<std::string>& first,
                         const std::optional<std::string>& second);
