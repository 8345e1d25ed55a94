// The lobby chat on loopback: what users say reaches every log cleaned, leaving users are told,
// the log keeps its length, languages come from master contacts, and a hostile service or client
// cannot put markup, long names or broken blocks into a client.
#include "net/chatclients.h"
#include "net/tests/servicenodes.h"
#include "net/udpprotocol.h"
#include "zqgen_lib/io/littleendian.h"

#include <gtest/gtest.h>

#include <memory>

namespace zq {
namespace {

using test::LogCapture;
using test::ServiceHarness;
using test::ServiceNode;

// Sets up a chat service and two clients, X on the service's own node and Y on a second one, and
// lets the harness update them after every clock step. Tests wait for bothListed first, because
// before that a client may not yet be known to the others. Then they either speak through say and
// read the text logs, or build packets by hand for onPacket to deliver what a regular peer would
// not send. A log is one string in which each entry is a name and a text, both ended by a
// semicolon.
class Chat : public ::testing::Test {
protected:
    Chat() : hostNode(h.add()), otherNode(h.add())
    {
        // The service and the clients take packets from the bus in their own update(), so the
        // harness must leave them there.
        hostNode.dispatch = false;
        otherNode.dispatch = false;
        service = std::make_unique<CUSHChatService>(*hostNode.layer, &hostNode.bus);
        x = std::make_unique<CUSHChatClient>(*hostNode.layer, "127.0.0.1", hostNode.address.port, 128, "X",
                                             &hostNode.bus);
        y = std::make_unique<CUSHChatClient>(*otherNode.layer, "127.0.0.1", hostNode.address.port, 128, "Y",
                                             &otherNode.bus);
        h.each = [this] {
            service->update();
            // A test may destroy a client to make it leave, so the hook checks each pointer.
            if (x)
                x->update();
            if (y)
                y->update();
        };
    }

    // All three lists must agree on two users, and the service must have the joined flag of both.
    bool bothListed()
    {
        if (x->users().size() != 2 || y->users().size() != 2 || service->users().size() != 2)
            return false;
        for (const ChatUser& user : service->users())
            if (user.info[ChatInfoFields::kJoined] != 1)
                return false;
        return true;
    }
    // The result points into the service's own list, so the tests look it up again after each
    // packet.
    const ChatUser* serviceUser(const PeerAddress& address)
    {
        for (const ChatUser& user : service->users())
            if (user.address == address)
                return &user;
        return nullptr;
    }

    ServiceHarness h;
    ServiceNode& hostNode;
    ServiceNode& otherNode;
    std::unique_ptr<CUSHChatService> service;
    std::unique_ptr<CUSHChatClient> x;
    std::unique_ptr<CUSHChatClient> y;
};

TEST_F(Chat, WhatAUserSaysReachesEveryLogWithItsSeparatorsBlanked)
{
    ASSERT_TRUE(h.until([&] { return bothListed(); }));
    x->say("a;b");
    ASSERT_TRUE(h.until([&] { return !x->text.empty() && !y->text.empty(); }));
    // The semicolon in "a;b" would otherwise end the entry's text early and shift what follows.
    EXPECT_EQ(x->text, "X;a b;");
    EXPECT_EQ(y->text, "X;a b;");
    y->say("<b>50%</b> [c:FF]");
    ASSERT_TRUE(h.until([&] { return CUSHChatClient::entryCount(x->text) == 2; }));
    // Each of the characters < > % [ ] becomes one space and none is removed, hence the double and
    // triple spaces.
    EXPECT_EQ(x->text, "X;a b;Y; b 50  /b   c:FF ;");
    // The joined clients told their version and joined flag.
    const ChatUser& listed = service->users()[0];
    EXPECT_STREQ(reinterpret_cast<const char*>(listed.info.data() + ChatInfoFields::kVersion), "1098");
    EXPECT_EQ(listed.info[ChatInfoFields::kJoined], 1);
    EXPECT_EQ(listed.info[ChatInfoFields::kStatus], 1);
}

TEST_F(Chat, ALeaveTellsEveryClientAndSendsANewList)
{
    ASSERT_TRUE(h.until([&] { return bothListed(); }));
    // Only what is sent because of the leave should be found below.
    h.udp.sent.clear();
    y.reset();
    ASSERT_TRUE(h.until([&] { return x->users().size() == 1; }));
    EXPECT_EQ(x->users()[0].name, "X");
    EXPECT_EQ(service->users().size(), 1u);
    const std::vector<test::SentDatagram> left = h.udp.sentOfType(ZQP_S_US_CHAT_USERLEFT);
    const std::vector<test::SentDatagram> lists = h.udp.sentOfType(ZQP_S_US_CHAT_USERS);
    ASSERT_FALSE(left.empty());
    ASSERT_FALSE(lists.empty());
    // The names start at offset 7, after the 3-byte head and 4 more bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(lists.back().bytes.data() + 7)), "X;");
}

TEST_F(Chat, AUserWithoutAMasterContactHasThreeZeroBytesOfLanguage)
{
    // Only Y's address gets a contact, and before the clock first runs, so that the language is
    // known when Y is listed.
    hostNode.layer->addMasterContact(otherNode.address, "de", 1098, 0, 0);
    ASSERT_TRUE(h.until([&] { return bothListed(); }));
    for (const ChatUser& user : x->users()) {
        const uint8_t* language = user.info.data() + ChatInfoFields::kLanguage;
        // Compares exactly three bytes, so the zero after "de" is checked too.
        if (user.address == otherNode.address)
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(language), 3), std::string("de\0", 3));
        else
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(language), 3), std::string(3, '\0'));
    }
}

TEST(ChatLog, FortyEntriesBecome39AtTheNextUpdateOneEntryPerUpdate)
{
    CUSHChatClient chat;
    for (int i = 0; i < 40; ++i)
        chat.text += "n" + std::to_string(i) + ";t;";
    chat.update();
    EXPECT_EQ(CUSHChatClient::entryCount(chat.text), 39);
    // A search from the back that may only match at position 0 is a prefix test: n0 was dropped
    // and n1 is now the oldest.
    EXPECT_EQ(chat.text.rfind("n1;t;", 0), 0u);
    // At 39 entries another update removes nothing.
    chat.update();
    EXPECT_EQ(CUSHChatClient::entryCount(chat.text), 39);
}

TEST_F(Chat, AHostileServiceAppendsArriveCleanedAndTheLogStaysBounded)
{
    ASSERT_TRUE(h.until([&] { return bothListed(); }));
    auto append = [&](const std::string& entry) {
        // Service 128, type 0xE800 with the low byte first, then four bytes before the text.
        std::vector<uint8_t> d{128, 0x00, 0xE8, 0, 0, 0, 0};
        d.insert(d.end(), entry.begin(), entry.end());
        d.push_back(0);
        const std::vector<uint8_t> p = otherNode.packet(hostNode.address, d);
        y->onPacket(p.data(), p.size());
    };
    y->text.clear();
    append("Ev<il>;[c:FF0000FF]x;y;z%;");
    // The first semicolon ends the name and the last one the text; those in between become spaces,
    // so one datagram cannot add a second entry.
    EXPECT_EQ(y->text, "Ev il ; c:FF0000FF x y z ;");
    y->text.clear();
    append(std::string(300, 'L') + ";hi;");
    // A name of 300 characters is cut to 127; the text after it is kept whole.
    EXPECT_EQ(y->text, std::string(127, 'L') + ";hi;");
    // Not from its server: ignored.
    const std::vector<uint8_t> stranger =
        otherNode.packet({test::kLoopback, 9}, {128, 0x00, 0xE8, 0, 0, 0, 0, 'S', ';', 'x', ';', 0});
    y->onPacket(stranger.data(), stranger.size());
    EXPECT_EQ(CUSHChatClient::entryCount(y->text), 1);
    // The clock stands still here, so no update() trims the log: the limit has to hold in onPacket
    // itself.
    for (int i = 0; i < 200; ++i)
        append("n;t;");
    EXPECT_EQ(CUSHChatClient::entryCount(y->text), CUSHChatClient::kMaxEntries);
}

TEST_F(Chat, BadUserBlocksAndLongNamesAreHandled)
{
    ASSERT_TRUE(h.until([&] { return bothListed(); }));
    LogCapture log;
    const PeerAddress from = otherNode.address;
    auto toService = [&](uint16_t type, const std::vector<uint8_t>& payload) {
        std::vector<uint8_t> d{128, uint8_t(type), uint8_t(type >> 8), 0, 0, 0, 0};
        d.insert(d.end(), payload.begin(), payload.end());
        const std::vector<uint8_t> p = hostNode.packet(from, d);
        service->onPacket(p.data(), p.size());
    };
    const std::string longName(300, 'N');
    std::vector<uint8_t> named(longName.begin(), longName.end());
    named.push_back(0);
    toService(ZQP_C_US_CHAT_MYNAMEIS, named);
    // The packet renames the user already known at this address and adds no third one.
    ASSERT_EQ(service->users().size(), 2u);
    ASSERT_TRUE(serviceUser(from));
    EXPECT_EQ(serviceUser(from)->name, std::string(127, 'N'));

    struct Case {
        const char* what;
        std::vector<uint8_t> payload;
    };
    // 64 bytes of user info come first, then the name length in two bytes with the low one first.
    std::vector<uint8_t> badLength(64, 0);
    badLength.push_back(0x10);
    badLength.push_back(0x00);  // 16 bytes announced, none follow
    std::vector<uint8_t> negative(64, 0);
    // 0xFFFF is -1 when read as a signed 16-bit number.
    negative.push_back(0xFF);
    negative.push_back(0xFF);
    const Case cases[] = {
        {"an info block of 10 bytes", std::vector<uint8_t>(10, 1)},
        {"a name longer than the datagram", badLength},
        {"a negative name length", negative},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the "dropped" found below was written for this packet.
        log.clear();
        toService(ZQP_C_US_CHAT_USER, c.payload);
        // The name set at the start of the test must outlast every bad block.
        EXPECT_EQ(serviceUser(from)->name, std::string(127, 'N')) << c.what;
        EXPECT_TRUE(log.contains("dropped")) << c.what;
    }
}

}  // namespace
}  // namespace zq
