/*
 * Gives each test a folder of its own: SetUp() creates it and copies its path to root, the helpers
 * resolve names below root, and TearDown() drops the folder object.
 */
#pragma once
// A test fixture with a temporary folder, removed with everything in it afterwards.

#include "platform/tests/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::make_unique<zq::platform::test::TempFolder>();
        // A failed ASSERT in SetUp() makes gtest skip the test body, so no test runs with an empty
        // root.
        ASSERT_FALSE(m_folder->path().empty());
        root = m_folder->path();
    }
    void TearDown() override { m_folder.reset(); }
    // A game path below the folder.
    std::string path(const std::string& rel) const { return root + "\\" + rel; }
    void writeFile(const std::string& rel, const std::string& content) const
    {
        const std::filesystem::path p = std::filesystem::path(root) / rel;
        std::filesystem::create_directories(p.parent_path());
        // The unnamed stream dies at the end of this statement, which flushes and closes the file
        // before the caller opens it.
        std::ofstream(p, std::ios::binary) << content;
    }
    std::vector<uint8_t> readBytes(const std::string& rel) const
    {
        std::ifstream in(std::filesystem::path(root) / rel, std::ios::binary);
        // A file that cannot be opened gives an empty vector, not an error.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    std::string root;

private:
    std::unique_ptr<zq::platform::test::TempFolder> m_folder;
};
