#pragma once
// CLevelTileCommands: the tile commands as they change the running level: groups placed, cleared
// and toggled on the level data, building-grid cells marked for the owning building. Removal
// requests, fade-outs and the objects of a complex belong to the buildings and their effects, which
// install their own handling; here they do nothing.

#include "map/tilegroups/tilecommands.h"

namespace zq {

class CBuildingGrid;
class CLevelData;

class CLevelTileCommands : public ITileCommandHost {
public:
    CLevelTileCommands(CLevelData& level, CBuildingGrid& grid) : m_level(level), m_grid(grid) {}

    const TileCommandContext& tileCommandContext() const override { return context; }
    void runTileCommand(const TileCommandCall& call) override;

    TileCommandContext context;

private:
    // Places or toggles the group with value as the current tile set and the call's override effect.
    void placeGroup(const TileCommandCall& call, bool toggle);

    CLevelData& m_level;
    CBuildingGrid& m_grid;
};

}  // namespace zq
