// The master-server service on loopback: offers from a version table (language rows, the fallback
// row, trimmed locations), "no update" for current versions, answers counted only from the master
// setting and handed to the updater, file descriptions and their limits, and a master without a
// table that records the contact and stays silent.
#include "net/autoupdater.h"
#include "net/masterclient.h"
#include "net/tests/servicenodes.h"
#include "net/udpprotocol.h"
#include "zqgen_lib/io/littleendian.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/itemdb/itemdbwriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace zq {
namespace {

using test::LogCapture;
using test::ServiceHarness;
using test::ServiceNode;
using Cell = CIdbWriterCell;

// Builds the table in memory, then reads it back through CItemDb, so the tests work on a database
// that has passed through the real byte format.
std::unique_ptr<CItemDb> versionTable(int32_t latest)
{
    CItemDbWriter w;
    // The language class uses property numbers up to 101, so the name list has 102 entries.
    w.propertyNames.resize(102);
    const int16_t head = w.addClass({0, 1});
    const int16_t language = w.addClass({0, 1, 100, 101});
    // The order of the items matters. The first is row 0, with the latest version and the
    // locations; English comes next as row 1, the fallback. The padded location must come out
    // trimmed and the blank one must vanish, so three locations go in and two reach an offer.
    w.addItem("latest", head,
              {Cell::makeLong(latest),
               Cell::makeList({Cell::makeText("  files.test/brimel-1.10.bin\t"), Cell::makeText(" "),
                               Cell::makeText("mirror.test/b.bin")})});
    w.addItem("en", language,
              {Cell::makeText("en"), Cell::makeText("Update now?"), Cell::makeText("Yes"), Cell::makeText("No")});
    w.addItem("de", language,
              {Cell::makeText("de"), Cell::makeText("Jetzt aktualisieren?"), Cell::makeText("Ja"),
               Cell::makeText("Nein")});
    const std::vector<uint8_t> bytes = w.build();
    auto db = std::make_unique<CItemDb>();
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(db->readBytes(bytes.data(), bytes.size()));
    return db;
}

TEST(MasterTable, OffersComeFromTheLanguageRowOrRowOneWithTrimmedLocations)
{
    const std::unique_ptr<CItemDb> table = versionTable(1098);
    struct Case {
        const char* language;
        int16_t version;
        std::string offer;
    };
    const std::string locations = ";files.test/brimel-1.10.bin;mirror.test/b.bin";
    // "DE" finds the "de" row, so case does not matter; "fr" and the empty language have no row
    // and get the English one. Against a latest version of 1098, 1097 gets an offer, while 1098
    // and 1099 get an empty text.
    const Case cases[] = {
        {"de", 1000, "Jetzt aktualisieren?;Ja;Nein" + locations},
        {"DE", 1000, "Jetzt aktualisieren?;Ja;Nein" + locations},
        {"fr", 1097, "Update now?;Yes;No" + locations},
        {"en", 1098, ""},
        {"en", 1099, ""},
        {"", kMasterForcedVersion, "Update now?;Yes;No" + locations},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUSHMaster::offerFor(*table, c.language, c.version), c.offer) << c.language << " " << c.version;
    // "-fu" asks with 1000, which every table row 0 above it answers with an offer.
    EXPECT_EQ(CUSHMaster::requestVersion(true), 1000);
    EXPECT_EQ(CUSHMaster::requestVersion(false), 1098);
}

class Master : public ::testing::Test {
protected:
    // References are bound to the nodes here, so h must stay declared before them: members are
    // initialised in the order of their declaration. The first node added is the master, the
    // second the player.
    Master() : masterNode(h.add()), playerNode(h.add()) {}

    ServiceHarness h;
    ServiceNode& masterNode;
    ServiceNode& playerNode;
};

TEST_F(Master, AForcedRequestGetsTheOfferAndACurrentOneNoUpdate)
{
    // The serving side needs no master setting, only the table passed to serve. The client's
    // setting names the master, without which its answer would not be counted.
    CUSHMaster master(*masterNode.layer, "", &masterNode.bus);
    master.serve(versionTable(1098));
    CUSHMaster client(*playerNode.layer, masterNode.text().c_str(), &playerNode.bus);
    CAutoUpdater updater;
    client.setOfferSink(&updater);
    client.setLanguage("de");

    EXPECT_EQ(client.requestUpdateInfo(masterNode.text().c_str(), kMasterForcedVersion), 1);
    // The state is 0 while no answer has come, 1 after an offer and -1 after "no update".
    ASSERT_TRUE(h.until([&] { return client.answerState() != 0; }));
    EXPECT_EQ(client.answerState(), 1);
    EXPECT_EQ(client.getAnswerText(), "Jetzt aktualisieren?;Ja;Nein;files.test/brimel-1.10.bin;mirror.test/b.bin");
    EXPECT_EQ(updater.offerState(), 1);
    EXPECT_EQ(updater.offer(), client.getAnswerText());
    // The request left the player as a master contact with its language.
    const std::optional<MasterContact> contact = masterNode.layer->findMasterContact(playerNode.address);
    ASSERT_TRUE(contact);
    EXPECT_STREQ(contact->language, "de");
    EXPECT_EQ(contact->version, kMasterForcedVersion);

    EXPECT_EQ(client.requestUpdateInfo(masterNode.text().c_str(), kMasterVersion), 1);
    // A new request sets the state back to 0 at once. Otherwise the wait below would end
    // immediately on the earlier offer.
    EXPECT_EQ(client.answerState(), 0);
    ASSERT_TRUE(h.until([&] { return client.answerState() != 0; }));
    EXPECT_EQ(client.answerState(), -1);
    EXPECT_EQ(updater.offerState(), -1);
}

TEST_F(Master, TheLaterAnswerWinsAndOnlyMastersCount)
{
    ServiceNode& second = h.add();
    const std::string masters = masterNode.text() + ";" + second.text();
    CUSHMaster client(*playerNode.layer, masters.c_str(), &playerNode.bus);
    CAutoUpdater updater;
    client.setOfferSink(&updater);
    // Builds an answer as it arrives: service byte 3, the type with its low byte first, then the
    // text, which in an offer ends with a zero byte. Passing it straight to onPacket fixes the
    // order in which the two masters answer.
    auto answer = [&](const PeerAddress& from, uint16_t type, const std::string& text) {
        std::vector<uint8_t> d{3, uint8_t(type), uint8_t(type >> 8)};
        d.insert(d.end(), text.begin(), text.end());
        if (type == ZQP_MASTER_OFFER)
            d.push_back(0);
        const std::vector<uint8_t> p = playerNode.packet(from, d);
        client.onPacket(p.data(), p.size());
    };
    // Port 9 on loopback is not in the master setting, so this offer must change neither the
    // client nor the updater.
    answer({test::kLoopback, 9}, ZQP_MASTER_OFFER, "forged;a;b;evil.test/x.bin");
    EXPECT_EQ(client.answerState(), 0);
    EXPECT_EQ(updater.offerState(), 0);
    answer(masterNode.address, ZQP_MASTER_OFFER, "first;a;b;one.test/x.bin");
    answer(second.address, ZQP_MASTER_OFFER, "second;a;b;two.test/x.bin");
    EXPECT_EQ(client.answerState(), 1);
    EXPECT_EQ(client.getAnswerText(), "second;a;b;two.test/x.bin");
    EXPECT_EQ(updater.offer(), "second;a;b;two.test/x.bin");
    // The stranger's "no update" must not take back an offer that a master has made.
    answer({test::kLoopback, 9}, ZQP_MASTER_NOUPDATE, "");
    EXPECT_EQ(client.answerState(), 1);
    // The standing offer came from the second master, yet the first one's later "no update"
    // replaces it: the latest answer counts, whichever master sends it.
    answer(masterNode.address, ZQP_MASTER_NOUPDATE, "");
    EXPECT_EQ(client.answerState(), -1);
    EXPECT_EQ(updater.offerState(), -1);
}

TEST_F(Master, ANodeWithoutATableRecordsTheContactAndStaysSilent)
{
    // serve is never called on this node, so it has no table to answer from.
    CUSHMaster node(*masterNode.layer, "", &masterNode.bus);
    CUSHMaster client(*playerNode.layer, masterNode.text().c_str(), &playerNode.bus);
    client.requestUpdateInfo(masterNode.text().c_str(), kMasterForcedVersion);
    client.sendVersionType(2);
    // versionType 2 comes from the second message, so the wait goes on until that one has been
    // handled too.
    ASSERT_TRUE(h.until([&] {
        const std::optional<MasterContact> c = masterNode.layer->findMasterContact(playerNode.address);
        return c && c->versionType == 2;
    }));
    // Runs on for a while before checking, since the absence of an answer shows nothing while one
    // could still be under way.
    h.run(200);
    EXPECT_EQ(client.answerState(), 0);
    // Looks at what was sent and not only at the client's state, so an answer that the client
    // ignored would be noticed as well.
    EXPECT_TRUE(h.udp.sentOfType(ZQP_MASTER_OFFER).empty());
    EXPECT_TRUE(h.udp.sentOfType(ZQP_MASTER_NOUPDATE).empty());
}

TEST_F(Master, RequestsCarryTheirFields)
{
    CUSHMaster client(*playerNode.layer, masterNode.text().c_str(), &playerNode.bus);
    client.setLanguage("fr");
    client.requestFile();
    client.sendText(masterNode.text().c_str(), "hello");
    h.run(20);
    const std::vector<test::SentDatagram> files = h.udp.sentOfType(ZQP_MASTER_FILEREQUEST);
    ASSERT_EQ(files.size(), 1u);
    // Service 3, type 0xFB02 with its low byte first, four bytes filled in by putLE32 below,
    // 0x044A = 1098 (the number an unforced request uses), and 12 as the length of the file name
    // that follows. The language set above is not part of the message.
    std::vector<uint8_t> expected{3, 0x02, 0xFB, 0, 0, 0, 0, 0x4A, 0x04, 12, 0};
    putLE32(expected.data() + 3, 0x4C4D5242);
    expected.insert(expected.end(), {'t', 'd', 'b', '_', 'f', 'e', 'e', 'd', '.', 't', 'x', 't'});
    EXPECT_EQ(files[0].bytes, expected);
    const std::vector<test::SentDatagram> texts = h.udp.sentOfType(ZQP_MASTER_TEXT);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].bytes, (std::vector<uint8_t>{3, 0x03, 0xFB, 5, 0, 'h', 'e', 'l', 'l', 'o'}));
}

TEST_F(Master, FileDescriptionsAreKeptWithinTheirLimits)
{
    CUSHMaster client(*playerNode.layer, masterNode.text().c_str(), &playerNode.bus);
    // Appends a text as it is sent: a 16-bit length, low byte first, then the characters without a
    // closing zero.
    auto text = [](std::vector<uint8_t>& d, const std::string& t, int16_t length) {
        d.push_back(uint8_t(length));
        d.push_back(uint8_t(uint16_t(length) >> 8));
        d.insert(d.end(), t.begin(), t.end());
    };
    // Builds a whole description: service 3, type 0xFB80, six zero bytes, the key, version 7 in 16
    // bits, the remote name and the folder.
    auto description = [&](const std::string& key, const std::string& remote, const std::string& folder) {
        std::vector<uint8_t> d{3, 0x80, 0xFB, 0, 0, 0, 0, 0, 0};
        text(d, key, int16_t(key.size()));
        d.push_back(7);
        d.push_back(0);
        text(d, remote, int16_t(remote.size()));
        text(d, folder, int16_t(folder.size()));
        return d;
    };
    auto deliver = [&](const PeerAddress& from, const std::vector<uint8_t>& d) {
        const std::vector<uint8_t> p = playerNode.packet(from, d);
        client.onPacket(p.data(), p.size());
    };
    LogCapture log;
    deliver({test::kLoopback, 9}, description("tdb_feed.txt", "feed/tdb_feed.txt", "misc"));
    EXPECT_EQ(client.getFileEntry(), nullptr);
    deliver(masterNode.address, description("tdb_feed.txt", "feed/tdb_feed.txt", "misc"));
    // ASSERT, because the lines below dereference the entry.
    ASSERT_NE(client.getFileEntry(), nullptr);
    EXPECT_EQ(client.getFileEntry()->version, 7);
    EXPECT_EQ(client.getFileEntry()->remoteName, "feed/tdb_feed.txt");
    EXPECT_EQ(client.getFileEntry()->localFolder, "misc");
    deliver(masterNode.address, description("other.txt", "o", "p"));
    // A new key adds an entry and leaves the first in place. The rejected descriptions below must
    // leave this count at 2.
    EXPECT_EQ(client.fileEntries().size(), 2u);

    // The folder still announces one character, but the datagram now ends before it.
    std::vector<uint8_t> cut = description("cut.txt", "r", "f");
    cut.resize(cut.size() - 1);
    struct Case {
        const char* what;
        std::vector<uint8_t> datagram;
    };
    // The first three are one byte over their limit, and each uses a key not yet stored, so
    // keeping one by mistake would raise the count. The last ends before the first text's length.
    const Case cases[] = {
        {"key over 1023 bytes", description(std::string(1024, 'k'), "r", "f")},
        {"remote name over 4095 bytes", description("k1", std::string(4096, 'r'), "f")},
        {"folder over 4095 bytes", description("k2", "r", std::string(4096, 'f'))},
        {"cut short", cut},
        {"no texts", {3, 0x80, 0xFB, 1, 2}},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that an earlier "dropped" line cannot stand in for a missing
        // one.
        log.clear();
        deliver(masterNode.address, c.datagram);
        EXPECT_EQ(client.fileEntries().size(), 2u) << c.what;
        EXPECT_TRUE(log.contains("dropped")) << c.what;
    }
    // A key of 1023 bytes and a folder of 4095 are exactly at their limits and are still kept.
    deliver(masterNode.address, description(std::string(1023, 'k'), "r", std::string(4095, 'f')));
    EXPECT_EQ(client.fileEntries().size(), 3u);
}

}  // namespace
}  // namespace zq
