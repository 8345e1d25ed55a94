#pragma once
// The building-grid neighbour update: when a building has been placed, idle squads standing close
// to it (the 5 x 5 opsid-grid cells around it) are told to dodge it. The squad questions and the
// dodge order belong to the squad code, which installs them; until then no squad is idle.

#include <cstdint>

namespace zq {

struct _OBJECT;

class IBuildGridSquads {
public:
    virtual ~IBuildGridSquads() = default;
    virtual bool isIdle(_OBJECT&) { return false; }
    virtual void getCenter(_OBJECT&, int32_t& x, int32_t& y) { x = y = 0; }
    virtual int32_t getWidth(_OBJECT&) { return 0; }
    virtual int32_t getDepth(_OBJECT&) { return 0; }
    virtual void addDodgeBuildings(_OBJECT&) {}
};

// Installs the squad code's answers (null: none idle). The caller keeps ownership.
void setBuildGridSquads(IBuildGridSquads* squads);

// Runs the update for a building just placed: for each object filed under an opsid in the 5 x 5
// opsid-grid cells around it whose squad is idle and whose squad centre lies within half the
// squad's larger side plus the building type's clearance (column 441) of the building.
void onCBuildGridInsert(_OBJECT& building);

}  // namespace zq
