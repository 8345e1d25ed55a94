#pragma once
// A private X server (Xvfb) for one test on a display number of its own, programs started on it,
// and the pointer and keys through xdotool.
//
// The display number comes from the test's process id; numbers whose lock file or socket exists
// are passed over, and a server that ends at once (another process took the number meanwhile)
// makes the next number be tried. Every wait is bounded.
//
// Started programs get the test's environment (HOME and the XDG folders of the test) with
// DISPLAY and the given variables on top; their output goes to files.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zq::test {

// The program's path when it lies in a folder of PATH; empty otherwise.
inline std::string findInPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty())
            continue;
        const std::filesystem::path candidate = std::filesystem::path(folder) / program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

// Waits (polling every 20 ms) until `done` holds, at most `limit`; answers whether it held.
inline bool waitUntil(std::chrono::milliseconds limit, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// One started program: ended with SIGTERM (then SIGKILL after 10 s) when it goes.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { stop(SIGTERM); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (a path) with the test's environment and `extraEnv` ("NAME=value") on top;
    // standard output and error go to `output` (created anew).
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
               const std::string& output)
    {
        std::vector<std::string> env;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            bool replaced = false;
            for (const std::string& extra : extraEnv)
                replaced = replaced || extra.substr(0, extra.find('=')) == name;
            if (!replaced)
                env.push_back(text);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& entry : env)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0)
            return false;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out, 1);
            dup2(out, 2);
            const int in = open("/dev/null", O_RDONLY);
            if (in >= 0)
                dup2(in, 0);
            execve(args[0], args.data(), envp.data());
            _exit(127);
        }
        close(out);
        m_ended = false;
        return m_pid > 0;
    }

    // Whether it still runs; once it ended, its exit status is kept.
    bool running()
    {
        if (m_pid <= 0 || m_ended)
            return false;
        if (waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_ended = true;
        return !m_ended;
    }

    // Sends the signal and waits for the end (at most `limit`, then SIGKILL); answers the exit
    // code, or -1 when a signal ended it.
    int stop(int signal, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        if (m_pid <= 0)
            return -1;
        if (running()) {
            kill(m_pid, signal);
            if (!waitUntil(limit, [this] { return !running(); })) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &m_status, 0);
                m_ended = true;
            }
        }
        m_pid = 0;
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }

    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = 0;
    int m_status = 0;
    bool m_ended = true;
};

class XvfbDisplay {
public:
    static bool installed() { return !findInPath("Xvfb").empty(); }

    // Starts the server; false (with the reason) when none came up.
    bool start(const std::string& logFile, std::string& error)
    {
        const std::string xvfb = findInPath("Xvfb");
        if (xvfb.empty()) {
            error = "Xvfb is not installed";
            return false;
        }
        int number = 100 + int(getpid() % 800);
        for (int attempt = 0; attempt < 40; ++attempt, number = 100 + (number - 100 + 7) % 800) {
            const std::string n = std::to_string(number);
            const std::string socket = "/tmp/.X11-unix/X" + n;
            if (std::filesystem::exists("/tmp/.X" + n + "-lock") || std::filesystem::exists(socket))
                continue;
            if (!m_server.start({xvfb, ":" + n, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {}, logFile)) {
                error = "cannot start Xvfb";
                return false;
            }
            // The display is ours once the lock file names our server: a server started on the same
            // number at the same time by another test loses the lock and ends.
            const std::string lock = "/tmp/.X" + n + "-lock";
            const auto locked = [&] {
                std::ifstream in(lock);
                long owner = 0;
                return in >> owner && owner == long(m_server.pid());
            };
            if (waitUntil(std::chrono::seconds(20),
                          [&] { return (accepts(socket) && locked()) || !m_server.running(); }) &&
                m_server.running()) {
                m_name = ":" + n;
                return true;
            }
            m_server.stop(SIGTERM);
        }
        error = "no free display number came up with Xvfb";
        return false;
    }

    // ":<number>"
    const std::string& name() const { return m_name; }

    // Ends the server (SIGTERM, SIGKILL after 10 s) and waits until it has gone, as when a desktop
    // session ends under its programs.
    void stop() { m_server.stop(SIGTERM); }

    // Runs xdotool on this display with the arguments (as the shell reads them), at most 20 s;
    // answers whether it succeeded, its standard output in `output`.
    bool xdotool(const std::string& arguments, std::string* output = nullptr) const
    {
        const std::string file = std::filesystem::temp_directory_path() /
                                  ("zq-xdotool-" + std::to_string(getpid()) + ".txt");
        const std::string command =
            "DISPLAY=" + m_name + " timeout 20 xdotool " + arguments + " >'" + file + "' 2>/dev/null";
        const int status = std::system(command.c_str());
        if (output) {
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            *output = text.str();
        }
        std::filesystem::remove(file);
        return status == 0;
    }

private:
    // Whether the server takes connections on its socket: the socket file shows up at its bind, a
    // moment before the server listens, and a client that comes in that moment is refused.
    static bool accepts(const std::string& socketPath)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (socketPath.size() >= sizeof(address.sun_path))
            return false;
        socketPath.copy(address.sun_path, socketPath.size());
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        close(fd);
        return connected;
    }

    ChildProcess m_server;
    std::string m_name;
};

}  // namespace zq::test
