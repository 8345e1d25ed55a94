#pragma once
// CLevelTileCommands: the tile commands as they change the running level: groups placed, cleared
// and toggled on the level data, building-grid cells marked for the owning building, the minimap
// refreshed over what changed. The objects of a complex ("ADDOBJECTS") and the removal requests
// handed to the owning building ("REMOVEGROUP") go through the object commands the buildings
// install, and so do the fade-outs ("FADEOUTGROUP"). The running level installs one of these.

#include "map/tilegroups/tilecommands.h"

#include <cstdint>

namespace zq {

class CBuildingGrid;
class CLevelData;

// What the buildings do for the tile commands that reach objects.
class ITileObjectCommands {
public:
    virtual ~ITileObjectCommands() = default;
    // "ADDOBJECTS": the objects of the path group, whose top-left stands at map point (x, y).
    virtual void addObjects(const TileCommandCall& call, int32_t x, int32_t y) = 0;
    // "REMOVEGROUP": runs the owning object's process handler once (the request is installed).
    virtual void runOwner(int16_t owner) = 0;
    // "FADEOUTGROUP": the group, whose top-left stands at map point (x, y), grows onto the map over
    // the call's duration (an object that raises its cells' effect level step by step).
    virtual void fadeOutGroup(const TileCommandCall& call, int32_t x, int32_t y)
    {
        (void)call;
        (void)x;
        (void)y;
    }
};
void setTileObjectCommands(ITileObjectCommands* commands);

// Refreshes the minimap over the cells [column, column + columns) x [row, row + rows); the game
// installs it when it draws a minimap (not on a dedicated server).
using TileCommandMinimapRefresh = void (*)(int32_t column, int32_t row, int32_t columns, int32_t rows);
void setTileCommandMinimapRefresh(TileCommandMinimapRefresh refresh);
TileCommandMinimapRefresh tileCommandMinimapRefresh();

// The removal request of a running "REMOVEGROUP": mode 2 while the owner's handler runs, else 0
// (the building update stops while it is not 0); the group, its map point and the command value.
struct TileCommandRequest {
    int32_t mode = 0;
    CTileGroup* group = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t value = 0;
};
inline constexpr int32_t kTileRequestRemoveGroup = 2;
const TileCommandRequest& tileCommandRequest();
// Sets the request from outside a command (tests of the buildings' gate).
void setTileCommandRequest(const TileCommandRequest& request);

class CLevelTileCommands : public ITileCommandHost {
public:
    CLevelTileCommands(CLevelData& level, CBuildingGrid& grid) : m_level(level), m_grid(grid) {}

    const TileCommandContext& tileCommandContext() const override { return context; }
    void runTileCommand(const TileCommandCall& call) override;

    CLevelData& level() { return m_level; }

    TileCommandContext context;

private:
    // Places or toggles the group with value as the current tile set and the call's override effect.
    void placeGroup(const TileCommandCall& call, bool toggle);
    void refreshMinimap(const TileCommandCall& call);

    CLevelData& m_level;
    CBuildingGrid& m_grid;
};

// The running level's tile commands; null before a level is loaded.
CLevelTileCommands* currentTileCommands();
void setCurrentTileCommands(CLevelTileCommands* commands);

}  // namespace zq
