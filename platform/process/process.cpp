// Other programs: starting and waiting for them, their existence and memory, opening documents
// with the desktop's handler.
#include "platform/process/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

// Starts programs directly from argument vectors and sees that each child is reaped, either by a
// wait in the call, by a detached thread, or by the caller through waitForProcess. Opening a
// document runs the configured handler the same way, but watches it only for a short time before
// handing it to the background. The handler setting is the one piece of shared state and sits
// behind a mutex. The rest asks the kernel about processes and paths.
extern char** environ;

namespace zq::platform {

namespace {

// How long shellOpen waits for the handler to report; handlers that keep running beyond it
// (a viewer started in the foreground) count as success.
constexpr auto kShellOpenWait = std::chrono::milliseconds(2000);
// Bounds how late shellOpen notices that the handler ended.
constexpr auto kPollInterval = std::chrono::milliseconds(10);

std::mutex g_openerMutex;
std::vector<std::string> g_opener;

// Answers a copy, so the lock is not held while the handler is started and a later change cannot
// disturb it.
std::vector<std::string> opener()
{
    std::lock_guard lock(g_openerMutex);
    if (g_opener.empty())
        return {"xdg-open"};
    return g_opener;
}

// Starts the program; 0 and errno set on failure.
pid_t spawn(const std::vector<std::string>& argv, int& error)
{
    error = 0;
    if (argv.empty() || argv[0].empty()) {
        error = EINVAL;
        return 0;
    }
    // The pointers lead into the strings of argv, which must stay unchanged until the spawn call
    // returns; the list ends with a null, as exec requires.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawnp returns the error number itself.
    error = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    return error == 0 ? pid : 0;
}

// Waits for the child's end; its exit code, or 128 + signal when a signal ended it.
int waitForExit(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal handler may interrupt the wait, which is then repeated; any other error, such
        // as a child already reaped, gives -1.
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child killed by SIGKILL (9) gives 137.
    return 128 + WTERMSIG(status);
}

// Reaps the child in the background once it ends, so it leaves no zombie behind.
void reapLater(pid_t pid)
{
    std::thread([pid] { waitForExit(pid); }).detach();
}

}  // namespace

int32_t runProcess(const std::vector<std::string>& argv, bool wait)
{
    int error = 0;
    const pid_t pid = spawn(argv, error);
    if (pid <= 0)
        return 0;
    // The exit status is dropped either way. The child is reaped here or by the background thread,
    // so the caller must not wait for the returned id again.
    if (wait)
        waitForExit(pid);
    else
        reapLater(pid);
    return int32_t(pid);
}

int32_t runProcessAndWait(const std::vector<std::string>& argv)
{
    int error = 0;
    const pid_t pid = spawn(argv, error);
    if (pid <= 0)
        return -1;
    return waitForExit(pid);
}

int32_t startProcessReading(const std::vector<std::string>& argv, std::FILE*& output)
{
    output = nullptr;
    if (argv.empty() || argv[0].empty())
        return 0;
    int ends[2];
    // Close-on-exec keeps the pipe's own descriptors out of the started program; the copy that
    // dup2 makes as its standard output does not carry the flag.
    if (pipe2(ends, O_CLOEXEC) != 0)
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    // This process must give up its write end, or reading `output` would never reach the end of
    // the file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (error != 0) {
        ::close(ends[0]);
        return 0;
    }
    output = fdopen(ends[0], "r");
    if (!output) {
        ::close(ends[0]);
        // Without a stream nobody could read the output, so the child is ended and reaped before
        // failure is reported.
        kill(pid, SIGKILL);
        waitForExit(pid);
        return 0;
    }
    return int32_t(pid);
}

int32_t waitForProcess(int32_t processId)
{
    // waitpid takes 0 and negative numbers as groups of children, so they are turned away. Read
    // the output to its end first: a child blocked on a full pipe never exits.
    return processId > 0 ? waitForExit(pid_t(processId)) : -1;
}

std::string executablePath()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink writes no terminating NUL, so the length it returns bounds the string.
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

bool processExists(int32_t processId)
{
    if (processId <= 0)
        return false;
    // Signal 0 only checks and delivers nothing; EPERM means the process exists but may not be
    // signalled. An ended child counts as existing until it is reaped.
    return kill(pid_t(processId), 0) == 0 || errno == EPERM;
}

uint64_t processMemory(int32_t processId)
{
    if (processId <= 0)
        return 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", int(processId));
    std::FILE* file = std::fopen(path, "r");
    if (!file)
        return 0;
    unsigned long long sizePages = 0;
    unsigned long long residentPages = 0;
    const int fields = std::fscanf(file, "%llu %llu", &sizePages, &residentPages);
    std::fclose(file);
    if (fields != 2)
        return 0;
    const long pageSize = sysconf(_SC_PAGESIZE);
    // The second field counts resident pages: 2500 pages of 4096 bytes are 10,240,000 bytes.
    return pageSize > 0 ? residentPages * uint64_t(pageSize) : 0;
}

const char* shellVerbFor(const std::string& path)
{
    struct stat info {};
    // stat follows links, so a link to a folder is explored too; a missing path gets "open".
    if (!path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return "explore";
    return "open";
}

int32_t shellOpen(const std::string& path)
{
    struct stat info {};
    if (path.empty())
        return ENOENT;
    if (stat(path.c_str(), &info) != 0)
        return errno;

    std::vector<std::string> argv = opener();
    // A relative path that begins with '-' would read as an option of the handler.
    argv.push_back(path[0] == '-' ? "./" + path : path);

    int error = 0;
    const pid_t pid = spawn(argv, error);
    if (pid <= 0)
        return error ? error : EINVAL;

    // A handler that exits with 3 after half a second gives 3; one still running after two seconds
    // gives 0 and is reaped later. The steady clock keeps changes of the system time out of this.
    const auto deadline = std::chrono::steady_clock::now() + kShellOpenWait;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status))
                return WEXITSTATUS(status);
            return 128 + WTERMSIG(status);
        }
        if (done < 0 && errno != EINTR)
            return 0;
        std::this_thread::sleep_for(kPollInterval);
    }
    reapLater(pid);
    return 0;
}

void setShellOpener(std::vector<std::string> opener)
{
    std::lock_guard lock(g_openerMutex);
    g_opener = std::move(opener);
}

}  // namespace zq::platform
