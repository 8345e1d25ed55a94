#pragma once
// The tile-group animation tables of the types: a type's up to three tile groups (item-database
// column 351) serve channels 0, 1 and 2, and frame f of a channel is tile f of its group.

#include "behaviour/buildings/tganimstates.h"

namespace zq {

class CTypeTgAnimTables : public ITgAnimTables {
public:
    bool hasTable(int16_t type) const override;
    _TILE* piece(int16_t type, int32_t channel, int32_t frame) const override;
    int16_t slot(int16_t type, int32_t channel) const override;
};

// Installs the types' tables for the tile-group animation (at level start).
void InstallTypeTgAnimTables();

}  // namespace zq
