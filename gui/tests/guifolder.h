#pragma once
// A temporary game folder for GUI tests: the working directory and the write root while it lives,
// with helpers to write description files into it and read back what the GUI wrote.

#include <fstream>
#include <sstream>
#include <string>

#include "platform/files/userfolders.h"
#include "platform/tests/tempfolder.h"

namespace zq::test {

class GuiFolder {
public:
    GuiFolder() : m_wasPortable(platform::isPortableMode()) { platform::setPortableMode(true); }
    ~GuiFolder() { platform::setPortableMode(m_wasPortable); }
    GuiFolder(const GuiFolder&) = delete;
    GuiFolder& operator=(const GuiFolder&) = delete;

    // Writes a file below the folder ('\' or '/' separated), creating its folders.
    void write(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path path = linuxPath(name);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // The file's contents; empty when it does not exist.
    std::string read(const std::string& name) const
    {
        std::ifstream in(linuxPath(name), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(linuxPath(name)); }
    const std::string& path() const { return m_folder.path(); }

private:
    std::filesystem::path linuxPath(std::string name) const
    {
        for (char& c : name) {
            if (c == '\\')
                c = '/';
        }
        return std::filesystem::path(m_folder.path()) / name;
    }

    platform::test::TempFolder m_folder{true};
    bool m_wasPortable;
};

}  // namespace zq::test
