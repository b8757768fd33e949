#include "util/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/file_name.h"

InputFile open_regular_file(const std::string& path) {
    if (!can_name_a_file(path)) return nullptr;
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    // Checked again on what was opened, since the path may have changed in
    // between; opening without blocking keeps a FIFO put there from stalling
    // the open itself.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::FILE* file = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? fdopen(fd, "rb") : nullptr;
    if (file == nullptr) close(fd);
    return InputFile(file);
}
