#include "util/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "util/file_name.h"

namespace {

// As the kernel's own bound on following links: deeper chains are loops.
constexpr int MAX_SYMLINK_HOPS = 40;

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a write to path lands in: path itself or the final target of the
// symlinks it names. A dangling link gives the missing file it names, which
// the write creates; a chain that cannot be followed gives a link, which is
// then refused as no regular file.
std::string final_target(std::string path) {
    for (int hop = 0; hop < MAX_SYMLINK_HOPS; ++hop) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        char target[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), target, sizeof target);
        if (length <= 0 || length == static_cast<ssize_t>(sizeof target)) return path;
        const std::string link(target, static_cast<std::size_t>(length));
        path = link.front() == '/' ? link : directory_of(path) + link;
    }
    return path;
}

// Whether a rename may put a new file at path: nothing is there yet, or a
// regular file the process may write is. A rename asks only the directory's
// permission, so the target's own is asked here: a file kept read-only, or
// another user's file in a directory anyone may write, stays as it is.
bool replaceable(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
    return S_ISREG(info.st_mode) && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Makes a rename in path's directory durable. A failure is not reported: the
// new content is in place by then, and only its surviving a power loss is in
// doubt.
void sync_directory_of(const std::string& path) {
    const std::string directory = directory_of(path);
    const int fd =
        open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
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

AtomicFile::AtomicFile(const std::string& path) {
    if (!can_name_a_file(path)) return;
    path_ = final_target(path);
    if (!replaceable(path_)) return;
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

bool AtomicFile::close_written() {
    if (file_ == nullptr) return false;
    bool written = std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
    written = std::fclose(file_) == 0 && written;
    file_ = nullptr;
    return written;
}

bool AtomicFile::commit_together(const std::vector<AtomicFile*>& files) {
    bool ready = true;
    for (AtomicFile* file : files) ready = file->close_written() && ready;
    // Checked again just before the renames: something may have taken a
    // target's place while the files were written.
    for (AtomicFile* file : files) ready = ready && replaceable(file->path_);
    bool renamed = ready;
    for (AtomicFile* file : files) {
        renamed = renamed && std::rename(file->temp_path_.c_str(), file->path_.c_str()) == 0;
        if (!renamed) break;
        file->temp_path_.clear();
        sync_directory_of(file->path_);
    }
    for (AtomicFile* file : files) file->discard();
    return renamed;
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
