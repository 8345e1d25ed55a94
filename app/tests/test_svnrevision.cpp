// Reading the source revisions from ".svn\entries" in both layouts, and their way into the crash report.
#include "app/reports/errorhandling.h"
#include "app/reports/svnrevision.h"
#include "app/startup/startupservices.h"
#include "app/tests/apptestfolder.h"
#include "platform/testsupport/queuedmsgbox.h"

#include <gtest/gtest.h>

#include <string>

using namespace zq;

namespace {

// The folder is the entry with the empty name and gives its "revision", 1234, not its
// committed-rev of 1200. A file gives its committed-rev. The executable is in capitals here, so
// finding it as "brimel.exe" needs a comparison that ignores case.
const char* const kXmlEntries =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<wc-entries\n   xmlns=\"svn:\">\n"
    "<entry\n   committed-rev=\"1200\"\n   name=\"\"\n   kind=\"dir\"\n   revision=\"1234\"/>\n"
    "<entry\n   committed-rev=\"77\"\n   name=\"readme.txt\"\n   kind=\"file\"/>\n"
    "<entry\n   committed-rev=\"1198\"\n   name=\"BRIMEL.EXE\"\n   kind=\"file\"/>\n"
    "</wc-entries>\n";

// Here the folder's number is the line after "dir", and a form feed line closes each record. The
// executable's 1198 stands five lines below its name, after blank lines and a date that are no
// numbers; the 77 and 55 belong to other files and must not be taken.
const char* const kPlainEntries =
    "8\n\ndir\n1234\nsvn://example.invalid/trunk\n\f\nreadme.txt\nfile\n77\n\f\n"
    "Brimel.exe\nfile\n\n\n2024-01-01T00:00:00\n1198\n\f\nother.txt\nfile\n55\n\f\n";

class SvnRevisionTest : public ::testing::Test {
protected:
    // The report's revisions are global, so numbers set by one test would otherwise show up in the
    // crash report of another.
    void SetUp() override { SetReportRevisions(0, 0); }
    void TearDown() override { SetReportRevisions(0, 0); }

    test::GameFolder m_folder;
};

// A quoted path keeps its blanks, an unquoted one ends at the first blank, and both slash kinds
// separate folders, even mixed. Null and empty input give an empty name.
TEST_F(SvnRevisionTest, ExecutableNameIsTheFirstItemAfterItsLastSeparator)
{
    const struct {
        const char* commandLine;
        const char* name;
    } cases[] = {
        {"/opt/brimel/Brimel.exe -window", "Brimel.exe"},
        {"\"C:\\Program Files\\Brimel\\Brimel.exe\" -window", "Brimel.exe"},
        {"  brimel", "brimel"},
        {"C:\\Game/sub\\x.exe", "x.exe"},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExecutableNameFromCommandLine(c.commandLine), c.name) << (c.commandLine ? c.commandLine : "null");
}

TEST_F(SvnRevisionTest, NumbersSaturateAndOtherTextIsNoNumber)
{
    EXPECT_EQ(ParseRevisionNumber("1234"), 1234);
    EXPECT_EQ(ParseRevisionNumber("+7"), 7);
    EXPECT_EQ(ParseRevisionNumber("-12"), -12);
    // Twenty nines do not fit in 32 bits, so the result stops at the limit of its sign instead of
    // wrapping.
    EXPECT_EQ(ParseRevisionNumber("99999999999999999999"), INT32_MAX);
    EXPECT_EQ(ParseRevisionNumber("-99999999999999999999"), INT32_MIN);
    // The whole text must be a number: even a leading blank or a trailing letter gives no value.
    for (const char* text : {"", "-", "12a", " 12", "dir", "1.5"})
        EXPECT_FALSE(ParseRevisionNumber(text).has_value()) << text;
}

TEST_F(SvnRevisionTest, BothLayoutsGiveBothNumbers)
{
    for (const char* entries : {kXmlEntries, kPlainEntries}) {
        m_folder.write(".svn/entries", entries);
        SvnRevisions revisions;
        ASSERT_TRUE(ReadSvnEntriesFile("brimel.exe", revisions));
        EXPECT_EQ(revisions.folder, 1234) << entries;
        EXPECT_EQ(revisions.executable, 1198) << entries;
    }
}

TEST_F(SvnRevisionTest, AnUnknownExecutableLeavesItsRevision)
{
    for (const char* entries : {kXmlEntries, kPlainEntries}) {
        // The initial values are the executable's 5, then the folder's 6, so an untouched field
        // can be told from a parsed one.
        SvnRevisions revisions{5, 6};
        // ParseSvnEntries gets the text from the second line on, so the "<?xml" or "8" line is cut
        // off first.
        ParseSvnEntries(std::string(entries).substr(std::string(entries).find('\n') + 1), "game.exe", revisions);
        EXPECT_EQ(revisions.folder, 1234) << entries;
        EXPECT_EQ(revisions.executable, 5) << entries;
    }
}

TEST_F(SvnRevisionTest, XmlNumbersThatAreNoNumbersChangeNothing)
{
    SvnRevisions revisions{5, 6};
    // Both names match, so only the malformed numbers can be the reason why the old values stay.
    ParseSvnEntries("<entry name=\"\" revision=\"abc\"/><entry name=\"a.exe\" committed-rev=\"12x\"/>", "a.exe",
                    revisions);
    EXPECT_EQ(revisions.executable, 5);
    EXPECT_EQ(revisions.folder, 6);
}

TEST_F(SvnRevisionTest, LongLinesAreReadInPiecesWithoutLoss)
{
    // The long name is also the executable looked for: 42 is found only if all 10000 characters
    // arrive as one line.
    const std::string longName(10000, 'x');
    m_folder.write(".svn/entries", "8\n\ndir\n1234\n" + longName + "\nfile\n42\n");
    SvnRevisions revisions;
    ASSERT_TRUE(ReadSvnEntriesFile(longName, revisions));
    EXPECT_EQ(revisions.folder, 1234);
    EXPECT_EQ(revisions.executable, 42);
}

TEST_F(SvnRevisionTest, AMissingFileLeavesTheRevisions)
{
    SvnRevisions revisions{5, 6};
    EXPECT_FALSE(ReadSvnEntriesFile("brimel.exe", revisions));
    EXPECT_EQ(revisions.executable, 5);
    EXPECT_EQ(revisions.folder, 6);

    // There is no .svn/entries in this folder, so ReadSvnRevision must leave 3 and 4 for the
    // report.
    SetReportRevisions(3, 4);
    ReadSvnRevision("brimel.exe");
    platform::ScopedQueuedMessageBox box;
    // The answer is queued before ReportAssertion, which asks through this box.
    box.box.queueAnswer(platform::kIdYes);
    ReportAssertion("f", "f.cpp", 1);
    EXPECT_NE(m_folder.read("crash.txt").find("(SVN Revision (Executable): 3)\n(SVN Revision (Folder): 4)\n"),
              std::string::npos);
}

TEST_F(SvnRevisionTest, TheRevisionsReachTheCrashReport)
{
    m_folder.write(".svn/entries", kXmlEntries);
    // ReadSvnRevision takes the whole command line and cuts the name out itself, here from a
    // quoted path with a blank in it.
    ReadSvnRevision("\"/opt/my games/brimel.exe\" -window");
    platform::ScopedQueuedMessageBox box;
    box.box.queueAnswer(platform::kIdYes);
    ReportAssertion("f", "f.cpp", 1);
    const std::string log = m_folder.read("crash.txt");
    EXPECT_NE(log.find("(SVN Revision (Executable): 1198)\n(SVN Revision (Folder): 1234)\n"), std::string::npos)
        << log;
}

}  // namespace
