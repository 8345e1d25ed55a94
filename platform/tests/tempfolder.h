#pragma once
// A temporary folder for one test, removed with everything in it (read-only entries included);
// optionally the working directory while it lives. Shared by the test folders of every library:
//   #include "platform/tests/tempfolder.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zq::platform::test {

class TempFolder {
public:
    explicit TempFolder(bool enter = false)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zq-test-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
        if (enter && !m_path.empty()) {
            m_previous = std::filesystem::current_path();
            std::filesystem::current_path(m_path);
        }
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!m_previous.empty())
            std::filesystem::current_path(m_previous, ignored);
        if (m_path.empty())
            return;
        // Entries a test made read-only (the folder itself too) must become writable again
        // before they can go.
        namespace fs = std::filesystem;
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (auto it = fs::recursive_directory_iterator(m_path, ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow,
                            ignored);
        }
        fs::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::filesystem::path m_previous;
};

}  // namespace zq::platform::test
