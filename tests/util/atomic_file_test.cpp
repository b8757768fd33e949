// Files replaced whole or not at all: on a full file system and in a missing
// directory the old file stays as it was, no temporary file is left and the
// writer hears of the failure.
#include "util/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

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
