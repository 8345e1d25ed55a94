// The squad answers of the building-grid neighbour update.
#include "behaviour/squads/buildgridsquads.h"

#include "behaviour/squads/squads.h"
#include "commands/orders/groupcmdutils.h"
#include "map/buildgrid/buildgridneighbours.h"

namespace zq {

namespace {

// Adapts the squad functions to the interface through which the building-grid update asks about
// squads. Each call passes on the object's address, and InstallBuildGridSquads registers the one
// instance.
class CBuildGridSquads : public IBuildGridSquads {
public:
    bool isIdle(_OBJECT& object) override { return do_squad_isIdle(&object); }
    void getCenter(_OBJECT& object, int32_t& x, int32_t& y) override
    {
        float fx = 0.0f;
        float fy = 0.0f;
        do_squad_getCenter(&object, fx, fy);
        // The conversion drops the fraction towards zero, so a centre of 12.9 becomes 12.
        x = int32_t(fx);
        y = int32_t(fy);
    }
    int32_t getWidth(_OBJECT& object) override { return do_squad_getWidth(&object); }
    int32_t getDepth(_OBJECT& object) override { return do_squad_getDepth(&object); }
    void addDodgeBuildings(_OBJECT& object) override { CGroupCmdUtils::addDodgeBuildings(&object); }
};

}  // namespace

void InstallBuildGridSquads()
{
    // Static, because setBuildGridSquads receives its address and the object must outlive this
    // call.
    static CBuildGridSquads squads;
    setBuildGridSquads(&squads);
}

}  // namespace zq
