#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// A whole file written so that its target ends up either as it was or with
// the complete new content, never in between: the bytes go to a temporary
// file in the target's directory (a rename replaces a file in one step only
// within one file system), which is flushed to disk, closed and renamed over
// the target once every step has succeeded; the directory is then flushed
// too, so the new name survives a power loss. Whatever fails, the temporary
// file is removed and the target left alone.
//
// Only regular files are replaced. A symlink is followed to its final target,
// which is written while the link stays; a target that exists and is anything
// else (a directory, a FIFO, a device, a socket) is refused before a byte is
// written, since renaming over it would put a plain file in its place. So is
// a regular file the process may not write (by its permission bits and
// owner), which a rename would replace all the same, and a path no file can
// have (one holding a NUL byte).
class AtomicFile {
  public:
    // Creates the temporary file; ok() tells whether that worked.
    explicit AtomicFile(const std::string& path);
    // Removes the temporary file unless commit() succeeded.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False once any step has failed; writes after a failure do nothing.
    bool ok() const { return file_ != nullptr; }
    void write(const void* data, std::size_t size);
    void write(std::string_view text) { write(text.data(), text.size()); }
    // Flushes the temporary file to disk, closes it and renames it over the
    // target. False when this or any earlier step failed; the target is then
    // as it was before.
    bool commit() { return commit_together({this}); }
    // Files that belong together: each is completed and each target checked
    // before the first rename, so a failure of any of them (a full disk, a
    // target that cannot be replaced) leaves every target as it was.
    static bool commit_together(const std::vector<AtomicFile*>& files);

  private:
    bool close_written();
    void discard();

    std::string path_;
    std::string temp_path_;
    std::FILE* file_ = nullptr;
};

// content as the whole file path, through an AtomicFile; false when the file
// could not be written, the old one then left as it was.
bool write_file_atomically(const std::string& path, std::string_view content);
