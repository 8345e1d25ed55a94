// Tests of the effect spawner: the debug palette, the words of the built-in codes, the object
// limit, mirroring from host to client (and none for texts or without the switch), the text table,
// suppression on a dedicated server and configurable effects read from their parameter cell.
#include "behaviour/effects/effectspawner.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/replication/effectmessages.h"
#include "commands/replication/objectreplication.h"
#include "commands/tests/fakeshell.h"
#include "commands/tests/hostclientworlds.h"
#include "objects/effects/effectfields.h"
#include "objects/effects/effecthandlers.h"
#include "objects/tests/objecttestworld.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectptrs.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/itemdb/itemdbwriter.h"
#include "commands/protocol/netmsgcatalogue.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zq;

namespace {

constexpr int16_t kEffectRow = 300;
constexpr int16_t kParamRow = 301;
constexpr int16_t kParamColumn = 50;

class EffectSpawnerTest : public test::HostClientWorlds {
protected:
    void SetUp() override
    {
        HostClientWorlds::SetUp();
        installEffectMessages(p.client);
        RegisterObjectReplicationActions(p.client.dispatcher());
        shell.gameView = {0, 0, 800, 600};
        installGameShell(&shell);
        resetOtaoContext();
        // A configurable effect row with a graphic, and its parameter cell: variant 1 holds
        // colours (0xFF102030, 0xFF405060), kind 3, a velocity range and a life time of 400 ms.
        std::vector<int32_t> cell(36, 0);
        cell[18 + 2] = 7;
        cell[18 + 4] = 3;
        cell[18 + 13] = -12;
        cell[18 + 16] = 400;
        test::TypeTable table;
        table.set(1, 98, {3}).setText(kEffectRow, 170, "Gen_SmokeStatic").set(kEffectRow, 184, {5});
        std::vector<CIdbWriterCell> cells;
        for (int32_t i = 0; i < 36; ++i)
            cells.push_back(CIdbWriterCell::makeLong(cell[size_t(i)]));
        cells[18 + 5] = CIdbWriterCell::makeList(
            {CIdbWriterCell::makeLong(int32_t(0xFF102030)), CIdbWriterCell::makeLong(int32_t(0xFF405060))});
        table.setCell(kParamRow, kParamColumn, CIdbWriterCell::makeList(cells));
        table.load();
    }
    void TearDown() override
    {
        resetOtaoContext();
        installGameShell(nullptr);
        HostClientWorlds::TearDown();
    }
    // The newest record of the world's main pool.
    static _OBJECT* newest(CObjectWorld& world)
    {
        _OBJECT* last = nullptr;
        forEachObjectPtr(&world.mainUsed, [&](_OBJECT* o) {
            last = o;
            return 0;
        });
        return last;
    }
    _OBJECT* effectAt(uint16_t code, int16_t x, int16_t y, int32_t param)
    {
        const int32_t before = hostWorld.mainUsed.lObjectCnt;
        EXPECT_TRUE(addOtao(x, y, code, param));
        return hostWorld.mainUsed.lObjectCnt == before + 1 ? newest(hostWorld) : nullptr;
    }
    // The opcodes of the host's scheduled stream since the last flush.
    std::vector<uint16_t> hostOpcodes()
    {
        std::vector<uint16_t> out;
        const NetMsgWriteBuffer& b = p.host.buffer(NetStream::Scheduled);
        for (int32_t at = kNetMsgHeaderSize; at + 2 <= b.length;) {
            const uint8_t* msg = b.bytes.data() + at;
            const int32_t length = netmsgMessageLength(msg, b.length - at);
            if (length <= 0)
                break;
            out.push_back(uint16_t(msg[0] | (msg[1] << 8)));
            at += length;
        }
        return out;
    }

    test::FakeShell shell;
};

TEST_F(EffectSpawnerTest, ThePaletteHasTwentyOneColoursAndWhiteForTheRest)
{
    struct Case {
        int32_t index;
        uint32_t colour;
    };
    const Case cases[] = {{0, 0xFFFF0000},  {3, 0xFFFFFF00},  {5, 0xFF00FFFF},  {6, 0xFFFFFFFF},  {7, 0xFFFFFFFF},
                          {12, 0xFF800080}, {14, 0xFFFFFFFF}, {15, 0xFF808080}, {21, 0xFF004040}, {22, 0xFFFFFFFF},
                          {23, 0xFF404040}, {24, 0xFFFFFFFF}, {16383, 0xFFFFFFFF}, {-1, 0xFFFFFFFF}};
    for (const Case& c : cases)
        EXPECT_EQ(fxPaletteColor(c.index), c.colour) << c.index;
}

TEST_F(EffectSpawnerTest, ADebugRectangleIsCentredAndTakesItsPaletteColourAndSize)
{
    _OBJECT* e = effectAt(0x8002, 100, 200, 0x314);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->fSubX, 90.0f);
    EXPECT_FLOAT_EQ(e->fSubY, 190.0f);
    EXPECT_EQ(fxStartColor(*e), 0xFFFFFF00u);
    EXPECT_EQ(fxEndColor(*e), 0xFFFFFF00u);
    EXPECT_EQ(e->sBoxWidth, 0x14);
    EXPECT_EQ(e->sBoxHeight, 0x14);
    EXPECT_EQ(handlerTable().find(int32_t(e->hDraw))->function, reinterpret_cast<GenericHandler>(&drawRectEffect));
    // A debug line ends at the point packed in the parameter; a circle takes its radius from it.
    _OBJECT* line = effectAt(0x8006, 10, 10, (300 << 18) | (400 << 4) | 2);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(fxWord(*line, kEffectSecondX), 300);
    EXPECT_EQ(fxWord(*line, kEffectSecondY), 400);
    EXPECT_EQ(fxStartColor(*line), 0xFF0000FFu);
    EXPECT_EQ(line->timers[0].period, 750);
    _OBJECT* circle = effectAt(0x800D, 10, 10, (40 << 18) | (6 << 4) | 1);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(fxWord(*circle, kEffectSecondX), 40);
    EXPECT_EQ(fxWord(*circle, kEffectSecondY), 1);
    EXPECT_EQ(fxStartColor(*circle), 0xFFFFFFFFu) << "palette 6 has no colour";
}

TEST_F(EffectSpawnerTest, SmokeVariantsPickTheirShapeAndUnknownVariantsHaveNone)
{
    struct Case {
        int32_t variant;
        bool shape;
        uint32_t tint;
    };
    const Case cases[] = {{0, true, 0xFF404080}, {3, true, 0xFF808080}, {4, true, 0xFFFFFFFF},
                          {5, true, 0xFF101020}, {50, false, 0xFF404080}, {101, true, 0xFF404040}};
    for (const Case& c : cases) {
        _OBJECT* e = effectAt(0x8007, 100, 100, c.variant);
        ASSERT_NE(e, nullptr) << c.variant;
        EXPECT_EQ(e->hGfx[2] != 0, c.shape) << c.variant;
        EXPECT_EQ(fxStartColor(*e), c.tint) << c.variant;
        EXPECT_GE(fxWord(*e, kEffectRotation), 0);
        EXPECT_LT(fxWord(*e, kEffectRotation), 360);
    }
    // A grey byte sets the shade of variants 100 to 102.
    _OBJECT* grey = effectAt(0x8007, 100, 100, (0x55 << 8) | 100);
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(fxStartColor(*grey), 0xFF555555u);
}

TEST_F(EffectSpawnerTest, AboveTheObjectLimitNoEffectIsMadeButTheHostStillSends)
{
    setOtaoMirroring(true);
    while (hostWorld.mainUsed.lObjectCnt <= kEffectPoolLimit)
        ASSERT_NE(createMainObject(hostWorld, 1, 0, 10, 10), nullptr);
    const int32_t count = hostWorld.mainUsed.lObjectCnt;
    EXPECT_FALSE(addOtao(100, 100, 0x8002, 0x314));
    EXPECT_EQ(hostWorld.mainUsed.lObjectCnt, count);
    EXPECT_EQ(hostOpcodes(), (std::vector<uint16_t>{NETMSG_ADDOTAO_PARAM}));
    // At the limit itself effects are made again.
    deleteObject(hostWorld, newest(hostWorld)->sObjNr, &hostWorld.mainUsed, &hostWorld.mainFree);
    ASSERT_EQ(hostWorld.mainUsed.lObjectCnt, kEffectPoolLimit);
    EXPECT_TRUE(addOtao(100, 100, 0x8002, 0x314));
    EXPECT_EQ(hostWorld.mainUsed.lObjectCnt, kEffectPoolLimit + 1);
}

TEST_F(EffectSpawnerTest, TheHostMirrorsCallsAndParentsOnlyWithTheSwitchOnAndNeverTexts)
{
    _OBJECT* parent = createMainObject(hostWorld, 1, 1, 50, 50);
    ASSERT_NE(parent, nullptr);
    netmsgWrite(p.host, NetStream::Scheduled, NetMsg<NETMSG_ADDOBJECT>{parent->sObjNr, parent->lUniqueId, 1, 1, 50, 50, 0});
    deliver();
    ASSERT_NE(clientOf(parent->sObjNr), nullptr);
    // Off at start: nothing is written.
    EXPECT_FALSE(otaoMirroring());
    addOtao(100, 100, 0x8001, kOtaoNoParam);
    EXPECT_TRUE(hostOpcodes().empty());
    setOtaoMirroring(true);
    setOtaoParent(parent);
    addOtao(100, 100, 0x8001, kOtaoNoParam);
    addOtao(120, 100, 0x8002, 0x314);
    addOtaoText(100, 100, "hello");
    setOtaoBroadcast(false);
    addOtao(100, 100, 0x8001, 1);
    setOtaoBroadcast(true);
    EXPECT_EQ(hostOpcodes(), (std::vector<uint16_t>{NETMSG_SETOTAOPARENT, NETMSG_ADDOTAO, NETMSG_ADDOTAO_PARAM}));
    EXPECT_EQ(pendingOtaoTexts(), 0) << "the text went to its effect";
    const int32_t clientBefore = clientWorld.mainUsed.lObjectCnt;
    deliver();
    EXPECT_EQ(clientWorld.mainUsed.lObjectCnt, clientBefore + 2);
    _OBJECT* rect = newest(clientWorld);
    EXPECT_FLOAT_EQ(rect->fSubX, 110.0f);
    EXPECT_EQ(rect->sBoxWidth, 0x14);
    EXPECT_EQ(rect->parentRef.sObjNr, clientOf(parent->sObjNr)->sObjNr);
    EXPECT_EQ(rect->parentRef.lUniqueId, clientOf(parent->sObjNr)->lUniqueId);
}

TEST_F(EffectSpawnerTest, ATextEffectShowsItsTextAndFreesItsTableEntry)
{
    const int32_t before = hostWorld.mainUsed.lObjectCnt;
    ASSERT_TRUE(addOtaoText(10, 20, "-25"));
    ASSERT_TRUE(addOtaoText(10, 20, "-7"));
    ASSERT_EQ(hostWorld.mainUsed.lObjectCnt, before + 2);
    _OBJECT* e = newest(hostWorld);
    ASSERT_NE(fxText(*e), nullptr);
    EXPECT_EQ(*fxText(*e), "-7");
    EXPECT_FLOAT_EQ(fxVelocity(*e)[1], -30.0f);
    EXPECT_EQ(pendingOtaoTexts(), 0);
    // A parameter that names no entry shows an empty text; nothing is read outside the table.
    _OBJECT* bare = effectAt(0x8005, 10, 20, 12345);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(*fxText(*bare), "");
    // A text refused (dedicated server) frees its entry too.
    shell.dedicated = true;
    EXPECT_FALSE(addOtaoText(10, 20, "x"));
    EXPECT_EQ(pendingOtaoTexts(), 0);
}

TEST_F(EffectSpawnerTest, ADedicatedServerMakesNoEffectButStillMirrors)
{
    shell.dedicated = true;
    setOtaoMirroring(true);
    const int32_t before = hostWorld.mainUsed.lObjectCnt;
    EXPECT_FALSE(addOtao(100, 100, 0x8009, 0x10000));
    EXPECT_EQ(hostWorld.mainUsed.lObjectCnt, before);
    EXPECT_EQ(hostOpcodes(), (std::vector<uint16_t>{NETMSG_ADDOTAO_PARAM}));
}

TEST_F(EffectSpawnerTest, CullingToTheViewSuppressesEffectsFarOutside)
{
    setOtaoCullToView(true);
    EXPECT_TRUE(addOtao(800 + 256, 300, 0x8001));
    EXPECT_FALSE(addOtao(800 + 257, 300, 0x8001));
    EXPECT_FALSE(addOtao(100, -257, 0x8001));
    setOtaoCullToView(false);
    EXPECT_TRUE(addOtao(5000, 300, 0x8001));
}

TEST_F(EffectSpawnerTest, AConfigurableEffectReadsItsVariantFromTheParameterCell)
{
    setOtaoParamRow(kParamRow);
    setOtaoAngleOffset(30);
    setOtaoPosOffset(5.0f, 6.0f, 7.0f);
    _OBJECT* e = effectAt(uint16_t(kEffectRow), 100, 200, (kParamColumn << 16) | 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(handlerTable().find(int32_t(e->hDraw))->function,
              reinterpret_cast<GenericHandler>(&drawAttachedParticle));
    EXPECT_NE(e->hProcess, 0u);
    EXPECT_EQ(fxStartColor(*e), 0xFF102030u);
    EXPECT_EQ(fxEndColor(*e), 0xFF405060u);
    EXPECT_EQ(fxWord(*e, kEffectBlendMode), 3);
    EXPECT_EQ(e->sDrawBias, 7);
    EXPECT_FLOAT_EQ(fxVelocity(*e)[1], -12.0f);
    EXPECT_EQ(fxLifetime(*e), 400);
    EXPECT_EQ(fxWord(*e, kEffectRotation), 30);
    EXPECT_FLOAT_EQ(e->fSubX, 105.0f);
    EXPECT_FLOAT_EQ(e->fSubY, 206.0f);
    EXPECT_FLOAT_EQ(e->fHeight, 7.0f);
    clearOtaoPosOffset();
    // A variant or column outside the cell reads 0 everywhere; a row without graphic makes nothing.
    _OBJECT* outside = effectAt(uint16_t(kEffectRow), 100, 200, (kParamColumn << 16) | 0x7FFF);
    ASSERT_NE(outside, nullptr);
    EXPECT_FLOAT_EQ(fxVelocity(*outside)[1], 0.0f);
    _OBJECT* noColumn = effectAt(uint16_t(kEffectRow), 100, 200, int32_t(0x7FFF0001));
    ASSERT_NE(noColumn, nullptr);
    EXPECT_EQ(fxLifetime(*noColumn), 1000) << "no cell: a second";
    _OBJECT* bare = effectAt(uint16_t(kEffectRow), 100, 200, kOtaoNoParam);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(fxLifetime(*bare), 1000);
    EXPECT_EQ(effectAt(uint16_t(kParamRow), 100, 200, 0), nullptr);
    EXPECT_EQ(effectAt(0x8008, 100, 200, 0), nullptr);
}

}  // namespace
