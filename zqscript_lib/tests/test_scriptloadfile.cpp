// Tests of loading script sources from files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "zqgen_lib/io/crypter.h"
#include "zqscript_lib/compiler/scriptsourcefile.h"
#include "zqscript_lib/script.h"

namespace zq {
namespace {

namespace fs = std::filesystem;

// Each test works in its own scratch folder, which is also the working folder, so relative script
// names resolve against files the test has written itself.
class ScriptLoadFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test name in the folder name keeps the files of one test away from those of another.
        root = fs::temp_directory_path() / ("zqscript_load_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        // The old folder has to be read before the switch below, since TearDown goes back to it.
        oldDir = fs::current_path();
        fs::current_path(root);
    }
    void TearDown() override
    {
        // The folder is left before it is deleted, because Windows refuses to remove the working
        // folder of a process.
        fs::current_path(oldDir);
        fs::remove_all(root);
    }
    static void write(const std::string& path, const std::string& text)
    {
        // A bare name such as "inc.script" has an empty parent path, which cannot be created, so
        // "." stands in for it.
        fs::create_directories(fs::path(path).parent_path().empty() ? fs::path(".") : fs::path(path).parent_path());
        // Binary mode keeps "\r\n" exactly as given. The temporary stream closes at the end of the
        // statement, so the file is complete before a script loads it.
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path root;
    fs::path oldDir;
};

TEST_F(ScriptLoadFile, NoFileName)
{
    CScript script;
    EXPECT_FALSE(script.loadFile(nullptr));
    EXPECT_STREQ(script.getError(), "No script-file given...");
}

TEST_F(ScriptLoadFile, PlainFileBecomesACodePart)
{
    write("scripts/main.script", "print(1);\r\nprint(2);\r\n");
    CScript script;
    ASSERT_TRUE(script.loadFile("scripts\\main.script"));
    ASSERT_EQ(script.codeParts.size(), 1u);
    const CScriptCodePart& part = *script.codeParts[0];
    EXPECT_EQ(part.fileName, "main.script");
    EXPECT_EQ(part.folder, "scripts");
    // Loading turns each "\r\n" into "\n", so the text is shorter than the file.
    EXPECT_EQ(part.text, "print(1);\nprint(2);\n");
    // The cursor points into the part's own text buffer, hence the comparison of pointers and not
    // of contents.
    EXPECT_EQ(part.cursor, part.text.c_str());
    EXPECT_EQ(part.lineNo, 1);
    EXPECT_EQ(part.firstLine, 0);
    EXPECT_EQ(script.currentCodePart(), &part);
}

TEST_F(ScriptLoadFile, IncludeIsLookedForBesideTheIncludingFileThenInIncludeFolders)
{
    write("scripts/main.script", "main");
    write("scripts/a/b.script", "beside");
    write("inc/c.script", "from include folder");
    CScript script;
    script.addIncludeFolder("nowhere");
    script.addIncludeFolder("inc");
    ASSERT_TRUE(script.loadFile("scripts\\main.script"));
    // main.script is still the open part, so its folder "scripts" is put before "a\b.script".
    ASSERT_TRUE(script.loadFile("a\\b.script"));
    EXPECT_EQ(script.codeParts.back()->folder, "scripts\\a");
    EXPECT_EQ(script.codeParts.back()->text, "beside");
    // The last code part is still open: includes of it are looked for in scripts\a first.
    ASSERT_TRUE(script.loadFile("x\\c.script"));
    // Nothing lies in scripts\a\x, so the include folders are tried with the file name alone:
    // "x\c.script" is found as inc\c.script. The folder "nowhere", which does not exist, is passed
    // over.
    EXPECT_EQ(script.codeParts.back()->folder, "inc");
    EXPECT_EQ(script.codeParts.back()->fileName, "c.script");
    EXPECT_EQ(script.codeParts.back()->text, "from include folder");

    EXPECT_FALSE(script.loadFile("missing.script"));
    // The open part c.script and the last include folder both give "inc", and the message names
    // that tried path, not the bare name.
    EXPECT_STREQ(script.getError(), "Cannot find script-file 'inc\\missing.script'...\n");
}

TEST_F(ScriptLoadFile, ScrambledTwinIsUsedWhenThePlainFileIsMissing)
{
    const std::string source = "print(\"scrambled\");\n";
    write("scripts/empty.scry", "[SCRY]");
    ASSERT_TRUE(CCrypter().writeFile("scripts\\b.scry", source.data(), int32_t(source.size())));
    ASSERT_TRUE(CCrypter().writeFile("mainscry", "x", 1));
    CScript script(CScript::SF_VERBOSE);
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(script.loadFile("scripts\\b.script"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "scripts\\b.script\n") << "the plain path is printed";
    EXPECT_EQ(script.codeParts.back()->fileName, "b.scry");
    EXPECT_EQ(script.codeParts.back()->text, source);

    script.flags = 0;
    ASSERT_TRUE(script.loadFile("empty.script")) << "beside the including file";
    EXPECT_EQ(script.codeParts.back()->folder, "scripts");
    EXPECT_EQ(script.codeParts.back()->text, "") << "a header alone is not unscrambled";
    // Dropping the open parts makes the next name resolve from the working folder and no longer
    // from "scripts".
    script.reset();
    ASSERT_TRUE(script.loadFile("mainscry")) << "a plain file of that name";
    script.reset();
    // A name without an extension gets "scry" appended with no dot, whereas "b.script" became
    // "b.scry".
    ASSERT_TRUE(script.loadFile("main")) << "main gives mainscry";
    EXPECT_EQ(script.codeParts.back()->fileName, "mainscry");
    EXPECT_EQ(script.codeParts.back()->text, "x");
}

TEST_F(ScriptLoadFile, MissingFileWithoutIncludeFoldersNamesThePath)
{
    CScript script;
    EXPECT_FALSE(script.loadFile("gone.script"));
    EXPECT_STREQ(script.getError(), "Cannot find script-file 'gone.script'...\n");
}

TEST_F(ScriptLoadFile, DirectCode)
{
    CScript script;
    script.setDirectCode("print(\"hi\");");
    ASSERT_EQ(script.codeParts.size(), 1u);
    EXPECT_EQ(script.codeParts[0]->fileName, "<direct>");
    EXPECT_EQ(script.codeParts[0]->folder, "");
    // An include inside direct code resolves against the working folder.
    write("inc.script", "included");
    ASSERT_TRUE(script.loadFile("inc.script"));
    EXPECT_EQ(script.codeParts.back()->text, "included");

    // A finished part stays in the list but no longer counts as current, so the direct code before
    // it becomes current again. Dropping the current part then removes index 0 and leaves the
    // finished one.
    script.codeParts.back()->partFlags |= CScriptCodePart::PF_DONE;
    EXPECT_EQ(script.currentCodePart(), script.codeParts[0].get());
    script.dropCurrentCodePart();
    ASSERT_EQ(script.codeParts.size(), 1u);
    EXPECT_EQ(script.codeParts[0]->fileName, "inc.script");

    // The list is emptied first; otherwise the part left over from above would make the count 2.
    EXPECT_TRUE(script.resetAndLoadFile("inc.script"));
    EXPECT_EQ(script.codeParts.size(), 1u);
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// Script names come from data: with a source root set, nothing outside it is read.
TEST(ScriptSourceRoot, ReadsOnlyInsideTheRoot)
{
    namespace fs = std::filesystem;
    const fs::path top = fs::temp_directory_path() / "zqscript_source_root";
    fs::remove_all(top);
    fs::create_directories(top / "game" / "scripts");
    std::ofstream(top / "game" / "scripts" / "inside.script") << "print(1);\n";
    std::ofstream(top / "outside.script") << "print(2);\n";
    const fs::path oldDir = fs::current_path();
    fs::current_path(top / "game");
    // The root is a global setting that applies to all scripts, so it has to be cleared before the
    // test ends.
    scriptSetSourceRoot((top / "game").string());

    // The file on disk is scripts/inside.script: upper and lower case do not matter, even with a
    // root set.
    EXPECT_TRUE(CScript().loadFile("SCRIPTS\\Inside.script"));
    CScript outside;
    // The file does exist one level above the working folder, so it is the root that makes this
    // fail. The message is the same as for a missing file.
    EXPECT_FALSE(outside.loadFile("..\\outside.script"));
    EXPECT_STREQ(outside.getError(), "Cannot find script-file '..\\outside.script'...\n");
    // An absolute path does not get round the root either.
    EXPECT_FALSE(CScript().loadFile((top / "outside.script").string().c_str()));

    // With the root cleared the same relative name loads, which proves that the refusal above came
    // from the root.
    scriptSetSourceRoot({});
    EXPECT_TRUE(CScript().loadFile("..\\outside.script"));
    fs::current_path(oldDir);
    fs::remove_all(top);
}

}  // namespace
}  // namespace zq
