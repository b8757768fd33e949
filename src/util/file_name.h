#pragma once

#include <string_view>

// Whether path can name a file at all. The system takes a name only up to
// its first NUL byte, so a path holding one would reach it as another, shorter
// name; no file has a NUL in its name, and such a path is refused before any
// file is opened, written or looked at.
inline bool can_name_a_file(std::string_view path) {
    return path.find('\0') == std::string_view::npos;
}
