#pragma once
// Files and folders on Linux for the game's file functions. Every path argument is a game path
// (see path.h) and is resolved here; Linux absolute paths are game paths too.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zq::platform {

// Opens a file with a stdio mode ("rb", "w+b", "rt", "at" …). A mode with 't' opens in text
// mode: reading turns "\r\n" into "\n"; writing writes the bytes as they are. Null on failure.
FILE* openFile(std::string_view path, const char* mode);

// Size of an open file in bytes; -1 when the stream has no file descriptor (text mode).
int64_t openFileSize(FILE* file);

struct DirEntry {
    std::string name;          // as stored on disk
    bool isDirectory = false;  // a real folder; a symbolic link is never one
};

// The entries of folder whose names match the Windows wildcard pattern, without "." and "..",
// sorted by name without regard to case. False when the folder cannot be listed.
bool listDirectory(std::string_view folder, std::string_view pattern, std::vector<DirEntry>& out);

struct FileInfo {
    bool isDirectory = false;  // symbolic links are not followed
    bool isSymlink = false;
    bool readOnly = false;     // the owner may not write
    bool hidden = false;       // a name beginning with '.', or marked hidden
    bool system = false;       // marked system
    int64_t size = 0;
    uint64_t lastWrite = 0;    // Windows file time
};

// Facts about the entry itself (symbolic links are not followed). False when it does not exist.
bool getFileInfo(std::string_view path, FileInfo& info);

// Read-only clears every write permission; writable gives the owner the write permission back.
bool setReadOnly(std::string_view path, bool readOnly);

// Marks an entry hidden and/or system (kept in an extended attribute; hidden is also implied by a
// leading '.'). Only adds marks. False when the file system cannot keep them.
bool addHiddenSystem(std::string_view path, bool hidden, bool system);

// Windows file time (100 ns units since 1601-01-01 UTC) from and to Unix time.
uint64_t unixToFileTime(int64_t seconds, int64_t nanoseconds);
void fileTimeToUnix(uint64_t fileTime, int64_t& seconds, int64_t& nanoseconds);

// True when the path opens for reading (readWrite: for reading and writing) and is no folder.
bool canOpenFile(std::string_view path, bool readWrite);

bool createDirectory(std::string_view path);
bool removeDirectory(std::string_view path);
bool deleteFile(std::string_view path);
bool setCurrentDir(std::string_view path);

// Copies a file, replacing the target atomically; the copy keeps the source's permissions.
bool copyFile(std::string_view from, std::string_view to);

// Moves a file or folder; fails when the target exists. Files also move across file systems.
bool moveFile(std::string_view from, std::string_view to);

// Linux paths of the working directory and of the executable's folder; empty on failure.
std::string currentDirectory();
std::string executableDirectory();

// The absolute Linux path of a game path, with "." and ".." removed.
std::string fullPath(std::string_view path);

// Creates a new empty file with a unique name in folder (the system's temporary folder when
// empty) and returns its Linux path; empty when none could be made.
std::string makeTempFile(std::string_view folder);

// A new file that replaces its target only when committed: it is created beside the target (same
// folder, so the final rename is atomic) and renamed over it by commit(); a file that is neither
// committed nor kept is removed when the object goes. Permissions are those a new file would get,
// or the target's when it exists.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file for target (a game path), opened "w+b". Null on failure.
    FILE* create(std::string_view target);
    // The same for a Linux path, taken as it is.
    FILE* createAt(std::string linuxPath);
    FILE* file() const { return file_; }
    const std::string& targetPath() const { return target_; }

    // Flushes, syncs, closes and renames over the target. False (target untouched) on failure.
    bool commit();
    // Closes and removes the temporary file; the target stays as it was.
    void discard();

private:
    FILE* file_ = nullptr;
    std::string temp_;
    std::string target_;
};

// Replaces the file at a Linux path with the given bytes through a ReplacingFile: afterwards the
// old or the new file is there, never a part of one.
bool replaceFileContents(std::string linuxPath, std::string_view bytes);

}  // namespace zq::platform
