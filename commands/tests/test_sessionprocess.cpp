// Three session processes on 127.0.0.1, each losing, duplicating and reordering datagrams: one
// hosts, two join, ready up, get the level and the start, then leave or are killed by the host.
#include "platform/tests/tempfolder.h"
#include "platform/threads/thread.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Handed to posix_spawn so that the peers inherit this process's environment.
extern char** environ;

namespace zq {
namespace {

namespace fs = std::filesystem;

// A started peer process whose standard output goes to a file.
class PeerProcess {
public:
    // Starts the program at once. If that fails the process id stays 0, which makes wait return -1
    // immediately and leaves the destructor nothing to do.
    PeerProcess(const std::vector<std::string>& args, const std::string& output)
    {
        std::vector<std::string> all = {ZQ_SESSION_PEER};
        all.insert(all.end(), args.begin(), args.end());
        // These pointers lead into the strings of the list above, so they are collected only once
        // it is complete. The list of arguments has to end with a null pointer.
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Opens the file as descriptor 1 in the child only; the test's own output is untouched.
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~PeerProcess()
    {
        // Ends and reaps a peer that is still running, for example after a timeout. One already
        // reaped is skipped, because its process id may belong to another process by then.
        if (m_pid > 0 && !m_done) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // The exit code, or -1 when the process did not end in time or did not start.
    int wait(std::chrono::seconds limit)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (m_pid > 0 && std::chrono::steady_clock::now() < until) {
            int status = 0;
            // With WNOHANG the call returns 0 while the process runs, so the loop can watch the
            // deadline. An end by signal has no exit code and gives -1.
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_done = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            platform::sleepMs(20);
        }
        return -1;
    }

private:
    pid_t m_pid = 0;
    bool m_done = false;
};

// A file that cannot be opened gives an empty string.
std::string readAll(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A game folder of its own per process, with the level the host sets.
std::string gameFolder(const fs::path& root, const char* name)
{
    const fs::path folder = root / name;
    fs::create_directories(folder / "Levels");
    std::ofstream(folder / "Levels" / "Skirmish.map") << "map\n";
    return folder.string();
}

// Waits up to 1500 * 20 ms = 30 seconds for the host to write its port, opening the file anew each
// time because it may not exist yet. Returns 0 if none appears.
uint16_t waitForPort(const fs::path& file)
{
    for (int i = 0; i < 1500; ++i) {
        std::ifstream in(file);
        int port = 0;
        if (in >> port && port > 0)
            return uint16_t(port);
        platform::sleepMs(20);
    }
    return 0;
}

// The defaults of -1 make the tests fail when a run ends early.
struct SessionRun {
    int host = -1;
    int first = -1;
    int second = -1;
    std::string hostOutput;
};

SessionRun runSession(const char* ending, const char* seedBase)
{
    // Declared before the peers and so destroyed after them: the folder remains until each process
    // has ended or been killed.
    platform::test::TempFolder temp;
    const fs::path root = temp.path();
    const fs::path portFile = root / "port";
    // Each peer adds its own digit, so base "4" gives the seeds 41, 42 and 43.
    const std::string seed = seedBase;
    PeerProcess host({"host", ending, seed + "1", gameFolder(root, "host"), portFile.string()},
                     (root / "host.out").string());
    const uint16_t port = waitForPort(portFile);
    SessionRun run;
    if (port == 0)
        return run;
    PeerProcess first({"client", ending, seed + "2", gameFolder(root, "first"), std::to_string(port)},
                      (root / "first.out").string());
    PeerProcess second({"client", ending, seed + "3", gameFolder(root, "second"), std::to_string(port)},
                       (root / "second.out").string());
    // The clients are awaited before the host, for at most 90 + 30 + 30 = 150 seconds in all.
    run.first = first.wait(std::chrono::seconds(90));
    run.second = second.wait(std::chrono::seconds(30));
    run.host = host.wait(std::chrono::seconds(30));
    run.hostOutput = readAll(root / "host.out");
    return run;
}

TEST(SessionProcesses, TwoClientsJoinReadyStartAndLeaveAHost)
{
    const SessionRun run = runSession("leave", "4");
    EXPECT_EQ(run.first, 0);
    EXPECT_EQ(run.second, 0);
    EXPECT_EQ(run.host, 0);
    // The text stops before the client's port, which differs from run to run.
    EXPECT_NE(run.hostOutput.find("ZQP_C_JOIN - 127.0.0.1:"), std::string::npos) << run.hostOutput;
    EXPECT_NE(run.hostOutput.find("ZQP_C_LEAVE - client left: 127.0.0.1:"), std::string::npos);
    EXPECT_NE(run.hostOutput.find("Player '' is ready...\n"), std::string::npos);
    EXPECT_NE(run.hostOutput.find("Player '' has left the session...\n"), std::string::npos);
}

TEST(SessionProcesses, KilledSessionEndsEveryProcess)
{
    // An exit code of 0 also proves that no process had to be given up on, since a timeout gives
    // -1.
    const SessionRun run = runSession("kill", "5");
    EXPECT_EQ(run.first, 0);
    EXPECT_EQ(run.second, 0);
    EXPECT_EQ(run.host, 0);
}

}  // namespace
}  // namespace zq
