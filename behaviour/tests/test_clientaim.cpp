// Tests of a client's aim step: the linked object's position becomes the aim point unless the
// weapon fires unaimed or the linked object is flagged for removal.
#include "behaviour/units/objectupdate.h"
#include "objects/orders/targetlinks.h"
#include "objects/tests/grouptestworld.h"

using namespace zq;
using namespace zq::test;

namespace {

constexpr int16_t kUnaimedWeapon = 12;  // fire mode 2

class ClientAimTest : public GroupWorldTest {};

TEST_F(ClientAimTest, TheAimPointIsTheLinkedObjectUnlessTheWeaponFiresUnaimedOrTheObjectGoes)
{
    TypeTable().set(kTank, 98, {3}).set(kUnaimedWeapon, 327, {2}).load();
    _OBJECT* shooter = create(kTank, 1, 100, 100);
    _OBJECT* linked = create(kTank, 2, 300, 50);
    linked->sAnchorX = 4;
    linked->fHeight = 8.0f;
    setLinkedObject(shooter, linked);
    do_obj_clientAim(shooter, 40);
    EXPECT_FLOAT_EQ(shooter->fAim[0], objectMapX(*linked));
    EXPECT_FLOAT_EQ(shooter->fAim[1], 2.0f * objectMapY(*linked));  // y doubled
    EXPECT_FLOAT_EQ(shooter->fAim[2], 8.0f);

    struct Case {
        const char* name;
        int16_t weapon;
        int32_t removal;
    };
    for (const Case& c : {Case{"fire mode 2", kUnaimedWeapon, 0}, Case{"flagged for removal", 0, 1}}) {
        shooter->fAim[0] = shooter->fAim[1] = shooter->fAim[2] = 0.0f;
        shooter->sWeaponType = c.weapon;
        linked->bDeleted = c.removal;
        do_obj_clientAim(shooter, 40);
        EXPECT_EQ(shooter->fAim[0], 0.0f) << c.name;
    }
    linked->bDeleted = 0;
    setLinkedObject(shooter, nullptr);
}

}  // namespace
