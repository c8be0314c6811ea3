// Small text helpers for expectations on program output.
#pragma once

#include <string>

// How often needle occurs in text (overlapping occurrences count).
int countOf(const std::string& text, const std::string& needle);

// text with every occurrence of from replaced by to.
std::string replaceAll(std::string text, const std::string& from, const std::string& to);
