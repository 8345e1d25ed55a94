// Tests of the building grid: its size, the row search of reads, marking and freeing a building's
// cells by tile commands, and the mirroring of every host change as one message.
#include <gtest/gtest.h>

#include <vector>

#include "commands/protocol/netmsgcatalogue.h"
#include "commands/protocol/netmsgdispatcher.h"
#include "commands/protocol/netmsgids.h"
#include "commands/protocol/netmsglayer.h"
#include "map/buildgrid/buildinggrid.h"
#include "map/level/leveldata.h"
#include "map/level/levelmap.h"
#include "map/level/leveltilecommands.h"
#include "map/tilegroups/tilegroup.h"
#include "map/tiles/tile.h"
#include "objects/messages/objectmessages.h"
#include "zqgen_lib/geometry/geometry.h"
#include "zqgen_lib/io/littleendian.h"

namespace zq {
namespace {

// Exercises the building grid through its global functions, its own methods and the tile commands,
// with a real message layer behind a fake IObjectMessages. The host and client flags of the fake
// choose the role; on a host each changed cell is written to the scheduled stream, from where the
// tests decode it. The fixture registers both the fake and the grid, so a test has to create the
// grid at its own size before using it.
class Messages : public IObjectMessages {
public:
    bool host = false;
    bool client = false;
    CNetMsgLayer layer;
    bool isHost() const override { return host; }
    bool isClient() const override { return client; }
    void announceObject(const _OBJECT&, int16_t, int16_t, int16_t, int16_t, int16_t) override {}
    void deleteObjectMessage(const _OBJECT&) override {}
    void forgetHostObject(int16_t) override {}
    CNetMsgLayer* messageLayer() override { return &layer; }
};

class BuildingGridTest : public ::testing::Test {
protected:
    BuildingGridTest()
    {
        // Both globals point at members of this fixture; the destructor clears them again before
        // those members are destroyed.
        setObjectMessages(&messages);
        setBuildingGrid(&grid);
    }
    ~BuildingGridTest() override
    {
        setBuildingGrid(nullptr);
        setObjectMessages(nullptr);
    }

    // A 64 x 32 tile on the sheet at (x, y).
    _TILE* tileAt(int16_t x, int16_t y)
    {
        // The tiles are held by unique_ptr, so the raw pointers given to groups stay valid when
        // the vector grows. Numbers start at 1.
        tiles.push_back(std::make_unique<_TILE>(makeImageTile(int32_t(tiles.size()) + 1, 64, 32, false)));
        tiles.back()->x = x;
        tiles.back()->y = y;
        return tiles.back().get();
    }

    // The messages written to the scheduled stream: {opcode, x, y, value} each.
    std::vector<std::vector<int32_t>> written() const
    {
        const NetMsgWriteBuffer& buffer = messages.layer.buffer(NetStream::Scheduled);
        std::vector<std::vector<int32_t>> out;
        // A message takes 12 bytes: opcode 2, x 4, y 4, value 2. The stream starts with a header,
        // which is skipped. The value is read back as signed, so a stored 0xFFFF would show as -1.
        for (int32_t at = kNetMsgHeaderSize; at + 12 <= buffer.length; at += 12) {
            const uint8_t* m = buffer.bytes.data() + at;
            out.push_back({getLE16(m), int32_t(getLE32(m + 2)), int32_t(getLE32(m + 6)), int16_t(getLE16(m + 10))});
        }
        return out;
    }

    Messages messages;
    CBuildingGrid grid;
    std::vector<std::unique_ptr<_TILE>> tiles;
};

TEST_F(BuildingGridTest, AFreshGridCoversTheMapWithFreeCells)
{
    // One cell more than the map needs is kept on each axis: 4096 / 64 + 1 = 65 and 2048 / 32 + 1
    // = 65. The last point below lies outside the map and still reads as free.
    bgridCreate(4096, 2048);
    EXPECT_EQ(grid.cells().getWidth(), 65);
    EXPECT_EQ(grid.cells().getHeight(), 65);
    for (const auto& [x, y] : {std::pair{0, 0}, {4095, 2047}, {2000, 1000}, {-50, 99999}})
        EXPECT_EQ(bgridGetAt(x, y), kBuildGridFree) << x << "," << y;
}

TEST_F(BuildingGridTest, ReadsSearchTheRowForTheSameBuildingOnBothSides)
{
    grid.create(2048, 1024);
    const int32_t x = 1000, y = 500;
    // getAt does not start from the plain cell of the point but from this snapped one, so the test
    // derives its column and row in the same way.
    const int32_t* snapped = snapToCellEdgeMid(128, 64, x, y);
    const int32_t c = snapped[0] / 64, r = snapped[1] / 32;
    // The cell itself is free, but 7 stands three cells to the left and nine to the right, so the
    // point counts as lying inside building 7.
    grid.cells().set(c - 3, r, 7);
    grid.cells().set(c + 9, r, 7);
    EXPECT_EQ(grid.getAt(x, y), 7);
    grid.cells().set(c + 9, r, 8);  // different buildings: only the left neighbour counts
    EXPECT_EQ(grid.getAt(x, y), kBuildGridFree);
    // A direct left neighbour decides alone: 4 is answered although the right side holds 8.
    grid.cells().set(c - 1, r, 4);
    EXPECT_EQ(grid.getAt(x, y), 4);
    grid.cells().set(c - 1, r, 0xFFFF);
    grid.cells().set(c + 9, r, 0xFFFF);
    grid.cells().set(c + 10, r, 7);  // ten cells away: too far
    EXPECT_EQ(grid.getAt(x, y), kBuildGridFree);
    // A number in the cell itself wins over whatever the row search would find.
    grid.cells().set(c, r, 2);
    EXPECT_EQ(grid.getAt(x, y), 2);
}

TEST_F(BuildingGridTest, DeletingABuildingLeavesItsNeighboursCells)
{
    grid.create(1024, 1024);
    CLevelMap map;
    CLevelData level(map);
    CLevelTileCommands commands(level, grid);
    CTileGroup first("first"), second("second"), script("script"), complex("Complex_x");
    first.addTile(tileAt(0, 0));
    first.addTile(tileAt(64, 0));
    second.addTile(tileAt(64, 0));  // overlaps the first's second tile
    second.addTile(tileAt(128, 0));
    for (CTileGroup* sub : {&first, &second, &script}) {
        complex.subGroups.push_back(sub);
        sub->parent = &complex;
    }
    // The tiles are placed relative to (256, 128) and marked with owner 5. A tile's middle picks
    // its cell, so the first one lands at (256 + 32, 128 + 16).
    commands.context = {256, 128, 5, 0};
    EXPECT_TRUE(CTileCommands::execute(commands, script, "INSERTINTOBUILDGRID Complex_x/first", 0));
    commands.context.owner = 6;
    // The second group overwrites the shared cell at offset 96, which then holds 6 instead of 5.
    EXPECT_TRUE(CTileCommands::execute(commands, script, "INSERTINTOBUILDGRID Complex_x/second", 0));
    EXPECT_EQ(grid.cellAt(256 + 32, 128 + 16), 5);
    EXPECT_EQ(grid.cellAt(256 + 96, 128 + 16), 6);
    EXPECT_EQ(grid.cellAt(256 + 160, 128 + 16), 6);

    commands.context.owner = 5;
    // Deleting frees a cell only while it still holds the owner's number. The shared cell holds 6,
    // so it survives the removal of 5.
    EXPECT_TRUE(CTileCommands::execute(commands, script, "DELETEFROMBUILDGRID Complex_x/first", 0));
    EXPECT_EQ(grid.cellAt(256 + 32, 128 + 16), kBuildGridFree);
    EXPECT_EQ(grid.cellAt(256 + 96, 128 + 16), 6);
    EXPECT_EQ(grid.cellAt(256 + 160, 128 + 16), 6);
    // The groups are locals and complex, declared last, is destroyed first. The links are undone
    // by hand so that no sub-group is left with a pointer to a dead parent.
    for (CTileGroup* sub : {&first, &second, &script})
        sub->parent = nullptr;
    complex.subGroups.clear();
}

TEST_F(BuildingGridTest, EveryHostChangeIsOneMessageAndClientsApplyWhatArrives)
{
    grid.create(1024, 1024);
    CTileGroup group("g");
    group.addTile(tileAt(0, 0));
    group.addTile(tileAt(64, 0));
    messages.host = true;
    // The last argument is the value a cell must hold to be changed. Here free cells become 3, and
    // each sends the middle of its tile: 100 + 32 and 200 + 16 for the first.
    grid.markTiles(group, 3, 100, 200, kBuildGridFree);
    EXPECT_EQ(written(), (std::vector<std::vector<int32_t>>{{NETMSG_SETBUILDGRID, 100 + 32, 200 + 16, 3},
                                                            {NETMSG_SETBUILDGRID, 100 + 96, 200 + 16, 3}}));
    grid.markTiles(group, kBuildGridFree, 100, 200, 9);  // holds 3, not 9: nothing changes
    EXPECT_EQ(written().size(), 2u);

    // A client applies the message and sends nothing.
    std::vector<uint8_t> msg(written().size() ? 12 : 0);
    const NetMsgWriteBuffer& buffer = messages.layer.buffer(NetStream::Scheduled);
    // The first message is copied out before reset empties the stream; afterwards anything in
    // written() would have come from the client.
    std::copy_n(buffer.bytes.data() + kNetMsgHeaderSize, 12, msg.begin());
    messages.layer.reset(NetStream::Scheduled);
    messages.host = false;
    messages.client = true;
    // A fresh grid drops the 3 the host wrote, so the value read at the end can only come from the
    // message.
    grid.create(1024, 1024);
    CNetMsgDispatcher dispatcher;
    RegisterBuildGridMessageActions(dispatcher);
    NetMsgContext ctx{messages.layer, msg.data(), int32_t(msg.size()), -1, true, nullptr};
    dispatcher.action(NetFamily::Client, NETMSG_SETBUILDGRID)(ctx);
    EXPECT_EQ(grid.cellAt(132, 216), 3);
    EXPECT_TRUE(written().empty());
}

}  // namespace
}  // namespace zq
