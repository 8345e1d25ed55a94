// The start-up updater against a master on loopback (scripted answers, or the master role with a
// file service) and an HTTPS server of the test with a generated certificate: offers are split
// into question, labels and locations, only a file signed with the configured key is opened, every
// other download leaves nothing behind, and a newer feed replaces the old one.
#include "net/autoupdater.h"
#include "net/datagram.h"
#include "net/fileservice.h"
#include "net/httpurl.h"
#include "net/inet.h"
#include "net/masterclient.h"
#include "net/tests/httpserver.h"
#include "net/tests/servicenodes.h"
#include "net/udpprotocol.h"
#include "platform/files/userfolders.h"
#include "platform/process/process.h"
#include "platform/tests/tempfolder.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zq {
namespace {

namespace fs = std::filesystem;
using test::ServiceHarness;
using test::ServiceNode;

// Runs the updater without real waiting, real opening or a real exit: its hooks move the harness's
// fake clock, record the exit code, and the shell opener is a copy command whose output file
// proves that something was opened. In Updater a ScriptedMaster answers update requests with a
// text the test sets, and a local HTTP server supplies file and signature. Feed adds a CUSHMaster
// and a file service to the same master node. Tests prepare the script or the served files, make
// an updater and then call its steps in order.
std::string readAll(const fs::path& file)
{
    // A file that cannot be opened gives an empty string.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the parent folders and replaces old contents. The temporary stream closes at the end of
// the statement, so the file is complete on return.
void writeAll(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// An Ed25519 key pair of the test's own.
class SigningKey {
public:
    SigningKey()
    {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &m_key);
        EVP_PKEY_CTX_free(ctx);
    }
    // The object owns m_key and frees it here, so instances are used in place and not copied.
    ~SigningKey() { EVP_PKEY_free(m_key); }
    std::string publicHex() const
    {
        // An Ed25519 public key is 32 raw bytes, which become 64 hex digits.
        uint8_t raw[32];
        size_t size = sizeof raw;
        EVP_PKEY_get_raw_public_key(m_key, raw, &size);
        static const char* digits = "0123456789abcdef";
        std::string hex;
        // High half first: 0xA7 gives "a7".
        for (uint8_t b : raw)
            hex += std::string{digits[b >> 4], digits[b & 15]};
        return hex;
    }
    std::string sign(const std::string& data) const
    {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // An Ed25519 signature has a fixed size of 64 bytes.
        std::string signature(64, '\0');
        size_t size = signature.size();
        // No digest is named because Ed25519 does its own hashing; for the same reason the data is
        // signed in a single call and not in pieces.
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key);
        EVP_DigestSign(ctx, reinterpret_cast<uint8_t*>(signature.data()), &size,
                       reinterpret_cast<const uint8_t*>(data.data()), data.size());
        EVP_MD_CTX_free(ctx);
        return signature;
    }

private:
    EVP_PKEY* m_key = nullptr;
};

// Records what the updater shows and answers its question.
class RecordingUi : public IUpdaterUi {
public:
    // The answer that ask() gives; a test sets it to false to play the user who cancels.
    bool proceed = true;
    std::vector<std::string> statuses;
    std::vector<std::string> questions;
    void status(const std::string& text) override { statuses.push_back(text); }
    void progress(int32_t) override {}
    bool ask(const std::string& question, const std::string& yes, const std::string& no) override
    {
        // Joined with bars so that empty labels show: a question "Only" without labels is recorded
        // as "Only||".
        questions.push_back(question + "|" + yes + "|" + no);
        return proceed;
    }
};

// A master node that answers every update request with a scripted datagram (type and text).
struct ScriptedMaster {
    ServiceNode* node = nullptr;
    uint16_t type = ZQP_MASTER_OFFER;
    std::string text;
    // Static because the bus takes a plain function and a pointer; self carries the object back
    // in.
    static int32_t onPosted(int32_t, _datastream& payload, void* self)
    {
        auto* me = static_cast<ScriptedMaster*>(self);
        DatagramReader r(payload.getData(), size_t(payload.getSize()));
        ServicePacketHead head;
        // Other master traffic on this key gets no reply from here, which lets Feed run a
        // CUSHMaster on the same bus.
        if (!readServicePacketHead(r, head) || head.type != ZQP_MASTER_UPDATEREQUEST)
            return 0;
        const PeerAddress from = head.sender;
        DatagramWriter w;
        w.u8(UDP_SERVICE_MASTER).u16(me->type);
        // The extra byte sends the terminating zero along with the text.
        w.block(reinterpret_cast<const uint8_t*>(me->text.c_str()), me->text.size() + 1);
        me->node->layer->sendRaw(from, w.data(), w.size());
        return 0;
    }
};

class Updater : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(certificates.writeCaPem(caFile.string()));
        // Lets the HTTPS client accept the test server's generated certificate. The setting is
        // global, so TearDown takes it back, as it does with the shell opener.
        _httpUrl::setExtraCaFile(caFile.string());
        setenv("XDG_DATA_HOME", (fs::path(data.path()) / "xdg").c_str(), 1);
        // With sh -c the first argument after the script is $0, so the path handed to the opener
        // is copied to the file "opened".
        platform::setShellOpener({"/bin/sh", "-c", "cp \"$0\" \"" + opened.string() + "\""});
        client = &harness.add();
        master = &harness.add();
        // Must be set before the first request arrives, since onPosted sends its answer through
        // this node.
        script.node = master;
        master->bus.addKeyListener(&ScriptedMaster::onPosted, &script, UDP_SERVICE_MASTER);
    }
    void TearDown() override
    {
        // The script is declared after the harness and so destroyed before it; the bus must not
        // keep a pointer to it.
        master->bus.removeListener(_message::kKeyedType, &ScriptedMaster::onPosted, &script);
        platform::setShellOpener({});
        _httpUrl::setExtraCaFile("");
    }

    std::unique_ptr<CAutoUpdater> make(const std::string& masters, const std::string& key)
    {
        UpdaterSettings s;
        s.masterServers = masters;
        s.publicKeyHex = key;
        // Two levels that do not exist at first, so a download has to create both.
        s.updateFolder = (fs::path(data.path()) / "updates" / "new").string();
        s.forcedUpdate = true;
        UpdaterHooks hooks;
        hooks.clock = [this] { return harness.udp.clock.load(); };
        // Each round of waiting moves the fake clock on by 100 ms. Without this the updater's time
        // limits would never pass.
        hooks.round = [this] { harness.run(100); };
        // Only notes the code, so the test process goes on and can check it.
        hooks.endProcess = [this](int32_t code) { ended.push_back(code); };
        return std::make_unique<CAutoUpdater>(*client->layer, client->bus, &ui, s, hooks);
    }
    std::vector<std::string> updateFiles() const
    {
        std::vector<std::string> names;
        std::error_code error;
        // With the error code a missing folder counts as an empty one instead of throwing.
        for (const auto& e : fs::directory_iterator(fs::path(data.path()) / "updates" / "new", error))
            names.push_back(e.path().filename().string());
        return names;
    }

    // Declared first because the two paths below are built from it.
    platform::test::TempFolder data;
    fs::path caFile = fs::path(data.path()) / "ca.pem";
    fs::path opened = fs::path(data.path()) / "opened.bin";
    test::TestCertificates certificates;
    ServiceHarness harness;
    ServiceNode* client = nullptr;
    ServiceNode* master = nullptr;
    ScriptedMaster script;
    RecordingUi ui;
    std::vector<int32_t> ended;
};

TEST_F(Updater, OffersSplitIntoQuestionLabelsAndLocations)
{
    // The third offer mixes its separators: "Q,Go;Stop" is split at the comma as well as at the
    // semicolon, and with three parts there are no locations left.
    struct Case {
        std::string offer;
        std::string question, proceed, cancel;
        std::vector<std::string> locations;
    } cases[] = {
        {"Update now?;Yes;No;a.test/x.bin;b.test/y.bin", "Update now?", "Yes", "No", {"a.test/x.bin", "b.test/y.bin"}},
        {"Only", "Only", "", "", {}},
        {"Q,Go;Stop", "Q", "Go", "Stop", {}},
    };
    for (const Case& c : cases) {
        script.text = c.offer;
        // A new updater for each offer, so no part of an earlier answer can remain.
        auto updater = make(master->text(), "");
        ASSERT_TRUE(updater->checkForUpdates(master->text().c_str())) << c.offer;
        EXPECT_EQ(updater->question(), c.question);
        EXPECT_EQ(updater->proceedLabel(), c.proceed);
        EXPECT_EQ(updater->cancelLabel(), c.cancel);
        EXPECT_EQ(updater->locations(), c.locations);
    }
    // Cancel: the one-part offer is asked with empty labels and nothing is downloaded.
    ui.proceed = false;
    script.text = "Only";
    auto updater = make(master->text(), "");
    ASSERT_TRUE(updater->checkForUpdates(master->text().c_str()));
    EXPECT_FALSE(updater->askUser());
    EXPECT_EQ(ui.questions.back(), "Only||");
    EXPECT_TRUE(updateFiles().empty());
}

TEST_F(Updater, NoUpdateSilenceAndNonMasterOffersGiveNothing)
{
    script.type = ZQP_MASTER_NOUPDATE;
    auto updater = make(master->text(), "");
    EXPECT_FALSE(updater->checkForUpdates(master->text().c_str()));
    // Offers from a node that is not in the master list do not count, however often they come.
    DatagramWriter offer;
    offer.u8(UDP_SERVICE_MASTER).u16(ZQP_MASTER_OFFER);
    const std::string text = "Q;Y;N;127.0.0.1:1/x.bin";
    offer.block(reinterpret_cast<const uint8_t*>(text.c_str()), text.size() + 1);
    // Sends a well-formed offer after every clock step, from the address of the real master node.
    harness.each = [&] { master->layer->sendRaw(client->address, offer.data(), offer.size()); };
    // The updater is told of the next port only, which makes the real master node a stranger to
    // it.
    const std::string other = "127.0.0.1:" + std::to_string(master->address.port + 1);
    auto fooled = make(other, "");
    const int32_t start = harness.udp.clock.load();
    EXPECT_FALSE(fooled->checkForUpdates(other.c_str()));
    // The hook refers to locals of this test, so it is removed before they go.
    harness.each = nullptr;
    // The offers did not end the wait early: the whole waiting time went by.
    EXPECT_GE(harness.udp.clock.load() - start, kUpdaterWaitMs);
    EXPECT_TRUE(fooled->locations().empty());
}

TEST_F(Updater, OnlyAFileSignedWithTheConfiguredKeyIsOpenedAndEndsTheProcess)
{
    SigningKey key;
    SigningKey otherKey;
    // Exactly 150 KB, which the final status "150 / 150 KB" depends on.
    const std::string body(150 * 1024, 'u');
    // One byte differs and the length is the same, so only the signature can tell the two apart.
    const std::string tampered = std::string(body).replace(10, 1, "v");
    struct Case {
        const char* name;
        std::string file;      // what the server gives for the file
        std::string signature; // what it gives for ".sig" ("" : 404)
        std::string keyHex;
        std::string fileName;  // in the offered location
        bool tls;
        bool opens;
    } cases[] = {
        {"signed", body, key.sign(body), key.publicHex(), "brimel-1.10.bin", true, true},
        {"tampered", tampered, key.sign(body), key.publicHex(), "brimel-1.10.bin", true, false},
        {"unsigned", body, "", key.publicHex(), "brimel-1.10.bin", true, false},
        {"wrong key", body, otherKey.sign(body), key.publicHex(), "brimel-1.10.bin", true, false},
        {"empty key", body, key.sign(body), "", "brimel-1.10.bin", true, false},
        {"hidden name", body, key.sign(body), key.publicHex(), ".brimel.bin", true, false},
        {"bad name", body, key.sign(body), key.publicHex(), "brimel%20x.bin", true, false},
        {"plain http", body, key.sign(body), key.publicHex(), "brimel-1.10.bin", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The "signed" case leaves an opened copy and a downloaded file; both must go, or the
        // later cases would find them.
        fs::remove(opened);
        fs::remove_all(fs::path(data.path()) / "updates");
        ended.clear();
        test::TestHttpServer server(
            [&c](const test::HttpRequest& r) {
                // The signature is requested under the file's own location with ".sig" added.
                if (r.target.ends_with(".sig"))
                    return c.signature.empty() ? test::HttpResponse(404) : test::HttpResponse(200, c.signature);
                return test::HttpResponse(200, c.file);
            },
            c.tls ? &certificates : nullptr);
        // The location names no scheme. In the "plain http" case only the server changes, and
        // everything it serves is correctly signed.
        script.text = "Update?;Yes;No;127.0.0.1:" + std::to_string(server.port()) + "/files/" + c.fileName;
        auto updater = make(master->text(), c.keyHex);
        ASSERT_TRUE(updater->checkForUpdates(master->text().c_str()));
        ASSERT_TRUE(updater->askUser());
        // The "-fup:" folder does not exist yet: the download creates it.
        ASSERT_FALSE(fs::exists(fs::path(data.path()) / "updates"));
        EXPECT_EQ(updater->download(), c.opens);
        if (c.opens) {
            EXPECT_EQ(readAll(opened), body);
            EXPECT_EQ(ended, std::vector<int32_t>{0});
            // The signature does not stay behind in the folder, only the file itself.
            EXPECT_EQ(updateFiles(), std::vector<std::string>{c.fileName});
            EXPECT_NE(std::find(ui.statuses.begin(), ui.statuses.end(), "150 / 150 KB"), ui.statuses.end());
        } else {
            // A refusal must show in three places: nothing opened, no exit asked for and no file
            // left in the update folder.
            EXPECT_FALSE(fs::exists(opened));
            EXPECT_TRUE(ended.empty());
            EXPECT_TRUE(updateFiles().empty());
        }
    }
}

TEST_F(Updater, WithoutAnnouncedLengthTheStatusCountsKilobytesAlone)
{
    SigningKey key;
    // 3000 bytes are 2.9 KB, which the status rounds down to "2 KB".
    const std::string body(3000, 'c');
    test::TestHttpServer server(
        [&](const test::HttpRequest& r) {
            test::HttpResponse answer(200, r.target.ends_with(".sig") ? key.sign(body) : body);
            // Only the file is sent in chunks, without a length; the signature is an ordinary
            // answer.
            answer.chunked = !r.target.ends_with(".sig");
            return answer;
        },
        &certificates);
    script.text = "Update?;Yes;No;127.0.0.1:" + std::to_string(server.port()) + "/b.bin";
    auto updater = make(master->text(), key.publicHex());
    ASSERT_TRUE(updater->checkForUpdates(master->text().c_str()));
    EXPECT_TRUE(updater->download());
    EXPECT_NE(std::find(ui.statuses.begin(), ui.statuses.end(), "2 KB"), ui.statuses.end());
    EXPECT_EQ(ended, std::vector<int32_t>{0});
}

class Feed : public Updater {
protected:
    void SetUp() override
    {
        Updater::SetUp();
        writeAll(fs::path(served.path()) / kFeedFileName, newer);
        service = std::make_unique<CUSHFileService>(*master->layer, served.path(), master->bus);
        // The file service does its work in update(), so it gets one call per clock step, with the
        // 10 ms of that step.
        harness.each = [this] { service->update(10); };
        role = std::make_unique<CUSHMaster>(*master->layer, "", &master->bus);
        // Version 7 agrees with the "0;7" inside the served text. The tests compare it with a
        // local feed of version 3.
        MasterFileEntry entry{"misc", kFeedFileName, 7};
        role->serveFile(kFeedFileName, entry);
    }
    void TearDown() override
    {
        // The hook goes first because it calls the service; role and service go before the base
        // class takes down its part.
        harness.each = nullptr;
        role.reset();
        service.reset();
        Updater::TearDown();
    }
    fs::path localFeed() const { return fs::path(platform::writeRoot()) / "misc" / "tdb_feed.txt"; }

    platform::test::TempFolder served;
    std::string newer = "cols;2\nitem;0\n0;7\nitem;1\n0;TIP_1\n1;Newer tip\n";
    std::unique_ptr<CUSHFileService> service;
    std::unique_ptr<CUSHMaster> role;
};

TEST_F(Feed, ANewerFeedReplacesTheOldOneAndAnEqualOneDownloadsNothing)
{
    writeAll(localFeed(), "cols;2\nitem;0\n0;3\n");
    auto updater = make(master->text(), "");
    // 1 means that the step got its answer, not that a file changed: the second call below also
    // gives 1 and replaces nothing.
    EXPECT_EQ(updater->updateFeeds(), 1);
    EXPECT_EQ(readAll(localFeed()), newer);
    EXPECT_EQ(CAutoUpdater::feedVersionOf(localFeed().c_str()), 7);
    EXPECT_FALSE(fs::exists(localFeed().string() + ".part"));

    // Now current: the served file changes, but version 7 is not newer.
    writeAll(fs::path(served.path()) / kFeedFileName, "cols;2\nitem;0\n0;7\nitem;1\n0;CHANGED\n");
    EXPECT_EQ(updater->updateFeeds(), 1);
    EXPECT_EQ(readAll(localFeed()), newer);
}

TEST_F(Feed, AFeedThatIsNoTextDatabaseOrPointsElsewhereKeepsTheOldOne)
{
    const std::string old = "cols;2\nitem;0\n0;3\n";
    writeAll(localFeed(), old);
    // The master still announces version 7 against the local 3, so the file is wanted and it is
    // its content that gets it refused.
    writeAll(fs::path(served.path()) / kFeedFileName, "item;x;;\ncols;zz\n");
    auto updater = make(master->text(), "");
    EXPECT_EQ(updater->updateFeeds(), 1);
    EXPECT_EQ(readAll(localFeed()), old);
    EXPECT_FALSE(fs::exists(localFeed().string() + ".part"));

    // Version 9 is newer and the served text is valid again, so the folder, which leads upwards,
    // is the only reason left to keep the old feed.
    role->serveFile(kFeedFileName, MasterFileEntry{"..\\..", kFeedFileName, 9});
    writeAll(fs::path(served.path()) / kFeedFileName, newer);
    EXPECT_EQ(updater->updateFeeds(), 1);
    EXPECT_EQ(readAll(localFeed()), old);
}

TEST_F(Feed, WithoutLookupsOrAMasterAnswerTheFeedStepFails)
{
    // Nothing on this port answers as a master, and here the step gives 0.
    auto silent = make("127.0.0.1:" + std::to_string(master->address.port + 1), "");
    EXPECT_EQ(silent->updateFeeds(), 0);
    _inet::disableLookups();
    auto updater = make(master->text(), "");
    const int32_t start = harness.udp.clock.load();
    EXPECT_EQ(updater->updateFeeds(), 0);
    EXPECT_FALSE(updater->checkForUpdates(master->text().c_str()));
    // The limit covers both calls together, with 200 ms to spare for the rounds of 100 ms.
    EXPECT_LE(harness.udp.clock.load() - start, kUpdaterNoLookupWaitMs + 200);
    // The switch is global, so lookups are turned on again for the tests that follow.
    _inet::enableLookups();
    EXPECT_FALSE(fs::exists(localFeed()));
}

}  // namespace
}  // namespace zq
