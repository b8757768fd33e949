// Files replaced whole or not at all: on a full file system and in a missing
// directory the old file stays as it was, no temporary file is left and the
// writer hears of the failure.
#include "util/atomic_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/game.h"
#include "board/playout_pattern_table.h"
#include "frontend/gtp.h"
#include "sgf/sgf_test_files.h"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<std::string> names_in(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A two-page tmpfs over a temporary directory: room for a small file, not
// for a large one. Mounting needs root; mounted() is false without it.
class TinyFileSystem {
  public:
    TinyFileSystem() {
        mounted_ =
            geteuid() == 0 && mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=8k") == 0;
    }
    ~TinyFileSystem() {
        if (mounted_) umount(dir_.path().c_str());
    }
    TinyFileSystem(const TinyFileSystem&) = delete;
    TinyFileSystem& operator=(const TinyFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const TempDir& dir() const { return dir_; }

  private:
    TempDir dir_;
    bool mounted_ = false;
};

#define SKIP_UNLESS_MOUNTED(fs)                                                                \
    if (!(fs).mounted())                                                                       \
    GTEST_SKIP() << "a small tmpfs cannot be mounted here (needs root); the full file system " \
                    "case is not checked"

TEST(AtomicFile, ReplacesTheWholeFileKeepingItsPermissions) {
    TempDir dir;
    const std::string path = dir.write("record.sgf", "an old and rather longer record\n");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);

    EXPECT_TRUE(write_file_atomically(path, "new\n"));
    EXPECT_EQ(read_file(path), "new\n");
    struct stat written;
    ASSERT_EQ(stat(path.c_str(), &written), 0);
    EXPECT_EQ(written.st_mode & 07777, 0600u);

    AtomicFile streamed(dir.path() + "/records.bin");
    ASSERT_TRUE(streamed.ok());
    streamed.write("ab");
    streamed.write("cd", 2);
    EXPECT_TRUE(streamed.commit());
    EXPECT_EQ(read_file(dir.path() + "/records.bin"), "abcd");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"record.sgf", "records.bin"}));
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    TempDir dir;
    EXPECT_FALSE(write_file_atomically(dir.path() + "/missing/record.sgf", "text"));
    EXPECT_FALSE(write_file_atomically(dir.path(), "a directory is no file"));
    EXPECT_TRUE(names_in(dir.path()).empty());

    TinyFileSystem fs;
    SKIP_UNLESS_MOUNTED(fs);
    const std::string path = fs.dir().write("record.sgf", "old record\n");
    EXPECT_FALSE(write_file_atomically(path, std::string(64 * 1024, 'x')));
    EXPECT_EQ(read_file(path), "old record\n");
    EXPECT_EQ(names_in(fs.dir().path()), std::set<std::string>{"record.sgf"});
    // A failed write is not taken for a later success.
    AtomicFile stream(fs.dir().path() + "/other.bin");
    stream.write(std::string(64 * 1024, 'y'));
    stream.write("z");
    EXPECT_FALSE(stream.commit());
    EXPECT_EQ(names_in(fs.dir().path()), std::set<std::string>{"record.sgf"});
}

// What a write to a path finds there: the kinds of file a user may name.
enum class Kind { missing, regular, symlink, fifo, device, directory };

Kind kind_of(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return Kind::missing;
    if (S_ISLNK(info.st_mode)) return Kind::symlink;
    if (S_ISFIFO(info.st_mode)) return Kind::fifo;
    if (S_ISCHR(info.st_mode)) return Kind::device;
    if (S_ISDIR(info.st_mode)) return Kind::directory;
    return Kind::regular;
}

struct WriteTarget {
    const char* name;
    // Makes "target" (and whatever it leads to) in the directory.
    void (*make)(const TempDir& dir);
    bool written;
    Kind kind_after;
    // The file that holds the new record when written, relative to the
    // directory.
    const char* written_file;
};

void PrintTo(const WriteTarget& target, std::ostream* os) {
    *os << target.name;
}

class WriteTargets : public testing::TestWithParam<WriteTarget> {};

// Only regular files are replaced, a symlink's final target in its place;
// anything else stays what it was and the write fails without a trace.
TEST_P(WriteTargets, OnlyRegularFilesAreReplaced) {
    const WriteTarget& target = GetParam();
    TempDir dir;
    target.make(dir);
    if (IsSkipped() || HasFatalFailure()) return;
    std::set<std::string> names = names_in(dir.path());
    const std::string path = dir.path() + "/target";

    EXPECT_EQ(write_file_atomically(path, "new\n"), target.written);
    EXPECT_EQ(kind_of(path), target.kind_after);
    if (target.written) {
        EXPECT_EQ(read_file(dir.path() + "/" + target.written_file), "new\n");
        names.insert(target.written_file);
    }
    EXPECT_EQ(names_in(dir.path()), names);
}

INSTANTIATE_TEST_SUITE_P(
    AtomicFile, WriteTargets,
    testing::Values(
        WriteTarget{"new_file", [](const TempDir&) {}, true, Kind::regular, "target"},
        WriteTarget{"regular_file", [](const TempDir& dir) { dir.write("target", "old\n"); }, true,
                    Kind::regular, "target"},
        WriteTarget{"symlink_to_a_file",
                    [](const TempDir& dir) {
                        dir.write("record.sgf", "old\n");
                        std::filesystem::create_symlink("record.sgf", dir.path() + "/target");
                    },
                    true, Kind::symlink, "record.sgf"},
        WriteTarget{"symlink_to_a_symlink_to_nothing_yet",
                    [](const TempDir& dir) {
                        std::filesystem::create_symlink("link", dir.path() + "/target");
                        std::filesystem::create_symlink(dir.path() + "/record.sgf",
                                                        dir.path() + "/link");
                    },
                    true, Kind::symlink, "record.sgf"},
        WriteTarget{"symlink_to_a_fifo",
                    [](const TempDir& dir) {
                        ASSERT_EQ(mkfifo((dir.path() + "/fifo").c_str(), 0600), 0);
                        std::filesystem::create_symlink("fifo", dir.path() + "/target");
                    },
                    false, Kind::symlink, ""},
        WriteTarget{"fifo",
                    [](const TempDir& dir) {
                        ASSERT_EQ(mkfifo((dir.path() + "/target").c_str(), 0600), 0);
                    },
                    false, Kind::fifo, ""},
        WriteTarget{"device_node",
                    [](const TempDir& dir) {
                        if (geteuid() != 0) {
                            GTEST_SKIP() << "making a device node needs root; the device case "
                                            "is not checked";
                        }
                        // The numbers of the null device, in the test's own directory.
                        ASSERT_EQ(
                            mknod((dir.path() + "/target").c_str(), S_IFCHR | 0600, makedev(1, 3)),
                            0);
                    },
                    false, Kind::device, ""},
        WriteTarget{
            "directory",
            [](const TempDir& dir) { std::filesystem::create_directory(dir.path() + "/target"); },
            false, Kind::directory, ""}),
    [](const testing::TestParamInfo<WriteTarget>& info) { return std::string(info.param.name); });

// A rename asks only the directory's permission; the writer asks the
// target's. Run as an ordinary user (root may write any file): the user's own
// file kept read-only, and another user's file in a directory anyone may
// write, without the sticky bit.
TEST(AtomicFile, FilesTheUserMayNotWriteStayAsTheyWere) {
    constexpr uid_t NOBODY = 65534;
    const bool root = geteuid() == 0;
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    std::vector<std::string> paths{dir.write("own.sgf", "kept read-only\n")};
    ASSERT_EQ(chmod(paths[0].c_str(), 0444), 0);
    if (root) {
        ASSERT_EQ(chown(paths[0].c_str(), NOBODY, NOBODY), 0);
        paths.push_back(dir.write("others.sgf", "root's\n"));
        ASSERT_EQ(chmod(paths[1].c_str(), 0644), 0);
    }
    const std::set<std::string> names = names_in(dir.path());

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (root && (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) {
            _exit(2);
        }
        bool refused = true;
        for (const std::string& path : paths) {
            refused = !write_file_atomically(path, "new\n") && refused;
        }
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot drop privileges here; not checked";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a file the user may not write was replaced";
    EXPECT_EQ(read_file(paths[0]), "kept read-only\n");
    if (root) {
        EXPECT_EQ(read_file(paths[1]), "root's\n");
    }
    EXPECT_EQ(names_in(dir.path()), names);
}

TEST(Printsgf, AFullFileSystemGetsTheFailureAndKeepsTheOldRecord) {
    TinyFileSystem fs;
    SKIP_UNLESS_MOUNTED(fs);
    const std::string path = fs.dir().write("Game.sgf", "(;SZ[9];B[ee])\n");
    fs.dir().write("filler", std::string(4096, 'f'));
    ensure_playout_patterns();
    Game game;
    game.new_game(9, 7.5f);

    testing::internal::CaptureStdout();
    execute_command(game, "printsgf " + path);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "? cannot write file\n\n");
    EXPECT_EQ(read_file(path), "(;SZ[9];B[ee])\n");
    EXPECT_EQ(names_in(fs.dir().path()), (std::set<std::string>{"Game.sgf", "filler"}));
}

}  // namespace
