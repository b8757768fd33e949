#include "util/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>

#include "util/file_name.h"
#include "util/settings.h"

FILE* log_file = nullptr;
std::mutex log_mutex;

FILE* open_log_file(const std::string& path) {
    // Whatever is not a regular file is refused before it is opened, since
    // opening a device can itself act on it; checked again on what was
    // opened, since the path may have changed in between. Opening without
    // blocking makes a FIFO put there fail at once (no reader) or be refused
    // by the second check.
    if (!can_name_a_file(path)) return nullptr;
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return nullptr;
    const int fd =
        open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    FILE* file = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? fdopen(fd, "a") : nullptr;
    if (file == nullptr) close(fd);
    return file;
}

void log_printf(const char* format, ...) {
    if (quiet_mode) return;
    va_list args;
    va_start(args, format);
    if (log_file) {
        va_list copy;
        va_copy(copy, args);
        std::vfprintf(stderr, format, args);
        std::lock_guard<std::mutex> lock(log_mutex);
        std::vfprintf(log_file, format, copy);
        va_end(copy);
    } else {
        std::vfprintf(stderr, format, args);
    }
    va_end(args);
}

namespace {

void gtp_reply(char mark, const CommandId& id, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    std::fprintf(stdout, "%c%s ", mark, id.digits.c_str());
    std::vfprintf(stdout, format, args);
    std::fputs("\n\n", stdout);
    if (log_file) {
        std::lock_guard<std::mutex> lock(log_mutex);
        std::fprintf(log_file, "%c%s ", mark, id.digits.c_str());
        std::vfprintf(log_file, format, copy);
        std::fputs("\n\n", log_file);
    }
    va_end(copy);
}

}  // namespace

void gtp_reply_ok(const CommandId& id, const char* format, ...) {
    va_list args;
    va_start(args, format);
    gtp_reply('=', id, format, args);
    va_end(args);
}

void gtp_reply_fail(const CommandId& id, const char* format, ...) {
    va_list args;
    va_start(args, format);
    gtp_reply('?', id, format, args);
    va_end(args);
}

void reply_tool_end(const CommandId& id, const char* failure) {
    if (gtp_mode) {
        if (failure == nullptr) {
            gtp_reply_ok(id, "%s", "");
        } else {
            gtp_reply_fail(id, "%s", failure);
        }
    } else if (failure != nullptr) {
        log_printf("%s\n", failure);
    }
}
