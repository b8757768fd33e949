#pragma once

// What the tests of the harvesting and tuning tools share, unit and
// end-to-end alike: a scratch working directory and small game records.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

// A fresh temporary directory made the working directory for one test (a
// program the test starts inherits it). The old working directory comes back
// and the scratch directory goes, files and all, however the test ends.
class ScratchDirectory {
  public:
    ScratchDirectory() : previous_(std::filesystem::current_path()) {
        char name[] = "/tmp/vantu-tools-XXXXXX";
        if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp");
        path_ = name;
        std::filesystem::current_path(path_);
    }
    ~ScratchDirectory() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // Writes a file of the working directory.
    static void write(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }

    // The names of the files in the directory.
    std::vector<std::string> file_names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

// A 9x9 game of the given number of moves that captures nothing, as a
// collection holds it: black fills rows b and c from the left, white rows g
// and h.
inline std::string game_text(int moves, const std::string& root_extra = "") {
    std::string text = "(;GM[1]FF[4]SZ[9]KM[7.5]" + root_extra;
    for (int m = 0; m < moves; ++m) {
        const int i = m / 2;
        const char column = static_cast<char>('a' + i % 9);
        const char row = static_cast<char>((m % 2 == 0 ? 'b' : 'g') + i / 9);
        text += std::string(m % 2 == 0 ? ";B[" : ";W[") + column + row + "]";
    }
    return text + ")\n";
}
