#include "util/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

namespace {

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Opens a new file beside path under a name no other writer, in this process
// or another, is using; -1 when none could be made. The name does not grow
// with the target's, so any valid target name gets a valid temporary name.
int create_temp_file(const std::string& path, std::string& temp_path) {
    static std::atomic<unsigned> counter{0};
    const std::string prefix = directory_of(path) + ".vantu-" + std::to_string(getpid()) + "-";
    for (;;) {
        temp_path = prefix + std::to_string(counter.fetch_add(1)) + ".tmp";
        const int fd = open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
}

}  // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
    const int fd = create_temp_file(path_, temp_path_);
    if (fd < 0) {
        temp_path_.clear();
        return;
    }
    // A replaced file keeps its permissions: a record kept private stays so.
    struct stat target;
    const bool keeps_mode =
        stat(path_.c_str(), &target) != 0 || fchmod(fd, target.st_mode & 07777) == 0;
    file_ = keeps_mode ? fdopen(fd, "wb") : nullptr;
    if (file_ == nullptr) {
        close(fd);
        discard();
    }
}

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::write(const void* data, std::size_t size) {
    if (file_ == nullptr) return;
    if (std::fwrite(data, 1, size, file_) != size) discard();
}

bool AtomicFile::commit() {
    if (file_ == nullptr) return false;
    bool written = std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
    written = std::fclose(file_) == 0 && written;
    file_ = nullptr;
    if (!written || std::rename(temp_path_.c_str(), path_.c_str()) != 0) {
        discard();
        return false;
    }
    temp_path_.clear();
    return true;
}

void AtomicFile::discard() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    if (!temp_path_.empty()) unlink(temp_path_.c_str());
    temp_path_.clear();
}

bool write_file_atomically(const std::string& path, std::string_view content) {
    AtomicFile file(path);
    file.write(content);
    return file.commit();
}
