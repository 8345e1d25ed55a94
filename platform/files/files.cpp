// Files and folders on Linux: opening (with text mode), listing, creating, removing, copying and
// moving, file times and attributes.
#include "platform/files/files.h"

#include "platform/files/path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zq::platform {

namespace {

// ---- text-mode reading ------------------------------------------------------------------------

// A stdio stream over a binary one that turns "\r\n" into "\n" when reading. Positions are
// those of the underlying file.
ssize_t textRead(void* cookie, char* buf, size_t size)
{
    FILE* raw = static_cast<FILE*>(cookie);
    size_t n = 0;
    while (n < size) {
        int c = getc(raw);
        if (c == EOF)
            break;
        // One character is read ahead and pushed back unless it is "\n", so a lone "\r" survives:
        // "a\r\nb\rc" reads as "a\nb\rc". The look-ahead also works when the pair straddles two
        // calls, because it reads from raw and not from buf.
        if (c == '\r') {
            const int next = getc(raw);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                ungetc(next, raw);
        }
        buf[n++] = char(c);
    }
    // Bytes already read are handed over first; an error is reported only when there are none.
    if (n == 0 && ferror(raw))
        return -1;
    return ssize_t(n);
}

ssize_t textWrite(void* cookie, const char* buf, size_t size)
{
    FILE* raw = static_cast<FILE*>(cookie);
    // Bytes pass through unchanged; no "\r" is added before "\n".
    const size_t written = fwrite(buf, 1, size, raw);
    if (written == 0 && size > 0)
        return -1;
    return ssize_t(written);
}

int textSeek(void* cookie, off64_t* pos, int whence)
{
    FILE* raw = static_cast<FILE*>(cookie);
    // fopencookie expects the resulting offset back in *pos, whatever whence was.
    if (fseeko(raw, *pos, whence) != 0)
        return -1;
    *pos = ftello(raw);
    return *pos < 0 ? -1 : 0;
}

int textClose(void* cookie)
{
    return fclose(static_cast<FILE*>(cookie));
}

FILE* wrapTextMode(FILE* raw, const char* mode)
{
    cookie_io_functions_t io{};
    io.read = textRead;
    io.write = textWrite;
    io.seek = textSeek;
    io.close = textClose;
    // From here the wrapper owns raw: closing it runs textClose, which closes raw. When no wrapper
    // can be made, raw is closed here, so the caller has nothing to clean up in either case.
    FILE* text = fopencookie(raw, mode, io);
    if (!text)
        fclose(raw);
    return text;
}

// ---- small helpers ----------------------------------------------------------------------------

mode_t processUmask()
{
    // Read without changing it (umask() would race with other threads creating files).
    FILE* status = fopen("/proc/self/status", "r");
    if (!status)
        return 022;
    char line[256];
    // The usual default, kept when the status text has no such line.
    mode_t mask = 022;
    while (fgets(line, sizeof line, status)) {
        if (strncmp(line, "Umask:", 6) == 0) {
            mask = mode_t(strtoul(line + 6, nullptr, 8));
            break;
        }
    }
    fclose(status);
    return mask;
}

// Examples: "/a/b" gives "/a", "/a" gives "/", and "a" gives ".".
std::string folderOf(const std::string& linuxPath)
{
    const size_t slash = linuxPath.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return linuxPath.substr(0, slash);
}

bool lessNoCase(const DirEntry& a, const DirEntry& b)
{
    const int c = strcasecmp(a.name.c_str(), b.name.c_str());
    // Names that differ only in case are ordered by their bytes, so the sorted order is the same
    // on every listing.
    return c != 0 ? c < 0 : a.name < b.name;
}

// Linux has no hidden or system flag, so both are kept as bits of a single byte in an extended
// attribute of the file.
constexpr const char* kAttributeName = "user.zq.attributes";
constexpr unsigned char kMarkHidden = 1;
constexpr unsigned char kMarkSystem = 2;

unsigned char readMarks(const std::string& path)
{
    unsigned char marks = 0;
    // A missing attribute, an unsupporting file system and a value of another length all count as
    // no marks. The l variant reads the link itself and does not follow it.
    if (lgetxattr(path.c_str(), kAttributeName, &marks, 1) != 1)
        return 0;
    return marks;
}

bool copyBytes(int from, int to)
{
    char buf[65536];
    for (;;) {
        const ssize_t n = read(from, buf, sizeof buf);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        ssize_t done = 0;
        // write may accept less than asked, so the loop continues from the first unwritten byte. A
        // call interrupted by a signal is repeated, here and in the read above.
        while (done < n) {
            const ssize_t w = write(to, buf + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += w;
        }
    }
}

// Lexical clean-up of an absolute Linux path: "." and empty components dropped, ".." applied.
std::string normalizeAbsolute(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // Runs one step past the end, so that the last component is closed like the others.
    // "/a/./b/../c" gives "/a/c", and ".." at the root is dropped. Links are not looked up, so
    // ".." after a link removes the link's name and not the parent of its target.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        std::string part = path.substr(start, i - start);
        start = i + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }
    std::string out;
    for (const std::string& part : parts)
        out += '/' + part;
    return out.empty() ? "/" : out;
}

}  // namespace

// ---- opening --------------------------------------------------------------------------------------

FILE* openFile(std::string_view path, const char* mode)
{
    if (path.empty() || !mode)
        return nullptr;
    std::string stdioMode;
    bool text = false;
    // "t" and "b" are taken out of the mode and only "t" has an effect: "rt" opens with "r" and
    // text set.
    for (const char* m = mode; *m; ++m) {
        if (*m == 't')
            text = true;
        else if (*m != 'b')
            stdioMode += *m;
    }
    const std::string linuxPath = resolvePath(path);
    FILE* raw = fopen(linuxPath.c_str(), stdioMode.c_str());
    if (!raw)
        return nullptr;
    struct stat st {};
    if (fstat(fileno(raw), &st) != 0 || S_ISDIR(st.st_mode)) {
        // A folder is no file (Linux would open it for reading).
        fclose(raw);
        return nullptr;
    }
    // Only reading converts line ends, so a stream that can only write is returned without the
    // wrapper.
    const bool reads = stdioMode.find('r') != std::string::npos || stdioMode.find('+') != std::string::npos;
    if (!text || !reads)
        return raw;
    return wrapTextMode(raw, stdioMode.c_str());
}

int64_t openFileSize(FILE* file)
{
    // A stream without a descriptor, such as the fopencookie one from wrapTextMode, gives -1.
    // Output still in the stdio buffer is not counted.
    const int fd = file ? fileno(file) : -1;
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0)
        return -1;
    return st.st_size;
}

// ---- folders ----------------------------------------------------------------------------------------

bool listDirectory(std::string_view folder, std::string_view pattern, std::vector<DirEntry>& out)
{
    out.clear();
    const std::string linuxFolder = resolvePath(folder.empty() ? std::string_view(".") : folder);
    DIR* dir = opendir(linuxFolder.c_str());
    if (!dir)
        return false;
    const int dirFd = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (!matchWildcard(pattern, name))
            continue;
        DirEntry e;
        e.name.assign(name);
        if (entry->d_type == DT_DIR) {
            e.isDirectory = true;
        } else if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            // Links are not followed, which matches the d_type case above: a link to a folder is
            // not listed as a folder.
            e.isDirectory = fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        out.push_back(std::move(e));
    }
    closedir(dir);
    // readdir gives no particular order.
    std::sort(out.begin(), out.end(), lessNoCase);
    return true;
}

bool createDirectory(std::string_view path)
{
    return mkdir(resolvePath(path).c_str(), 0777) == 0;
}

bool removeDirectory(std::string_view path)
{
    return rmdir(resolvePath(path).c_str()) == 0;
}

bool setCurrentDir(std::string_view path)
{
    return chdir(resolvePath(path).c_str()) == 0;
}

std::string currentDirectory()
{
    char buf[4096];
    if (!getcwd(buf, sizeof buf))
        return std::string();
    return buf;
}

std::string executableDirectory()
{
    char buf[4096];
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::string();
    return folderOf(std::string(buf, size_t(n)));
}

std::string fullPath(std::string_view path)
{
    std::string linuxPath = resolvePath(path);
    if (linuxPath.empty())
        return std::string();
    if (linuxPath.front() != '/')
        linuxPath = currentDirectory() + '/' + linuxPath;
    return normalizeAbsolute(linuxPath);
}

// ---- file facts ---------------------------------------------------------------------------------------

uint64_t unixToFileTime(int64_t seconds, int64_t nanoseconds)
{
    constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
    // A file time counts 100-nanosecond ticks from 1601. The Unix time 0 becomes
    // 116444736000000000, and times before 1601 become 0.
    const int64_t ticks = (seconds + kSecondsFrom1601To1970) * 10000000 + nanoseconds / 100;
    return ticks < 0 ? 0 : uint64_t(ticks);
}

void fileTimeToUnix(uint64_t fileTime, int64_t& seconds, int64_t& nanoseconds)
{
    constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
    // Times before 1970 give negative seconds with nanoseconds still counted upward, as in a
    // timespec: tick 1 gives -11644473600 s and 100 ns.
    seconds = int64_t(fileTime / 10000000) - kSecondsFrom1601To1970;
    nanoseconds = int64_t(fileTime % 10000000) * 100;
}

bool getFileInfo(std::string_view path, FileInfo& info)
{
    info = FileInfo{};
    const std::string linuxPath = resolvePath(path);
    struct stat st {};
    // lstat describes a link itself, so a link whose target is gone still has information.
    if (linuxPath.empty() || lstat(linuxPath.c_str(), &st) != 0)
        return false;
    info.isDirectory = S_ISDIR(st.st_mode);
    info.isSymlink = S_ISLNK(st.st_mode);
    // Only the owner's write bit counts, whoever runs the program.
    info.readOnly = (st.st_mode & S_IWUSR) == 0;
    const size_t slash = linuxPath.rfind('/');
    const std::string_view name = slash == std::string::npos ? std::string_view(linuxPath)
                                                             : std::string_view(linuxPath).substr(slash + 1);
    const unsigned char marks = readMarks(linuxPath);
    // A file is hidden by a leading dot or by its mark; the names "." and ".." do not count as
    // dotted.
    info.hidden = (!name.empty() && name.front() == '.' && name != "." && name != "..") || (marks & kMarkHidden);
    info.system = (marks & kMarkSystem) != 0;
    info.size = st.st_size;
    info.lastWrite = unixToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return true;
}

bool setReadOnly(std::string_view path, bool readOnly)
{
    const std::string linuxPath = resolvePath(path);
    struct stat st {};
    if (lstat(linuxPath.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
        return false;
    mode_t mode = st.st_mode & 07777;
    // Read-only takes the write bit from everyone, but writable returns it to the owner alone:
    // 0664 becomes 0444 and then 0644.
    mode = readOnly ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    return chmod(linuxPath.c_str(), mode) == 0;
}

bool addHiddenSystem(std::string_view path, bool hidden, bool system)
{
    const std::string linuxPath = resolvePath(path);
    unsigned char marks = readMarks(linuxPath);
    // Marks are only added: false leaves a mark as it is. When nothing changes, no attribute is
    // written, so that case succeeds even where the file system has no extended attributes.
    const unsigned char wanted = marks | (hidden ? kMarkHidden : 0) | (system ? kMarkSystem : 0);
    if (wanted == marks)
        return true;
    return lsetxattr(linuxPath.c_str(), kAttributeName, &wanted, 1, 0) == 0;
}

bool canOpenFile(std::string_view path, bool readWrite)
{
    const std::string linuxPath = resolvePath(path);
    if (linuxPath.empty())
        return false;
    const int fd = open(linuxPath.c_str(), (readWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // A folder can be opened for reading, so the type must be checked as well.
    const bool isFile = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    close(fd);
    return isFile;
}

// ---- changing files -------------------------------------------------------------------------------------

bool deleteFile(std::string_view path)
{
    const std::string linuxPath = resolvePath(path);
    struct stat st {};
    // A link is removed itself and its target stays.
    if (lstat(linuxPath.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return unlink(linuxPath.c_str()) == 0;
}

bool copyFile(std::string_view from, std::string_view to)
{
    const std::string source = resolvePath(from);
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(in);
        return false;
    }
    ReplacingFile target;
    FILE* out = target.create(to);
    // The bytes go straight to the descriptor, bypassing the stdio buffer, so nothing may be
    // pending in it. On any failure the target file stays as it was, because ReplacingFile removes
    // its temporary file when it goes out of scope.
    bool ok = out && fflush(out) == 0 && copyBytes(in, fileno(out));
    close(in);
    // Replaces the mode chosen by createAt with that of the source, before commit puts the file
    // under its final name.
    if (ok)
        ok = fchmod(fileno(out), st.st_mode & 07777) == 0;
    return ok && target.commit();
}

bool moveFile(std::string_view from, std::string_view to)
{
    const std::string source = resolvePath(from);
    const std::string target = resolvePath(to);
    struct stat st {};
    struct stat existing {};
    // An existing target is refused, since rename would replace it without notice. With lstat,
    // even a link that leads nowhere counts as existing.
    if (lstat(source.c_str(), &st) != 0 || lstat(target.c_str(), &existing) == 0)
        return false;
    if (rename(source.c_str(), target.c_str()) == 0)
        return true;
    // EXDEV means that the two paths lie on different file systems. A file is then copied and its
    // source removed; a folder is not moved. If only the removal fails, the answer is false and
    // both files exist.
    if (errno != EXDEV || S_ISDIR(st.st_mode))
        return false;
    return copyFile(from, to) && unlink(source.c_str()) == 0;
}

std::string makeTempFile(std::string_view folder)
{
    std::string base;
    if (!folder.empty()) {
        base = resolvePath(folder);
    } else {
        const char* tmp = getenv("TMPDIR");
        base = (tmp && *tmp) ? tmp : "/tmp";
    }
    std::string name = base + "/zq_XXXXXX";
    // Fills in the X characters in place and creates the file, which reserves the name. The empty
    // file remains, and removing it is up to the caller.
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return std::string();
    close(fd);
    return name;
}

// ---- replacing files ---------------------------------------------------------------------------------

ReplacingFile::~ReplacingFile()
{
    discard();
}

FILE* ReplacingFile::create(std::string_view target)
{
    return createAt(resolvePath(target));
}

FILE* ReplacingFile::createAt(std::string linuxPath)
{
    // An earlier target that was not committed is given up first, so one object can serve several
    // files in turn.
    discard();
    target_ = std::move(linuxPath);
    if (target_.empty())
        return nullptr;
    // The temporary file lies beside the target, so that the rename in commit stays within one
    // file system and replaces the target in one step.
    std::string name = target_ + ".XXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    // mkostemp creates the file with mode 0600. It takes the mode of the file it will replace, or
    // what a newly created file would get under the process umask.
    const mode_t mode = stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~processUmask());
    fchmod(fd, mode);
    file_ = fdopen(fd, "w+b");
    if (!file_) {
        close(fd);
        unlink(name.c_str());
        return nullptr;
    }
    // Set only once the stream exists; the failure path above has already removed the file itself.
    temp_ = std::move(name);
    return file_;
}

bool ReplacingFile::commit()
{
    if (!file_)
        return false;
    // The data must be on disk before the rename, or a system crash could leave the target name on
    // an incomplete file.
    bool ok = fflush(file_) == 0 && fsync(fileno(file_)) == 0;
    // fclose stands first so that it runs even after a failed flush; its own failure also prevents
    // the rename.
    ok = (fclose(file_) == 0) && ok;
    file_ = nullptr;
    if (ok)
        ok = rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok)
        unlink(temp_.c_str());
    temp_.clear();
    return ok;
}

void ReplacingFile::discard()
{
    // After commit both members are empty, so the destructor then does nothing.
    if (file_) {
        fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        temp_.clear();
    }
}

bool replaceFileContents(std::string linuxPath, std::string_view bytes)
{
    ReplacingFile file;
    FILE* out = file.createAt(std::move(linuxPath));
    if (!out)
        return false;
    // Returning without commit lets the destructor remove the temporary file, and the old contents
    // stay in place.
    if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
        return false;
    return file.commit();
}

}  // namespace zq::platform
