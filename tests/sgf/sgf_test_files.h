#pragma once

// Game records written to files for the reader, which only reads files.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

// A fresh directory under the system's temporary directory, removed with its
// files when the object goes.
class TempDir {
  public:
    TempDir() {
        std::string name = (std::filesystem::temp_directory_path() / "vantu-sgf-XXXXXX").string();
        if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp");
        path_ = name;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Writes the bytes of text to a file of that name; returns its path.
    std::string write(const std::string& name, const std::string& text) const {
        const std::string file_path = (path_ / name).string();
        std::ofstream file(file_path, std::ios::binary);
        file << text;
        if (!file) throw std::runtime_error("cannot write " + file_path);
        return file_path;
    }
    std::string path() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};
