// The command file: its look-up, its trust checks and its run.
#include "app/scripts/commandfile.h"

#include "app/frame/appactive.h"
#include "app/frame/gametick.h"
#include "app/scripts/directscript.h"
#include "app/scripts/scriptengineslot.h"
#include "platform/files/files.h"
#include "platform/files/userfolders.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqscript_lib/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace zq {

namespace {

int32_t g_calls = 0;
int32_t g_gatheredMs = 0;

// Each call counts, so RunCommandFile may ask only once per frame step. The call count runs on in
// both window states, but time is gathered only while the window is active.
bool isDue()
{
    ++g_calls;
    if (!g_appActive)
        return g_calls % kCommandFileInactiveCalls == 0;
    g_gatheredMs += g_realFrameMs;
    if (g_gatheredMs < kCommandFilePeriodMs)
        return false;
    // The remainder is kept so that the period does not drift: frames of 300 ms are due at the
    // fourth call (1200, leaving 200) and again three calls later (1100, leaving 100). A single
    // frame of 3500 ms gives one look, not three.
    g_gatheredMs %= kCommandFilePeriodMs;
    return true;
}

// The first line of the file, at most kCommandFileMaxLine characters; empty when it cannot be read.
std::string firstLine(int fd)
{
    // The stream gets its own duplicate of the descriptor, because fclose closes what it holds and
    // RunCommandFile still closes fd itself.
    FILE* file = fdopen(dup(fd), "rb");
    if (!file)
        return {};
    std::string line;
    for (int c; line.size() < size_t(kCommandFileMaxLine) && (c = std::fgetc(file)) != EOF;) {
        // Stopping at '\r' too keeps a stray carriage return out of the script text when the file
        // has Windows line ends.
        if (c == '\n' || c == '\r')
            break;
        line.push_back(char(c));
    }
    std::fclose(file);
    return line;
}

void runLine(const std::string& path, const std::string& line)
{
    dbgLog("[cmd] running %s\n", path.c_str());
    auto engine = std::make_unique<CScript>(kCommandFileScriptKind);
    if (!CompileDirectScript(*engine, shellScripts().game.engine().runningThread, line.c_str()))
        return;
    // The list takes ownership here and the frame's script step runs the engine from then on. An
    // engine that fails to compile or start is destroyed on return.
    if (engine->start(nullptr))
        g_runningScripts.push_back(std::move(engine));
}

}  // namespace

std::string FindCommandFile()
{
    for (const std::string& folder : {platform::writeRoot(), platform::currentDirectory()}) {
        if (folder.empty())
            continue;
        const std::string path = folder + "/" + kCommandFileName;
        struct stat info;
        // lstat looks at the link itself, so even a link to nothing is found here and then refused
        // as not a regular file.
        if (lstat(path.c_str(), &info) == 0)
            return path;
    }
    return {};
}

bool IsTrustedCommandFile(const std::string& path, std::string& why)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        why = "it cannot be read";
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        why = "it is not a regular file";
        return false;
    }
    if (info.st_uid != geteuid()) {
        why = "it belongs to another user";
        return false;
    }
    // Mode 0644 passes, while 0664 is refused for its group write bit.
    if (info.st_mode & (S_IWGRP | S_IWOTH)) {
        why = "others may write it";
        return false;
    }
    return true;
}

bool RunCommandFile()
{
    if (!isDue())
        return false;
    const std::string path = FindCommandFile();
    if (path.empty())
        return false;
    std::string why;
    if (!IsTrustedCommandFile(path, why)) {
        dbgLog("[W] %s is not run: %s\n", path.c_str(), why.c_str());
    } else {
        // Opened without following a link that replaced the file since the check.
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            runLine(path, firstLine(fd));
            close(fd);
        }
    }
    // This is also reached after a refusal or a failed open; otherwise the same file would be
    // found again at every look.
    platform::deleteFile(path);
    return true;
}

void ResetCommandFileState()
{
    g_calls = 0;
    g_gatheredMs = 0;
}

}  // namespace zq
