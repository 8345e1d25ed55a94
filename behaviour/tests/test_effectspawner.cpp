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
#include "behaviour/drawing/attachpoint.h"
#include "behaviour/drawing/objectdraw.h"
#include "behaviour/effects/fxswitches.h"
#include "behaviour/party/party.h"
#include "commands/session/localparty.h"
#include "gfx/engine/gfxpipecmd.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/meshes/meshes.h"
#include "objects/orders/cmdgroups.h"
#include "objects/processing/objectprocessing.h"
#include "objects/records/objext.h"
#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/zqgapi_bm.h"
#include "zqgen_lib/time/gametime.h"
#include "objects/world/effectrecords.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/resources/resptrlist.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace zq;

namespace {

constexpr int16_t kEffectRow = 300;
constexpr int16_t kParamRow = 301;
constexpr int16_t kParamColumn = 50;
// A configurable effect whose graphic has 32 frames, and the parameter column of its variants.
constexpr int16_t kTurningRow = 302;
constexpr int16_t kTurningColumn = 51;
// A type whose effect column names the configurable effect.
constexpr int16_t kEmitterType = 303;
constexpr int16_t kEmitterColumn = 274;
constexpr uint32_t kGrey = 0xFFB0B0B0;
constexpr uint32_t kDark = 0xFF404040;
constexpr uint32_t kClear = 0x20101010;

// A mesh list of `frames` parts registered under the name (once per process: the effect layer
// keeps what it resolved), its first part centred on the point.
void registerShape(const char* name, int32_t frames, float x, float y, float z)
{
    if (g_resMeshes.findResource(name))
        return;
    // Kept for the whole process: the effect layer's names may still point at them.
    static std::vector<std::unique_ptr<CMeshes>>& kept = *new std::vector<std::unique_ptr<CMeshes>>();
    kept.push_back(std::make_unique<CMeshes>());
    CMeshes* set = kept.back().get();
    for (int32_t i = 0; i < frames; ++i)
        set->meshes.push_back(std::make_unique<CMesh>());
    set->meshes[0]->fCenterX = x;
    set->meshes[0]->fCenterY = y;
    set->meshes[0]->fCenterZ = z;
    set->strName.setName(name);
    g_resMeshes.add(name, set);
}

// The 18 values of one variant: k -> cell (the rest 0).
std::vector<CIdbWriterCell> variant(std::vector<std::pair<int32_t, CIdbWriterCell>> values)
{
    std::vector<CIdbWriterCell> cells(18, CIdbWriterCell::makeLong(0));
    for (auto& [k, cell] : values)
        cells[size_t(k)] = std::move(cell);
    return cells;
}

CIdbWriterCell longs(std::vector<int32_t> values)
{
    std::vector<CIdbWriterCell> cells;
    for (int32_t v : values)
        cells.push_back(CIdbWriterCell::makeLong(v));
    return CIdbWriterCell::makeList(cells);
}

CIdbWriterCell floats(std::vector<float> values)
{
    std::vector<CIdbWriterCell> cells;
    for (float v : values)
        cells.push_back(CIdbWriterCell::makeFloat(v));
    return CIdbWriterCell::makeList(cells);
}

std::vector<CIdbWriterCell> operator+(std::vector<CIdbWriterCell> a, const std::vector<CIdbWriterCell>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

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
        fillDirectionTables();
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
        // The turning effect's variants: 0 three colours and four sizes (the fourth the middle
        // point) over 3.2 s; 1 a random pick of two colours; 2 a follower of its parent that stays
        // attached, 3 the same on the ground, 4 a follower that does not stay; 5 the direction of
        // travel, 6 the direction of speed; 7 a follower turning with its parent's drive direction,
        // 8 one turning with its aim direction, 9 one at its parent's group's point.
        registerShape("TestTurning32", 32, -55.0f, 0.0f, 0.0f);
        table.setText(kTurningRow, 170, "TestTurning32");
        const auto life = [](int32_t ms) { return std::pair{16, CIdbWriterCell::makeLong(ms)}; };
        const auto mode = [](int32_t m) { return std::pair{3, CIdbWriterCell::makeLong(m)}; };
        const auto stay = std::pair{11, CIdbWriterCell::makeLong(1)};
        table.setCell(kParamRow, kTurningColumn,
                      CIdbWriterCell::makeList(
                          variant({{5, longs({int32_t(kGrey), int32_t(kDark), int32_t(kClear)})},
                                   {7, floats({0.5f, 2.0f, 1.0f, 0.25f})},
                                   {9, CIdbWriterCell::makeLong(3200)},
                                   life(3200)}) +
                          variant({{5, longs({int32_t(kGrey), int32_t(kDark)})}, {6, CIdbWriterCell::makeLong(1)}}) +
                          variant({mode(1), stay, life(5000)}) + variant({mode(4), stay, life(5000)}) +
                          variant({mode(1), life(5000)}) + variant({mode(8), life(5000)}) +
                          variant({mode(9), life(5000)}) + variant({mode(2), stay, life(5000)}) +
                          variant({mode(3), stay, life(5000)}) + variant({mode(10), stay, life(5000)})));
        // The parents' part table: channel 2 is turned by the aim direction (a turret), channel 1
        // by the drive direction.
        table.set(1, 242, {0, 2, 1, 1, 1, 0});
        // A type's effect column: one entry naming the turning effect with a life of 700 ms, a
        // colour of its own and the follower's attachment, one (weight 0) with value 11 set, made
        // without the attachment step.
        std::vector<CIdbWriterCell> entry = variant({{0, CIdbWriterCell::makeLong(1)},
                                                     {1, CIdbWriterCell::makeLong(kTurningRow)},
                                                     {5, longs({int32_t(kDark)})},
                                                     {9, CIdbWriterCell::makeLong(700)},
                                                     mode(1), life(700)});
        std::vector<CIdbWriterCell> detached = entry;
        detached[0] = CIdbWriterCell::makeLong(0);
        detached[11] = CIdbWriterCell::makeLong(2);
        table.setCell(kEmitterType, kEmitterColumn, CIdbWriterCell::makeList(entry + detached));
        table.load();
    }
    void TearDown() override
    {
        if (m_fog) {
            g_parties[1].pFowMap.reset();
            g_parties[1].bActive = m_partyActive;
            setLocalParty(m_localParty);
        }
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

    // The local party 1 with a fog map that hides the whole level.
    void fogEverything()
    {
        m_fog = true;
        m_localParty = getLocalParty();
        // An active party: its first object does not make it anew (with the level's size for its
        // fog, which this world has none of).
        m_partyActive = g_parties[1].bActive;
        g_parties[1].bActive = 1;
        g_parties[1].pFowMap = std::make_unique<CFOWMap>(2048, 2048);
        setLocalParty(1);
        ASSERT_NE(partyFowMap(1), nullptr);
    }
    _OBJECT* turning(int16_t x, int16_t y, int32_t v)
    {
        setOtaoParamRow(kParamRow);
        return effectAt(uint16_t(kTurningRow), x, y, (kTurningColumn << 16) | v);
    }

    test::FakeShell shell;
    bool m_fog = false;
    int16_t m_localParty = 0;
    decltype(_PARTY::bActive) m_partyActive = 0;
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

// An effect (which a dedicated server never makes) takes a record and a unique id of the effects'
// own: the world's next object gets the number and unique id it gets where no effect is shown, and
// the effect's record goes back to the effects' free records.
TEST_F(EffectSpawnerTest, AnEffectLeavesTheWorldsRecordNumbersAndUniqueIds)
{
    const int32_t ids = hostWorld.uniqueIdCounter;
    _OBJECT* const nextFree = getFirstObjectPtr(&hostWorld.mainFree);
    _OBJECT* e = effectAt(0x8002, 100, 200, 0x314);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(isEffectRecordNumber(e->sObjNr));
    EXPECT_GE(e->lUniqueId, kFirstEffectUniqueId);
    EXPECT_EQ(hostWorld.uniqueIdCounter, ids);
    EXPECT_EQ(getFirstObjectPtr(&hostWorld.mainFree), nextFree);
    _OBJECT* unit = createMainObject(hostWorld, 1, 0, 10, 10);
    ASSERT_EQ(unit, nextFree);
    EXPECT_EQ(unit->lUniqueId, ids);
    deleteObject(hostWorld, e->sObjNr, &hostWorld.mainUsed, &hostWorld.mainFree);
    EXPECT_TRUE(isInObjectPtrs(&effectFreeRecords(hostWorld), e));
    EXPECT_FALSE(isInObjectPtrs(&hostWorld.mainFree, e));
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

namespace {

TEST_F(EffectSpawnerTest, AConfigurableEffectTurnsThroughItsShapesFramesAndFadesThroughThreeColours)
{
    _OBJECT* e = turning(100, 200, 0);
    ASSERT_NE(e, nullptr);
    // 32 frames over 3.2 s: 100 ms a frame, played once.
    const _ANIMCNT& a = e->animChannels[0];
    EXPECT_EQ(a.sFirst, 0);
    EXPECT_EQ(a.sLast, 31);
    EXPECT_EQ(a.sFrameTime, 100);
    stepAttachedParticle(*e, 0);
    stepAttachedParticle(*e, 450);
    EXPECT_EQ(a.sAnimCnt, 4);
    EXPECT_FALSE(e->bDeleted);
    // Three colours: the second at the middle of the life, the third at its end.
    struct Case {
        float t;
        uint32_t colour;
        float size;
    };
    const Case cases[] = {{0.0f, kGrey, 0.5f}, {0.25f, fxColorAt(0, kGrey, kDark, 0.5f), 2.0f},
                          {0.5f, kDark, 2.0f - 1.0f / 3.0f}, {1.0f, kClear, 1.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(particleColorAt(*e, c.t), c.colour) << c.t;
        EXPECT_NEAR(particleSizeAt(*e, c.t), c.size, 1e-4f) << c.t;
    }
    // A random pick of two colours keeps the one it drew for its whole life.
    _OBJECT* picked = turning(100, 200, 1);
    ASSERT_NE(picked, nullptr);
    const uint32_t first = particleColorAt(*picked, 0.0f);
    EXPECT_TRUE(first == kGrey || first == kDark);
    EXPECT_EQ(particleColorAt(*picked, 0.7f), first);
    EXPECT_EQ(particleSizeAt(*picked, 0.7f), 1.0f) << "no sizes: scale 1";
}

TEST_F(EffectSpawnerTest, AShockWaveAndAConfigurableEffectArePlacedByTheFirstPartOfTheirShape)
{
    // The shock wave's first part sits 100 right, 40 up and 11.76 high: 10 and -(40 + 20) / 2 / 10.
    registerShape("fx_shockwave01", 33, 100.0f, 40.0f, 11.76f);
    _OBJECT* wave = effectAt(0x810F, 300, 300, (90 << 16) | 7);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->sAnchorX, 10);
    EXPECT_EQ(wave->sAnchorY, -3);
    EXPECT_EQ(fxWord(*wave, kEffectRotation), 90);
    EXPECT_EQ(fxWord(*wave, kEffectRotationTo), 7);
    EXPECT_EQ(wave->sDrawBias, 512);
    // The configurable effect's part 55 to the left; a row whose graphic is not loaded has none.
    _OBJECT* e = turning(100, 200, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->sAnchorX, -5);
    EXPECT_EQ(e->sAnchorY, 0);
    setOtaoParamRow(kParamRow);
    _OBJECT* bare = effectAt(uint16_t(kEffectRow), 100, 200, (kParamColumn << 16) | 1);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->sAnchorX, 0);
    EXPECT_EQ(bare->sAnchorY, 0);
}

TEST_F(EffectSpawnerTest, AFollowerTakesItsParentsPointAndHeightAndMovesWithIt)
{
    _OBJECT* parent = createMainObject(hostWorld, 1, 1, 50, 60);
    ASSERT_NE(parent, nullptr);
    parent->fSubX = 50.5f;
    parent->fSubY = 60.25f;
    parent->fHeight = 8.0f;
    setOtaoParent(parent);
    struct Case {
        int32_t variant;
        bool keeps;        // stays attached: follows the parent
        float height;      // at the start
        float heightAfter; // after the parent rose by 4
    };
    const Case cases[] = {{2, true, 8.0f, 12.0f}, {3, true, 0.0f, 0.0f}, {4, false, 8.0f, 8.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        parent->fSubX = 50.5f;
        parent->fSubY = 60.25f;
        parent->fHeight = 8.0f;
        _OBJECT* e = turning(50, 60, c.variant);
        ASSERT_NE(e, nullptr);
        EXPECT_FLOAT_EQ(e->fSubX, 50.5f);
        EXPECT_FLOAT_EQ(e->fSubY, 60.25f);
        EXPECT_FLOAT_EQ(e->fHeight, c.height);
        EXPECT_EQ(e->parentRef.isSet(), c.keeps);
        EXPECT_EQ(countOwnedEffects(*parent, 0) > 0, c.keeps);
        parent->fSubX += 10.0f;
        parent->fSubY += 5.0f;
        parent->fHeight += 4.0f;
        stepAttachedParticle(*e, 40);
        EXPECT_FLOAT_EQ(e->fSubX, c.keeps ? 60.5f : 50.5f);
        EXPECT_FLOAT_EQ(e->fSubY, c.keeps ? 65.25f : 60.25f);
        EXPECT_FLOAT_EQ(e->fHeight, c.heightAfter);
        e->bDeleted = 1;
    }
    // Mode 2 turns with the parent's drive direction; the follower goes with its parent.
    parent->sDriveDirection = 8;
    _OBJECT* turner = turning(50, 60, 7);
    ASSERT_NE(turner, nullptr);
    parent->sDriveDirection = 16;
    stepAttachedParticle(*turner, 40);
    EXPECT_EQ(fxWord(*turner, kEffectRotation), int16_t(CDirection32::dirToAngle(16)));
    parent->bDeleted = 1;
    stepAttachedParticle(*turner, 40);
    EXPECT_TRUE(turner->bDeleted);
    parent->bDeleted = 0;
    // Without the attachment step the effect neither takes the parent's point nor keeps it.
    setOtaoAttach(false);
    _OBJECT* free = turning(50, 60, 2);
    setOtaoAttach(true);
    ASSERT_NE(free, nullptr);
    EXPECT_FLOAT_EQ(free->fSubX, 50.0f);
    EXPECT_FALSE(free->parentRef.isSet());
}

TEST_F(EffectSpawnerTest, TheDirectionsOfTravelAndOfSpeedAreDegreesOfTheParentsDirectionAndMovement)
{
    _OBJECT* parent = createMainObject(hostWorld, 1, 1, 50, 60);
    ASSERT_NE(parent, nullptr);
    parent->sDriveDirection = 8;
    writeRecordView<float>(*parent, kMovementVectorX, 3.0f);
    writeRecordView<float>(*parent, kMovementVectorY, -4.0f);
    parent->fFlight[0] = 99.0f;  // a shot's start point: not the movement
    parent->fFlight[1] = 99.0f;
    setOtaoParent(parent);
    _OBJECT* travel = turning(50, 60, 5);
    ASSERT_NE(travel, nullptr);
    EXPECT_EQ(fxWord(*travel, kEffectRotation), int16_t(CDirection32::dirToAngle(8)));
    EXPECT_NE(fxWord(*travel, kEffectRotation), 8);
    EXPECT_EQ(fxWord(*travel, kEffectRotationTo), 8);
    _OBJECT* speed = turning(50, 60, 6);
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(fxWord(*speed, kEffectRotation), int16_t(CDirection32::vectorToAngle(3.0f, -4.0f)));
    EXPECT_EQ(fxWord(*speed, kEffectRotationTo), 0);
}

TEST_F(EffectSpawnerTest, AConfigurableEffectHiddenInFogWithoutAParentGoesAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(fogEverything());
    _OBJECT* hidden = turning(300, 300, 0);
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->bDeleted);
    _OBJECT* parent = createMainObject(hostWorld, 1, 1, 300, 300);
    setOtaoParent(parent);
    _OBJECT* attached = turning(300, 300, 0);
    ASSERT_NE(attached, nullptr);
    EXPECT_FALSE(attached->bDeleted) << "an effect with a parent stays";
    setOtaoParent(nullptr);
    partyFowMap(1)->revealCircle(1000, 300, 300, 400, false);
    _OBJECT* seen = turning(300, 300, 0);
    ASSERT_NE(seen, nullptr);
    EXPECT_FALSE(seen->bDeleted);
}

TEST_F(EffectSpawnerTest, AStartDelayHoldsMeshAndConfigurableEffectsBack)
{
    setOtaoStartDelay(60);
    _OBJECT* e = turning(100, 200, 0);
    _OBJECT* smoke = effectAt(0x8007, 100, 200, 0);
    _OBJECT* quad = effectAt(0x8009, 100, 200, 0x10000);
    setOtaoStartDelay(0);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(smoke, nullptr);
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(smoke->timers[0].period, 60);
    EXPECT_EQ(fxStartDelay(*quad), 60);
    stepAttachedParticle(*e, 40);
    EXPECT_EQ(e->sState, 1) << "still waiting";
    stepAttachedParticle(*e, 40);
    EXPECT_EQ(e->sState, 3);
}

TEST_F(EffectSpawnerTest, ATypesEffectEntryNamingAConfigurableEffectGivesItsOwnValuesAndIsNotMirrored)
{
    setOtaoMirroring(true);
    _OBJECT* owner = createMainObject(hostWorld, 1, kEmitterType, 400, 400);
    ASSERT_NE(owner, nullptr);
    owner->fSubX = 400.5f;
    const int32_t before = hostWorld.mainUsed.lObjectCnt;
    ASSERT_TRUE(do_fx_start(owner, kEmitterColumn, false));
    ASSERT_EQ(hostWorld.mainUsed.lObjectCnt, before + 2);
    std::vector<_OBJECT*> made;
    forEachObjectPtr(&hostWorld.mainUsed, [&](_OBJECT* o) {
        if (effectCode(*o) == uint16_t(kTurningRow))
            made.push_back(o);
        return 0;
    });
    ASSERT_EQ(made.size(), 2u);
    for (_OBJECT* e : made) {
        EXPECT_EQ(fxLifetime(*e), 700);
        EXPECT_EQ(fxStartColor(*e), kDark);
    }
    // The first took its owner's point; the second (value 11 set) was made without the
    // attachment step.
    if (made[0]->fSubX != 400.5f)
        std::swap(made[0], made[1]);
    EXPECT_FLOAT_EQ(made[0]->fSubX, 400.5f);
    EXPECT_FLOAT_EQ(made[1]->fSubX, 400.0f);
    EXPECT_EQ(made[0]->animChannels[0].sMode, 0);
    EXPECT_EQ(made[1]->animChannels[0].sMode, 1) << "value 11 is also the stay flag: the animation loops";
    EXPECT_TRUE(do_fx_isRunning(owner, kEmitterColumn));
    // Every peer starts its own: neither the effects nor their parent go to the peers.
    EXPECT_TRUE(hostOpcodes().empty());
}

// Attached particles as the program runs them: the tick's processing list steps them, the world's
// draw list draws them on a null device.
class AttachedParticleTest : public EffectSpawnerTest {
protected:
    void SetUp() override
    {
        EffectSpawnerTest::SetUp();
        if (HasFatalFailure())
            return;
        gapiSetReportSink([](const std::string&) {});
        engine = std::make_unique<CGfxEngineBrimel>(std::make_unique<zqgapi_bm_null>());
        ASSERT_EQ(engine->init(nullptr, false, 800, 600, 0, 0, false, 32, 1), 0);
        engine->setViewportFull();
        setEffectEngine(engine.get());
        setObjectDrawEngine(engine.get());
        setGameTime(1000);
    }
    void TearDown() override
    {
        hostWorld.deleteAllObjects();
        setObjectDrawEngine(nullptr);
        setEffectEngine(nullptr);
        engine.reset();
        gapiSetReportSink(nullptr);
        EffectSpawnerTest::TearDown();
    }
    // One tick of 40 ms over the world's processing list.
    void tick()
    {
        advanceGameTime(40);
        processObjectList(hostWorld, &hostWorld.cvpList, 0, 1);
    }
    // Where the world's draw list draws the last effect's mesh on the screen (none: not drawn).
    std::optional<std::pair<float, float>> drawnAt()
    {
        engine->beginPipe();
        drawObjectList(hostWorld, &hostWorld.drawList, false);
        std::optional<std::pair<float, float>> at;
        for (const CGfxPipeCmd* cmd : engine->pipe())
            if (cmd->sOpcode == GFXOP_DRAWMESHAT)
                at = std::pair{cmd->fX, cmd->fY};
        engine->endPipe();
        engine->clearPipe();
        return at;
    }
    std::unique_ptr<CGfxEngineBrimel> engine;
};

// A particle turning with its parent's aim (drive) direction stays on the part that direction
// turns: as the turret turns, the particle goes from the part's point of the old direction to that
// of the new one. A direction the particle does not follow moves nothing; a parent without a part
// of that direction moves nothing either.
TEST_F(AttachedParticleTest, AParticleOnATurretGoesWithTheTurretsPointAsItTurns)
{
    struct Case {
        const char* what;
        int32_t variant;
        int16_t type;     // the parent's type: 1 has the part table
        bool turnAim;     // the aim direction turns, else the drive direction
        int32_t channel;  // the part the particle should follow (-1 none)
    };
    const Case cases[] = {
        {"mode 3 on the aimed turret", 8, 1, true, 2},
        {"mode 2 on the driven hull", 7, 1, false, 1},
        {"mode 3 while only the hull turns", 8, 1, false, -1},
        {"mode 3 on a parent without a turret", 8, kEmitterType, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _OBJECT* parent = createMainObject(hostWorld, 1, c.type, 300, 200);
        ASSERT_NE(parent, nullptr);
        parent->fChannelOffsets[2][0] = 10.0f;  // the turret's muzzle
        parent->fChannelOffsets[2][1] = 4.0f;
        parent->fChannelOffsets[2][2] = 11.76f;
        parent->fChannelOffsets[1][0] = 20.0f;  // the hull's exhaust
        parent->fChannelOffsets[1][1] = -6.0f;
        parent->sAimDirection = parent->sAimDirectionWanted = 0;
        parent->sDriveDirection = parent->sDriveDirectionWanted = 0;
        setOtaoParent(parent);
        _OBJECT* e = turning(300, 200, c.variant);
        setOtaoParent(nullptr);
        ASSERT_NE(e, nullptr);
        tick();
        const float x0 = e->fSubX;
        const float y0 = e->fSubY;
        AttachPoint from;
        if (c.channel >= 0)
            from = do_obj_getAttachPoint(c.channel, 0, parent);
        // The parent turns and stays turned (its own handler runs in the same tick).
        if (c.turnAim)
            parent->sAimDirection = parent->sAimDirectionWanted = 8;
        else
            parent->sDriveDirection = parent->sDriveDirectionWanted = 8;
        tick();
        ASSERT_EQ(c.turnAim ? parent->sAimDirection : parent->sDriveDirection, 8);
        AttachPoint to;
        if (c.channel >= 0) {
            to = do_obj_getAttachPoint(c.channel, 8, parent);
            ASSERT_NE(std::pair(to.x, to.y), std::pair(from.x, from.y)) << "the case turns the part";
        }
        EXPECT_NEAR(e->fSubX - x0, to.x - from.x, 1e-3f);
        EXPECT_NEAR(e->fSubY - y0, to.y - from.y, 1e-3f);
        EXPECT_TRUE(drawnAt().has_value()) << "the world's draw list shows it";
        hostWorld.deleteAllObjects();
    }
}

// Mode 10: the particle stands at its parent's command group's point (the group's last position),
// and goes with it when the group's point moves; without a group it follows the parent itself.
TEST_F(AttachedParticleTest, AModeTenParticleStandsAtItsParentsGroupsPoint)
{
    _OBJECT* leader = createMainObject(hostWorld, 1, 1, 300, 200);
    _OBJECT* member = createMainObject(hostWorld, 1, 1, 340, 220);
    ASSERT_NE(leader, nullptr);
    ASSERT_NE(member, nullptr);
    appendToCmdGroup(member, leader, true, false, false);
    _OBJEXT* ext = getObjExt(member);
    ASSERT_NE(ext, nullptr);
    ASSERT_NE(squadListOf(member), nullptr);
    objExtSetLastPos(ext, 500, 400);
    setOtaoParent(member);
    _OBJECT* e = turning(340, 220, 9);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->fSubX, 500.0f);
    EXPECT_FLOAT_EQ(e->fSubY, 400.0f);
    objExtSetLastPos(ext, 520, 410);
    member->fSubX += 30.0f;  // the member's own moves do not count
    tick();
    EXPECT_FLOAT_EQ(e->fSubX, 520.0f);
    EXPECT_FLOAT_EQ(e->fSubY, 410.0f);
    const auto at = drawnAt();
    ASSERT_TRUE(at.has_value());
    // Alone, the particle follows its parent's map point.
    _OBJECT* loner = createMainObject(hostWorld, 1, 1, 100, 100);
    setOtaoParent(loner);
    _OBJECT* alone = turning(100, 100, 9);
    setOtaoParent(nullptr);
    ASSERT_NE(alone, nullptr);
    loner->fSubX += 12.0f;
    tick();
    EXPECT_FLOAT_EQ(alone->fSubX, objectMapX(*loner));
    EXPECT_FLOAT_EQ(alone->fSubY, objectMapY(*loner));
}

}  // namespace
