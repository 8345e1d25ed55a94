// The in-game video table: ids and slots, the host's messages, files and their header values,
// freed slots and refused files.
#include "gfx/display/igvtable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/display/igvwriter.h"
#include "gfx/tests/spritetest.h"
#include "platform/tests/tempfolder.h"
#include "zqgen_lib/colour/pixellayout16.h"

namespace zq {
namespace {

// A host or client that records the messages it is asked to send.
class RecordingIgvMessages : public IIgvMessages {
public:
    // Both flags start false, so a test plays neither host nor client until it sets one itself.
    bool host = false;
    bool client = false;
    // One list for all three kinds of message, so a test can check their order as well as their
    // content.
    std::vector<std::string> sent;

    bool isHost() const override { return host; }
    bool isClient() const override { return client; }
    void writeDefine(int16_t id, const std::string& fileName, int32_t value, int32_t flags, uint16_t type) override
    {
        // The fields are joined by spaces in argument order, so slot 0 defined as v.igv with value
        // 10, flags 1 and type 1 reads "700 0 v.igv 10 1 1".
        sent.push_back("700 " + std::to_string(id) + " " + fileName + " " + std::to_string(value) + " " +
                       std::to_string(flags) + " " + std::to_string(type));
    }
    void writeLoad(int16_t id) override { sent.push_back("701 " + std::to_string(id)); }
    void writeStart(int16_t id) override { sent.push_back("702 " + std::to_string(id)); }
};

class IgvTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table is shared by the whole process. Emptying it here is what lets the tests count
        // on slot 0 being the first one handed out.
        igv_init();
        setIgvMessages(&messages);
    }
    void TearDown() override
    {
        igv_init();
        // The recorder is a member of this fixture and dies with it, so the table must let go of
        // the pointer first.
        setIgvMessages(nullptr);
        // One test selects another pixel layout, and that choice changes which file name is
        // opened; the default is put back for the tests that follow.
        g_pixelLayout16 = PixelLayout16{};
    }

    // Creates missing parent folders, then writes the bytes unchanged. The temporary stream closes
    // at the end of the statement, so the file is complete when the method returns. An empty
    // vector still creates a file of 0 bytes.
    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(folder.path() + "/" + name).parent_path());
        std::ofstream(folder.path() + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    platform::test::TempFolder folder{true};
    RecordingIgvMessages messages;
};

TEST_F(IgvTable, IdsOfSlotsOnHostAndClient)
{
    // With neither role set, id -1 is replaced by the slot number, so five definitions answer 0 to
    // 4.
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(igv_define(1, "a.igv", 0, 0, -1), i);
    messages.client = true;
    // A client's entry with id -1 in slot 5 gets 0x4005; a given id stands.
    EXPECT_EQ(igv_define(2, "b.igv", 0, 0, -1), 0x4005);
    EXPECT_EQ(igv_define(3, "c.igv", 0, 0, 77), 77);
    EXPECT_TRUE(messages.sent.empty()) << "only a host sends";
}

TEST_F(IgvTable, HostSendsTypes1And3NeverType2)
{
    messages.host = true;
    writeFile("v.igv", igvFileBytes(1, 2, 3, {}));
    // The three types take slots 0, 1 and 2, so the silent type 2 shows as a gap between ids 0 and
    // 2 in the expected messages. Value and flags differ per type, so swapped or stale fields
    // would be noticed.
    for (uint16_t type : {1, 2, 3}) {
        const int32_t id = igv_define(type, "v.igv", 10 * type, type, -1);
        igv_load(id);
        igv_start(id);
    }
    const std::vector<std::string> expected = {"700 0 v.igv 10 1 1", "701 0", "702 0",
                                               "700 2 v.igv 30 3 3", "701 2", "702 2"};
    EXPECT_EQ(messages.sent, expected);
}

TEST_F(IgvTable, GeneratedFileGivesItsHeaderStreamedOrInMemory)
{
    std::vector<uint8_t> data(100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(3 * i);
    std::filesystem::create_directories(folder.path() + "/video");
    ASSERT_TRUE(writeIgvFile(folder.path() + "/video/clip.igv", 0x11223344, -5, 640, data));

    // The folder on disk is lower-case and the name uses upper case and a backslash, so the file
    // is only found if the name is normalised before opening.
    const int32_t streamed = igv_define(1, "VIDEO\\clip.igv", 0, 0, -1);
    igv_start(streamed);
    const IgvEntry* s = igv_find(streamed);
    EXPECT_EQ(s->state, kIgvStarted);
    EXPECT_EQ(s->header[0], 0x11223344);
    EXPECT_EQ(s->header[1], -5);
    EXPECT_EQ(s->header[2], 640);
    ASSERT_NE(s->file, nullptr);
    // The first data byte is 3 x 0 = 0, while 0x11223344 holds no zero byte, so a stream still at
    // the start of the file would fail here.
    EXPECT_EQ(std::fgetc(s->file.get()), 0) << "the open file stands after its header";
    EXPECT_EQ(s->data(), nullptr);

    // A second entry for the same file, started before it is loaded: the load must keep the
    // started flag and add the in-memory one.
    const int32_t loaded = igv_define(1, "video\\clip.igv", 0, 0, -1);
    igv_start(loaded);
    igv_load(loaded);
    const IgvEntry* l = igv_find(loaded);
    EXPECT_EQ(l->state, kIgvStarted | kIgvInMemory);
    EXPECT_EQ(l->file, nullptr) << "loading closes the stream";
    EXPECT_EQ(l->header[2], 640);
    ASSERT_NE(l->data(), nullptr);
    // The last data byte: 3 x 99 = 297 wraps to 41 in a uint8_t.
    EXPECT_EQ(l->data()[99], uint8_t(3 * 99));
    // The image keeps the whole file, 12 header bytes and 100 data bytes; data() points behind the
    // header.
    EXPECT_EQ(l->image.size(), 112u);
    // Starting a loaded entry opens nothing and rewinds.
    igv_start(loaded);
    EXPECT_EQ(l->file, nullptr);
    EXPECT_EQ(l->position, 0);
}

TEST_F(IgvTable, The0655FormatOpensTheNameWithItsSuffix)
{
    SetPixelLayout16(0);
    writeFile("clip.igvCL", igvFileBytes(1, 0, 0, {}));
    writeFile("clip.igvcl", igvFileBytes(2, 0, 0, {}));
    const int32_t id = igv_define(1, "clip.igv", 0, 0, -1);
    // The two files differ only in the case of their suffix and in their first header value.
    // Starting reads 1 from the CL file, loading then reads 2 from the cl file. This needs a file
    // system that distinguishes case.
    igv_start(id);
    EXPECT_EQ(igv_find(id)->header[0], 1);
    igv_load(id);
    EXPECT_EQ(igv_find(id)->header[0], 2);
}

TEST_F(IgvTable, FreedSlotsHideNothingAndTheTableEnds)
{
    EXPECT_EQ(igv_define(2, "a.igv", 0, 0, 10), 10);
    EXPECT_EQ(igv_define(1, "b.igv", 0, 0, 11), 11);
    EXPECT_EQ(igv_define(3, "c.igv", 0, 0, 12), 12);
    EXPECT_EQ(igv_define(1, "d.igv", 0, 0, 13), 13);
    // Frees slots 0 and 2, which leaves gaps before and between the type 1 entries in slots 1 and
    // 3.
    igv_freeTypes2And3();
    EXPECT_EQ(igv_find(10), nullptr);
    EXPECT_EQ(igv_find(12), nullptr);
    // The entries behind the freed slots 0 and 2 are still found.
    ASSERT_NE(igv_find(11), nullptr);
    ASSERT_NE(igv_find(13), nullptr);
    EXPECT_EQ(igv_first()->id, 11);
    // A new definition reuses the first freed slot.
    EXPECT_EQ(igv_define(1, "e.igv", 0, 0, -1), 0);
    // Repeating the call must do no harm: the entry with id 0 is still the first one afterwards.
    igv_free(1);
    igv_free(1);
    EXPECT_EQ(igv_first()->id, 0);

    // Some slots are already taken, so the last calls of this loop find the table full. The log is
    // captured only afterwards, so the text checked below comes from the one definition that
    // follows.
    for (int32_t i = 0; i < kIgvSlots; ++i)
        igv_define(1, "f.igv", 0, 0, 100 + i);
    test::LogCapture log;
    EXPECT_EQ(igv_define(1, "full.igv", 0, 0, -1), -1);
    EXPECT_NE(log.text().find("full.igv"), std::string::npos) << log.text();
    igv_freeAll();
    EXPECT_EQ(igv_first(), nullptr);
}

TEST_F(IgvTable, UnknownIdsAndRefusedFilesDoNothing)
{
    // One byte less than the 12-byte header.
    writeFile("short.igv", std::vector<uint8_t>(11, 1));
    writeFile("big.igv", {});
    // Growing the file on disk avoids building 64 MiB in memory. The limit is 67108864 bytes, so
    // one more gives the 67108865 expected in the log.
    std::filesystem::resize_file(folder.path() + "/big.igv", kIgvMaxFileSize + 1);
    writeFile("edge.igv", {});
    std::filesystem::resize_file(folder.path() + "/edge.igv", kIgvMaxFileSize);
    struct Case {
        const char* name;
        const char* logged;
    };
    const Case cases[] = {{"short.igv", "11 bytes"},
                          {"big.igv", "67108865 bytes"},
                          {"missing.igv", "cannot be opened"},
                          {"..\\..\\etc\\passwd", "outside the game folder"},
                          {"/etc/passwd", "outside the game folder"}};
    for (const Case& c : cases) {
        test::LogCapture log;
        // Defining does not check the file: the id is valid and igv_find answers an entry. The
        // refusal shows only on start and load, which leave the state 0 and the image empty.
        const int32_t id = igv_define(1, c.name, 0, 0, -1);
        igv_start(id);
        igv_load(id);
        EXPECT_EQ(igv_find(id)->state, 0u) << c.name;
        EXPECT_TRUE(igv_find(id)->image.empty()) << c.name;
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << c.name << ": " << log.text();
        EXPECT_NE(log.text().find(c.name), std::string::npos) << "the log names the file";
    }
    const int32_t edge = igv_define(1, "edge.igv", 0, 0, -1);
    igv_start(edge);
    EXPECT_EQ(igv_find(edge)->state, kIgvStarted) << "64 MiB exactly is allowed";
    // No entry has this id; both calls just have to return.
    igv_load(9999);
    igv_start(9999);
}

}  // namespace
}  // namespace zq
