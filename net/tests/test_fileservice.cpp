// The file service and its client on loopback layers through the lossy socket shim, on one fake
// clock: whole files under loss, the chunk schedule, refused names and failed downloads.
#include "net/fileclient.h"
#include "net/fileservice.h"
#include "net/servicepacket.h"
#include "net/tests/udpharness.h"
#include "net/udpprotocol.h"
#include "platform/tests/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zq {
namespace {

using test::Post;
using test::UdpHarness;
namespace fs = std::filesystem;

// The same seed gives the same bytes on every run, so a failure can be repeated. The cast keeps
// the low eight bits of each 32-bit draw.
std::string randomBytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string s(size, '\0');
    for (char& c : s)
        c = char(random());
    return s;
}

// Missing parent folders are made first, so a name such as "maps/big.bin" works directly. The
// stream is a temporary that closes at the end of its statement, so the bytes are written out
// before the service is asked for the file.
void writeFile(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that can't be opened reads as an empty string, the same as an empty file. Tests that care
// whether a file is there therefore ask fs::exists.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The layout is a 32-bit id, a 16-bit name length and the name without a terminator.
// "sub/inner.txt" has 13 bytes, which makes a payload of 4 + 2 + 13 = 19.
std::vector<uint8_t> requestPayload(uint32_t id, const std::string& name)
{
    DatagramWriter w;
    w.u32(id).u16(uint16_t(name.size())).block(reinterpret_cast<const uint8_t*>(name.data()), name.size());
    return w.bytes();
}

// In a received post the payload starts at byte 17. Offset 0 is then the request id, and in an
// error post offset 4 is the error code.
uint32_t payloadU32(const Post& p, size_t at)
{
    return p.read32(17 + at);
}

// A served folder, a file service on one layer and file clients on others; the test moves the
// fake clock and every step hands each layer's posts to the handlers on it.
class FileServiceRig : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_serverNode = &h.addNode();
        service = std::make_unique<CUSHFileService>(*m_serverNode->layer, served.path());
    }
    // The clients end before the service, and both while the harness still has the layers they
    // were built on. A test may already have reset one of them; resetting an empty pointer does
    // nothing.
    void TearDown() override
    {
        clients.clear();
        service.reset();
    }

    // A raw node is not in clients, so deliver() leaves its posts where they are and a test can
    // read them later.
    UdpHarness::Node& addRawNode() { return h.addNode(); }

    // The reference stays valid when more clients are added: a growing vector moves the owning
    // pointers, not the clients they point to.
    CUSHFileClient& addClient()
    {
        UdpHarness::Node& node = h.addNode();
        clients.push_back({&node, std::make_unique<CUSHFileClient>(*node.layer, m_serverNode->address)});
        return *clients.back().client;
    }

    std::string local(const std::string& name) const { return downloads.path() + "/" + name; }

    // Hands every post waiting on a node to the handler that lives on it.
    void deliver()
    {
        // The second round picks up posts that reached a node after its turn in the first.
        for (int round = 0; round < 2; ++round) {
            // Tests end the service or a single client in mid-run by resetting its pointer, so
            // both are checked before they are fed.
            if (service)
                feed(*m_serverNode, [&](const Post& p) { service->onPacket(p.bytes.data(), p.bytes.size()); });
            for (Slot& c : clients)
                if (c.client)
                    feed(*c.node, [&](const Post& p) { c.client->onPacket(p.bytes.data(), p.bytes.size()); });
        }
    }

    // Posts are delivered before the update, so a request that has arrived is known to the service
    // when it sends, and again after it, so what the update sent can reach the clients in the same
    // step.
    void step(int32_t ms, bool sendChunks = true)
    {
        h.clock += ms;
        h.settle(1);
        deliver();
        // With sendChunks false the service is still updated but is told that no time passed.
        // Joins and requests go through while the chunk schedule stands still.
        if (service)
            service->update(sendChunks ? ms : 0);
        h.settle(1);
        deliver();
    }

    bool runUntil(const std::function<bool()>& condition, int32_t limitMs, int32_t stepMs = 6)
    {
        // The limit counts fake milliseconds, not real ones. The condition is tested before each
        // step and once more after the last; a limit of 1000 with steps of 6 allows 167 steps.
        for (int32_t t = 0; t <= limitMs; t += stepMs) {
            if (condition())
                return true;
            step(stepMs);
        }
        return condition();
    }

    // Joins every client (no chunks move meanwhile).
    void joinAll()
    {
        // Gives up after 100 steps of 10 ms. The FAIL below ends only this function, not the test
        // that called it, so after a failed join the test's later checks fail as well.
        for (int i = 0; i < 100; ++i) {
            bool all = true;
            for (Slot& c : clients)
                all = all && c.client->isJoined();
            if (all)
                return;
            step(10, false);
        }
        FAIL() << "the clients did not join";
    }

    // The chunks sent so far, as (request id, payload bytes after the id), each package once.
    std::vector<std::pair<uint32_t, size_t>> sentChunks() const
    {
        std::vector<std::pair<uint32_t, size_t>> out;
        std::map<uint32_t, bool> seen;
        for (const test::SentDatagram& d : h.sent) {
            // The package number is the only key, so a datagram sent again is counted once.
            // Numbers from different connections could collide, which is why the tests that call
            // this have a single client receiving chunks.
            if (d.type() != ZQP_FILE_CHUNK || seen[d.number()])
                continue;
            seen[d.number()] = true;
            // In a sent datagram the payload starts at byte 7, unlike in a received post. The
            // little-endian id takes bytes 7 to 10 and the file's bytes follow from 11, so a
            // datagram of 1035 bytes carries 1024 and one of 11 bytes is an empty chunk.
            const uint32_t id = uint32_t(d.bytes[7]) | uint32_t(d.bytes[8]) << 8 | uint32_t(d.bytes[9]) << 16 |
                                uint32_t(d.bytes[10]) << 24;
            out.emplace_back(id, d.bytes.size() - 11);
        }
        return out;
    }

    // The slot owns its client but only points at the node, which belongs to the harness. The
    // client is null once a test has ended it.
    struct Slot {
        UdpHarness::Node* node;
        std::unique_ptr<CUSHFileClient> client;
    };

    test::QuietLog quiet;
    platform::test::TempFolder served;
    platform::test::TempFolder downloads;
    // Declared before the service and the clients, which are built on its layers, so that it is
    // destroyed after them.
    UdpHarness h;
    std::unique_ptr<CUSHFileService> service;
    std::vector<Slot> clients;

private:
    template <typename F>
    void feed(UdpHarness::Node& node, F handle)
    {
        std::vector<Post> posts;
        // The posts are swapped out before any is handled. A handler may then cause new posts on
        // this node without disturbing the loop, and no post is handled twice.
        posts.swap(node.posts);
        for (const Post& p : posts)
            handle(p);
    }

    UdpHarness::Node* m_serverNode = nullptr;

public:
    UdpHarness::Node& serverNode() { return *m_serverNode; }
};

TEST_F(FileServiceRig, FileArrivesWholeUnderLossDuplicationAndReordering)
{
    const std::string bytes = randomBytes(100 * 1024, 7);
    writeFile(served.path() + "/maps/big.bin", bytes);
    platform::SocketFaults faults;
    // The faults are set before the client exists, so the join has to get through them too, not
    // just the file.
    faults.loss = 0.2;
    faults.duplicate = 0.1;
    faults.reorder = 0.1;
    h.shim.setFaults(faults);
    // This test never looks at h.sent, so the many datagrams of a lossy transfer need not be kept.
    h.record = false;
    CUSHFileClient& client = addClient();
    joinAll();
    // The file was written under "maps/big.bin" but is asked for with a backslash, so the service
    // has to take both separators.
    const int32_t id = client.request("maps\\big.bin", local("big.bin").c_str());
    ASSERT_GT(id, 0);
    EXPECT_EQ(client.getState(uint32_t(id)), CUSHFileClient::STATE_INPROGRESS);
    ASSERT_TRUE(runUntil([&] { return client.getState(uint32_t(id)) != CUSHFileClient::STATE_INPROGRESS; }, 120000));
    EXPECT_EQ(client.getState(uint32_t(id)), CUSHFileClient::STATE_DONE);
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print 100 KB of random bytes.
    EXPECT_TRUE(readFile(local("big.bin")) == bytes);
    EXPECT_EQ(service->getTransferCount(), 0u);
    EXPECT_EQ(client.getDownloadCount(), 0u);
    // Shows that the shim really dropped datagrams; without this the test could pass on a clean
    // line.
    EXPECT_GT(h.shim.stats().dropped, 0u);
}

TEST_F(FileServiceRig, FileOfWholeChunksEndsWithAnEmptyChunkAndDone)
{
    // 3072 is exactly three chunks of 1024, so no chunk of the file itself is a short one. The
    // expected list below therefore has a fourth chunk with no bytes.
    writeFile(served.path() + "/three.bin", randomBytes(3072, 3));
    CUSHFileClient& client = addClient();
    joinAll();
    const int32_t id = client.request("three.bin", local("three.bin").c_str());
    ASSERT_TRUE(runUntil([&] { return client.getState(uint32_t(id)) == CUSHFileClient::STATE_DONE; }, 1000));
    using Chunk = std::pair<uint32_t, size_t>;
    EXPECT_EQ(sentChunks(), (std::vector<Chunk>{{1, 1024}, {1, 1024}, {1, 1024}, {1, 0}}));
    // The done follows the empty chunk.
    uint32_t emptyChunk = 0, done = 0;
    for (const test::SentDatagram& d : h.sent) {
        if (d.type() == ZQP_FILE_CHUNK && d.bytes.size() == 11)
            emptyChunk = d.number();
        if (d.type() == ZQP_FILE_DONE)
            done = d.number();
    }
    // Consecutive numbers mean that nothing else was sent to the client between the empty chunk
    // and the done.
    EXPECT_EQ(done, emptyChunk + 1);
    EXPECT_EQ(fs::file_size(local("three.bin")), 3072u);
}

TEST_F(FileServiceRig, TransfersTakeTurnsOneChunkPerPeriodAtMostFivePerUpdate)
{
    // Each file is 20 chunks long. The cases below send 17 in all, so no transfer ends and the
    // turns stay among three.
    for (const char* name : {"a", "b", "c"})
        writeFile(served.path() + "/" + name, randomBytes(20 * 1024, 1));
    CUSHFileClient& client = addClient();
    joinAll();
    for (const char* name : {"a", "b", "c"})
        client.request(name, local(name).c_str());
    for (int i = 0; i < 5; ++i)
        step(1, false);  // the requests arrive; no time passes for the sender
    ASSERT_EQ(service->getTransferCount(), 3u);

    struct Case {
        int32_t elapsed;
        size_t newChunks;
    };
    // The period is 6 ms and unused time is carried over: 3 ms sends nothing, 3 more send one
    // chunk, and 5 followed by 7 make 12 ms and send two. 100 ms holds 16 periods but sends only
    // five chunks; the 30 and 6 ms after it give five and one, so the periods beyond the cap are
    // not made up later.
    const Case cases[] = {{6, 1}, {3, 0}, {3, 1}, {5, 0}, {7, 2}, {12, 2}, {100, 5}, {30, 5}, {6, 1}};
    size_t before = sentChunks().size();
    for (const Case& c : cases) {
        // The service is updated directly instead of through step(), so it gets exactly the
        // elapsed time of the case.
        service->update(c.elapsed);
        h.settle(1);
        const size_t now = sentChunks().size();
        EXPECT_EQ(now - before, c.newChunks) << "after " << c.elapsed << " ms";
        before = now;
    }
    std::vector<uint32_t> order;
    for (const auto& chunk : sentChunks())
        order.push_back(chunk.first);
    ASSERT_GE(order.size(), 9u);
    // Ids 1, 2 and 3 must repeat without a break, also across updates: a new update goes on with
    // the next transfer and does not start again at the first.
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], uint32_t(i % 3 + 1)) << i;
}

// A client without the file client's checks: requests straight through its layer.
class RawRequests : public FileServiceRig {
protected:
    void SetUp() override
    {
        // The base sets up the server node and the service first; the raw node then joins by hand,
        // since it has no file client to do it.
        FileServiceRig::SetUp();
        m_raw = &addRawNode();
        m_raw->layer->client_join(serverNode().address, UDP_SERVICE_FILE);
        for (int i = 0; i < 50 && m_raw->layer->client_getState(serverNode().address, UDP_SERVICE_FILE) !=
                                      USS_CLIENT_JOINED;
             ++i)
            step(10, false);
    }
    // Nothing is checked here, so a test can send payloads that are too short or names that should
    // be refused.
    void send(uint16_t type, const std::vector<uint8_t>& payload)
    {
        m_raw->layer->client_send(serverNode().address, UDP_SERVICE_FILE, type, payload.data(), payload.size());
    }
    std::vector<Post> postsOf(uint16_t type) const { return m_raw->postsOfType(type); }
    UdpHarness::Node* m_raw = nullptr;
};

TEST_F(RawRequests, NamesOutsideTheServedFolderGetError2)
{
    writeFile(served.path() + "/sub/inner.txt", "inner");
    writeFile(downloads.path() + "/secret.txt", "secret");
    fs::create_symlink(downloads.path() + "/secret.txt", served.path() + "/link.txt");
    struct Case {
        std::string name;
        bool served;
    };
    // Leads out of the served folder and into the downloads folder, provided both temp folders
    // have the same parent. The file it names exists, so the refusal can't be put down to a
    // missing file.
    const std::string secretFromServed = "../" + fs::path(downloads.path()).filename().string() + "/secret.txt";
    // The name with a zero byte is built with its length of 15, as the literal alone would stop at
    // the zero and name a file that is served. The link lies inside the folder but points outside,
    // so checking the name's text alone would let it through.
    const Case cases[] = {
        {"sub/inner.txt", true},
        {"SUB\\Inner.TXT", true},
        {"sub/../sub/inner.txt", true},
        {secretFromServed, false},
        {"sub/../../x/secret.txt", false},
        {downloads.path() + "/secret.txt", false},
        {"\\etc\\passwd", false},
        {"c:\\secret.txt", false},
        {"link.txt", false},
        {"sub", false},
        {"", false},
        {"missing.txt", false},
        {std::string("sub/inner.txt\0x", 15), false},
        {std::string(1024, 'a'), false},
    };
    // Every case gets an id of its own, because a repeated id is also answered with error 2 and
    // would hide the real reason.
    uint32_t id = 100;
    for (const Case& c : cases) {
        ++id;
        // Raw posts pile up until they are cleared, and the counts below are meant for one case
        // only.
        m_raw->posts.clear();
        send(ZQP_FILE_REQUEST, requestPayload(id, c.name));
        for (int i = 0; i < 20; ++i)
            step(6);
        const std::vector<Post> errors = postsOf(ZQP_FILE_ERROR);
        const std::vector<Post> done = postsOf(ZQP_FILE_DONE);
        if (c.served) {
            EXPECT_TRUE(errors.empty()) << c.name;
            ASSERT_EQ(done.size(), 1u) << c.name;
            EXPECT_EQ(payloadU32(done[0], 0), id);
        } else {
            EXPECT_TRUE(done.empty()) << c.name;
            ASSERT_EQ(errors.size(), 1u) << c.name;
            EXPECT_EQ(payloadU32(errors[0], 0), id);
            EXPECT_EQ(payloadU32(errors[0], 4), 2u);
        }
    }
}

TEST_F(RawRequests, RepeatedIdGetsError2AndTheTransferRunsOn)
{
    const std::string bytes = randomBytes(10 * 1024, 9);
    writeFile(served.path() + "/f.bin", bytes);
    send(ZQP_FILE_REQUEST, requestPayload(5, "f.bin"));
    step(1, false);
    step(1, false);
    ASSERT_EQ(service->getTransferCount(), 1u);
    // 12 ms are two periods, so about two of the ten full chunks are out when the same id is asked
    // for again and the first transfer is still running.
    step(12);
    send(ZQP_FILE_REQUEST, requestPayload(5, "f.bin"));
    ASSERT_TRUE(runUntil([&] { return !postsOf(ZQP_FILE_DONE).empty(); }, 2000));
    const std::vector<Post> errors = postsOf(ZQP_FILE_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(payloadU32(errors[0], 0), 5u);
    EXPECT_EQ(payloadU32(errors[0], 4), 2u);
    std::string received;
    // The file's bytes start at 21: 17 bytes before the payload, then the four-byte id. Appending
    // in order of arrival also checks that the refused request put no foreign bytes into the
    // stream.
    for (const Post& p : postsOf(ZQP_FILE_CHUNK))
        received.append(reinterpret_cast<const char*>(p.bytes.data()) + 21, p.bytes.size() - 21);
    EXPECT_TRUE(received == bytes);
}

// One client may have only so many transfers running (a setting, 4 unless set): a request beyond
// them gets error 16 and opens nothing; once one ends the next is taken. Other clients are not held up.
TEST_F(RawRequests, AClientsRunningTransfersAreCappedOthersAreNot)
{
    writeFile(served.path() + "/big.bin", randomBytes(200 * 1024, 3));
    writeFile(served.path() + "/small.txt", "small");
    EXPECT_EQ(service->transfersPerClient(), CUSHFileService::kDefaultTransfersPerClient);
    EXPECT_EQ(CUSHFileService::kDefaultTransfersPerClient, 4u);
    struct Case {
        size_t limit;
    };
    uint32_t id = 1000;
    for (const Case c : {Case{4}, Case{1}, Case{0}}) {
        service->setTransfersPerClient(c.limit);
        // A limit of 0 acts as 1, so a client can always have one transfer.
        const size_t allowed = c.limit > 0 ? c.limit : 1;
        m_raw->posts.clear();
        const uint32_t first = id + 1;
        // All requests go out before any step, so none of them can profit from a transfer that has
        // ended. With a limit of 4 the ids 1001 to 1004 run and 1005 to 1007 are refused.
        for (size_t n = 0; n < allowed + 3; ++n)
            send(ZQP_FILE_REQUEST, requestPayload(++id, "big.bin"));
        step(1, false);
        step(1, false);
        EXPECT_EQ(service->getTransferCount(), allowed) << c.limit;
        const std::vector<Post> errors = postsOf(ZQP_FILE_ERROR);
        ASSERT_EQ(errors.size(), 3u) << c.limit;
        for (const Post& e : errors) {
            EXPECT_GE(payloadU32(e, 0), first + allowed);
            EXPECT_EQ(payloadU32(e, 4), uint32_t(CUSHFileService::kErrorTooManyTransfers));
        }
        // Another client's request runs beside them.
        UdpHarness::Node& other = addRawNode();
        // Each case joins a new node, so its request id 1 is unused and it has no transfers of its
        // own yet.
        other.layer->client_join(serverNode().address, UDP_SERVICE_FILE);
        for (int i = 0; i < 50 && other.layer->client_getState(serverNode().address, UDP_SERVICE_FILE) != USS_CLIENT_JOINED;
             ++i)
            step(10, false);
        const std::vector<uint8_t> request = requestPayload(1, "small.txt");
        other.layer->client_send(serverNode().address, UDP_SERVICE_FILE, ZQP_FILE_REQUEST, request.data(), request.size());
        // No time passes for the sender, or the five-byte file could be finished before the
        // transfers are counted.
        step(1, false);
        step(1, false);
        EXPECT_EQ(service->getTransferCount(), allowed + 1) << c.limit;
        // A cancelled transfer makes room for the next request.
        send(ZQP_FILE_CANCEL, {uint8_t(first), uint8_t(first >> 8), 0, 0});
        // Sent right behind the cancel, so it finds the place that was just freed. The posts are
        // not cleared in between, and the error count below must still be three.
        send(ZQP_FILE_REQUEST, requestPayload(++id, "big.bin"));
        step(1, false);
        step(1, false);
        EXPECT_EQ(postsOf(ZQP_FILE_ERROR).size(), 3u) << c.limit;
        // End them all before the next case.
        for (uint32_t n = first; n <= id; ++n)
            send(ZQP_FILE_CANCEL, {uint8_t(n), uint8_t(n >> 8), 0, 0});
        // The other client's small file is not cancelled and has to run to its end, so these steps
        // do let time pass.
        for (int i = 0; i < 200 && service->getTransferCount() > 0; ++i)
            step(6);
        EXPECT_EQ(service->getTransferCount(), 0u);
    }
}

TEST_F(RawRequests, ShortOrBadRequestsAreDroppedWithOneLogLine)
{
    test::LogCapture log;
    // Two bytes can't even hold the four-byte id.
    send(ZQP_FILE_REQUEST, {1, 0});
    send(ZQP_FILE_REQUEST, {1, 0, 0, 0, 50, 0, 'a', 'b'});    // name longer than the datagram
    send(ZQP_FILE_REQUEST, {1, 0, 0, 0, 0xFF, 0xFF, 'a', 'b'});  // negative length
    send(ZQP_FILE_CANCEL, {1});
    step(1, false);
    step(1, false);
    EXPECT_TRUE(postsOf(ZQP_FILE_ERROR).empty());
    EXPECT_EQ(service->getTransferCount(), 0u);
    int dropped = 0;
    // A line counts only if it has both texts. Four bad packets must give exactly four such lines,
    // so neither silence nor a second line for one packet passes.
    for (const std::string& line : log.lines())
        dropped += line.find("[_fileService]") != std::string::npos && line.find("dropped") != std::string::npos;
    EXPECT_EQ(dropped, 4);
}

TEST_F(FileServiceRig, MissingFileFailsAndLeavesNoLocalFile)
{
    test::LogCapture log;
    CUSHFileClient& client = addClient();
    joinAll();
    const int32_t id = client.request("missing.txt", local("missing.txt").c_str());
    // The local file is created by the request itself, before any answer, so a failed download has
    // something to delete.
    ASSERT_TRUE(fs::exists(local("missing.txt")));
    ASSERT_TRUE(runUntil([&] { return client.getState(uint32_t(id)) == CUSHFileClient::STATE_FAILED; }, 1000));
    EXPECT_FALSE(fs::exists(local("missing.txt")));
    // The text is compared letter for letter, so its spelling here has to match the logged line.
    EXPECT_TRUE(log.contains("An error occured while downloading: 2..."));
}

TEST_F(FileServiceRig, DownloadOverItsCapFailsAndDeletesThePartialFile)
{
    writeFile(served.path() + "/big.bin", randomBytes(10000, 2));
    CUSHFileClient& client = addClient();
    // Four chunks make 4096 bytes and the fifth would make 5120, so the cap is passed in the
    // middle of the file.
    client.setMaxDownload(5000);
    joinAll();
    const int32_t id = client.request("big.bin", local("big.bin").c_str());
    ASSERT_TRUE(runUntil([&] { return client.getState(uint32_t(id)) != CUSHFileClient::STATE_INPROGRESS; }, 2000));
    EXPECT_EQ(client.getState(uint32_t(id)), CUSHFileClient::STATE_FAILED);
    EXPECT_FALSE(fs::exists(local("big.bin")));
    // The client's cancel ends the transfer at the server.
    ASSERT_TRUE(runUntil([&] { return service->getTransferCount() == 0; }, 200));
}

TEST_F(FileServiceRig, CancelDeletesThePartialFileAndEndsOnlyThatTransfer)
{
    writeFile(served.path() + "/one.bin", randomBytes(50000, 4));
    writeFile(served.path() + "/two.bin", randomBytes(8000, 5));
    CUSHFileClient& client = addClient();
    joinAll();
    const int32_t one = client.request("one.bin", local("one.bin").c_str());
    const int32_t two = client.request("two.bin", local("two.bin").c_str());
    // About five chunks go out in these steps. The files need 49 and 8, so both transfers are
    // still running when the first is cancelled.
    for (int i = 0; i < 5; ++i)
        step(6);
    ASSERT_TRUE(fs::exists(local("one.bin")));
    ASSERT_FALSE(sentChunks().empty());
    client.cancel(uint32_t(one));
    // Checked without a step in between: the state changes and the file goes during the cancel
    // call, without waiting for the server.
    EXPECT_EQ(client.getState(uint32_t(one)), CUSHFileClient::STATE_CANCELLED);
    EXPECT_FALSE(fs::exists(local("one.bin")));
    ASSERT_TRUE(runUntil([&] { return client.getState(uint32_t(two)) == CUSHFileClient::STATE_DONE; }, 2000));
    EXPECT_EQ(readFile(local("two.bin")), readFile(served.path() + "/two.bin"));
    // Chunks already on their way when the cancel was made must not bring the download back or
    // change its state.
    EXPECT_EQ(client.getState(uint32_t(one)), CUSHFileClient::STATE_CANCELLED);
    EXPECT_EQ(service->getTransferCount(), 0u);
}

TEST_F(FileServiceRig, ServerShutdownAndClientEndDeletePartialFiles)
{
    writeFile(served.path() + "/one.bin", randomBytes(50000, 4));
    CUSHFileClient& first = addClient();
    CUSHFileClient& second = addClient();
    joinAll();
    const int32_t a = first.request("one.bin", local("a.bin").c_str());
    const int32_t b = second.request("one.bin", local("b.bin").c_str());
    // Eight steps cover only a small part of the 49 chunks each client needs, so both files are
    // still partial.
    for (int i = 0; i < 8; ++i)
        step(6);
    ASSERT_TRUE(fs::exists(local("a.bin")));
    // Destroying the client deletes its unfinished file. The slot stays in the list with a null
    // client, which deliver() skips.
    clients[1].client.reset();  // the second client ends
    EXPECT_FALSE(fs::exists(local("b.bin")));
    (void)b;
    // From here on step() only settles and delivers, and the remaining client still has to notice
    // that its download is lost.
    service.reset();  // the server shuts down
    ASSERT_TRUE(runUntil([&] { return first.getState(uint32_t(a)) == CUSHFileClient::STATE_FAILED; }, 1000));
    EXPECT_FALSE(fs::exists(local("a.bin")));
}

TEST_F(FileServiceRig, OversizedChunkFromTheServerFailsTheDownload)
{
    // A hostile server 7: chunks of 1,500 bytes.
    UdpHarness::Node& hostile = addRawNode();
    // The service is opened on the bare layer without a CUSHFileService, so the test itself
    // decides what is sent to the client.
    hostile.layer->server_add(UDP_SERVICE_FILE);
    hostile.layer->server_setAccept(UDP_SERVICE_FILE, true);
    UdpHarness::Node& node = h.addNode();
    // Built by hand because addClient() connects to the real server's address.
    clients.push_back({&node, std::make_unique<CUSHFileClient>(*node.layer, hostile.address)});
    CUSHFileClient& client = *clients.back().client;
    joinAll();
    const int32_t id = client.request("x", local("x.bin").c_str());
    step(1, false);
    std::vector<uint8_t> chunk(4 + 1500, 0xAB);
    // A client's first id is small enough for one byte. The other three id bytes are set to zero
    // because the whole buffer was filled with 0xAB.
    chunk[0] = uint8_t(id);
    chunk[1] = chunk[2] = chunk[3] = 0;
    hostile.layer->server_sendToClient(node.address, ZQP_FILE_CHUNK, chunk.data(), chunk.size());
    ASSERT_TRUE(runUntil([&] { return client.getState(uint32_t(id)) == CUSHFileClient::STATE_FAILED; }, 500));
    EXPECT_FALSE(fs::exists(local("x.bin")));
    EXPECT_EQ(hostile.postsOfType(ZQP_FILE_CANCEL).size(), 1u);
}

TEST_F(FileServiceRig, ClientRightAfterAnotherOnTheSameLayerJoinsAgain)
{
    writeFile(served.path() + "/f.txt", "feed");
    UdpHarness::Node& node = h.addNode();
    {
        CUSHFileClient first(*node.layer, serverNode().address);
        // The wait function moves the fake clock, so no real time is spent waiting. This client is
        // not in clients and gets no posts from deliver(), which joining does not need.
        EXPECT_TRUE(first.waitForJoin([&] { return h.clock.load(); }, [&] { step(100); }));
    }
    clients.push_back({&node, std::make_unique<CUSHFileClient>(*node.layer, serverNode().address)});
    CUSHFileClient& second = *clients.back().client;
    // The layer was joined a moment ago for the first client. The second must begin a join of its
    // own and not take over the old one.
    EXPECT_TRUE(second.isJoining());
    ASSERT_TRUE(second.waitForJoin([&] { return h.clock.load(); }, [&] { step(100); }));
    const int32_t id = second.request("f.txt", local("f.txt").c_str());
    EXPECT_EQ(second.waitForRequest(uint32_t(id), 5000, [&] { return h.clock.load(); }, [&] { step(100); }),
              CUSHFileClient::STATE_DONE);
    EXPECT_EQ(readFile(local("f.txt")), "feed");
}

TEST_F(FileServiceRig, UncreatableLocalFileSendsNothing)
{
    CUSHFileClient& client = addClient();
    joinAll();
    // Counted after joining, since the join sends datagrams as well.
    const size_t sent = h.sent.size();
    EXPECT_EQ(client.request("a", (downloads.path() + "/no/such/folder/a").c_str()), -1);
    EXPECT_EQ(h.sent.size(), sent);
}

TEST_F(FileServiceRig, JoinWaitEndsAfterFiveSecondsWithoutAnAnswer)
{
    // A port where nothing answers: the layer keeps joining.
    uint16_t silentPort = 0;
    {
        // The harness lives just long enough to be given a port; once it is gone nothing answers
        // there.
        UdpHarness other;
        silentPort = other.addNode().address.port;
    }
    UdpHarness::Node& node = h.addNode();
    CUSHFileClient client(*node.layer, PeerAddress{test::kLoopback, silentPort});
    ASSERT_TRUE(client.isJoining());
    const int32_t start = h.clock;
    EXPECT_FALSE(client.waitForJoin([&] { return h.clock.load(); }, [&] { h.advance(100, 100); }));
    EXPECT_GE(h.clock - start, CUSHFileClient::kJoinWaitMs);
    // The clock moves 100 ms per wait, so the end can come a little after the limit but not before
    // it.
    EXPECT_LE(h.clock - start, CUSHFileClient::kJoinWaitMs + 200);

    CUSHFileClient nowhere(*node.layer, "", 27960);
    EXPECT_FALSE(nowhere.isJoining());
    // A client that is not joining must answer at once. The wait function fails the test if it is
    // called at all.
    EXPECT_FALSE(nowhere.waitForJoin([&] { return h.clock.load(); }, [] { FAIL() << "waited"; }));
}

}  // namespace
}  // namespace zq
