#pragma once
// Environment variables for one test, put back afterwards: one variable (ScopedEnv), or HOME and
// the XDG user folders pointed into the test's temporary folder (TestUserFolders), so that nothing
// a test starts (the game, its log writer) writes into the real user's folders. Shared by the test
// folders of every library:
//   #include "platform/tests/scopedenv.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace zq::platform::test {

// Sets an environment variable (or removes it, for null) and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// HOME and the XDG data, config, cache and state folders as subfolders of `root` while it lives.
class TestUserFolders {
public:
    explicit TestUserFolders(const std::string& root)
        : m_home("HOME", folder(root, "home").c_str()),
          m_data("XDG_DATA_HOME", folder(root, "userdata").c_str()),
          m_config("XDG_CONFIG_HOME", folder(root, "userconfig").c_str()),
          m_cache("XDG_CACHE_HOME", folder(root, "usercache").c_str()),
          m_state("XDG_STATE_HOME", folder(root, "userstate").c_str())
    {
    }

private:
    static std::string folder(const std::string& root, const char* name)
    {
        return (std::filesystem::path(root) / name).string();
    }

    ScopedEnv m_home;
    ScopedEnv m_data;
    ScopedEnv m_config;
    ScopedEnv m_cache;
    ScopedEnv m_state;
};

}  // namespace zq::platform::test
