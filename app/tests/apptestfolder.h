#pragma once
// A temporary game folder for the shell's tests: made empty or as a copy of the sample game
// folder as the build assembles it, made the working folder for the test's lifetime, and removed afterwards.
// HOME and the XDG user folders point into it meanwhile, so the game and its log writer started by a
// test never write into the real user's folders.

#include "platform/files/ini.h"
#include "platform/files/userfolders.h"
#include "platform/tests/scopedenv.h"
#include "platform/tests/tempfolder.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zq::test {

class GameFolder {
public:
    explicit GameFolder(bool copySample = false)
    {
        m_root = std::filesystem::path(m_temp.path()) / "game";
        if (copySample) {
            std::filesystem::copy(std::filesystem::path(ZQ_BINARY_DIR) / "data", m_root,
                                  std::filesystem::copy_options::recursive);
            // The intro video plays only in the tests of the intro (they set 0 again).
            platform::iniWriteString((m_root / "Brimel.ini").string(), "General", "disableVideos", "1");
        } else
            std::filesystem::create_directories(m_root);
        m_oldDir = std::filesystem::current_path();
        std::filesystem::current_path(m_root);
        platform::setPortableMode(true);
    }
    ~GameFolder()
    {
        platform::setPortableMode(false);
        std::filesystem::current_path(m_oldDir);
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const std::filesystem::path& root() const { return m_root; }

    void write(const std::string& relative, const std::string& text) const
    {
        const std::filesystem::path path = m_root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string read(const std::string& relative) const
    {
        std::ifstream in(m_root / relative, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& relative) const { return std::filesystem::exists(m_root / relative); }

private:
    platform::test::TempFolder m_temp;
    platform::test::TestUserFolders m_userFolders{m_temp.path()};
    std::filesystem::path m_root;
    std::filesystem::path m_oldDir;
};

}  // namespace zq::test
