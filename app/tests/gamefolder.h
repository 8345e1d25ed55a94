#pragma once
// A temporary game folder that is the current directory for one test. HOME and the XDG user
// folders point into it meanwhile, so what the game writes to the user's folders (settings a
// script sets) stays with the test.

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/files.h"
#include "platform/tests/scopedenv.h"
#include "platform/tests/tempfolder.h"

namespace zq::test {

class ScopedGameFolder {
public:
    ScopedGameFolder() : m_previous(platform::currentDirectory()) { platform::setCurrentDir(m_folder.path()); }
    ~ScopedGameFolder() { platform::setCurrentDir(m_previous); }
    ScopedGameFolder(const ScopedGameFolder&) = delete;
    ScopedGameFolder& operator=(const ScopedGameFolder&) = delete;

    const std::string& path() const { return m_folder.path(); }

    // Writes a file below the folder ('/'-separated relative path; folders are created).
    void write(const std::string& relative, const std::string& text) const
    {
        const size_t slash = relative.rfind('/');
        if (slash != std::string::npos)
            std::filesystem::create_directories(m_folder.path() + "/" + relative.substr(0, slash));
        std::ofstream(m_folder.path() + "/" + relative, std::ios::binary) << text;
    }

private:
    platform::test::TempFolder m_folder;
    platform::test::TestUserFolders m_userFolders{m_folder.path()};
    std::string m_previous;
};

}  // namespace zq::test
