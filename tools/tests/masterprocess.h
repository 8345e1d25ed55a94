#pragma once
// zq_master as a process of a test: started on a free port of 127.0.0.1 with its standard output
// in a file, its port read from its first line, stopped with SIGTERM at the end.

#include "platform/tests/tempfolder.h"
#include "platform/threads/thread.h"
#include "zqgen_lib/time/perfcounter.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace zq::test {

// zq_master started with its standard output in a file; stopped with SIGTERM at the end.
class MasterProcess {
    static constexpr int32_t kLimitMs = 20000;

    static std::string readAll(const std::filesystem::path& file)
    {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

public:
    explicit MasterProcess(std::vector<std::string> args) : m_output(std::filesystem::path(m_folder.path()) / "master.txt")
    {
        args.insert(args.begin(), ZQ_MASTER);
        args.push_back("-port:0");
        args.push_back("-for:120");  // ends by itself should the test not end it
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        const std::string line = waitFor("zq_master: port ");
        const size_t at = line.find("zq_master: port ");
        if (at != std::string::npos)
            m_port = uint16_t(std::stoi(line.substr(at + 16)));
    }
    ~MasterProcess() { stop(); }

    // Asks it to end; its exit code (-1 when it had to be killed).
    int stop()
    {
        if (m_pid <= 0)
            return m_exit;
        kill(m_pid, SIGTERM);
        const int32_t start = GetTimeMs();
        int status = 0;
        while (waitpid(m_pid, &status, WNOHANG) != m_pid) {
            if (GetTimeMs() - start > kLimitMs) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
            platform::sleepMs(10);
        }
        m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_pid = 0;
        return m_exit;
    }

    // The output from the start up to the first line containing the text ("" when it never came).
    std::string waitFor(const std::string& text) const
    {
        const int32_t start = GetTimeMs();
        while (GetTimeMs() - start < kLimitMs) {
            const std::string all = readAll(m_output);
            const size_t at = all.find(text);
            if (at != std::string::npos && all.find('\n', at) != std::string::npos)
                return all.substr(0, all.find('\n', at));
            platform::sleepMs(10);
        }
        return "";
    }

    uint16_t port() const { return m_port; }
    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string output() const { return readAll(m_output); }

private:
    platform::test::TempFolder m_folder;
    std::filesystem::path m_output;
    pid_t m_pid = 0;
    uint16_t m_port = 0;
    int m_exit = -1;
};

}  // namespace zq::test
