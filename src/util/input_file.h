#pragma once

#include <cstdio>
#include <memory>
#include <string>

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using InputFile = std::unique_ptr<std::FILE, FileCloser>;

// The file at path opened for reading when it is a regular file (also behind
// a symlink); null otherwise, and for a path no file can have (one holding a
// NUL byte). A FIFO would block the open or the reads and a device could be
// read without end, so neither is ever read from.
InputFile open_regular_file(const std::string& path);
