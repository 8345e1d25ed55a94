// The aim-and-shot test routine: in the sample level, run headless as the dedicated server runs it,
// an own unit is selected and aims at a point beside it: the unit direction (the y of the screen
// halved for the isometric view), the line of fire between them, an effect at the target and a test
// object turned along the line. The picture shows the unit, the line and a cross at the target.

#include "tools/devtests/devtests.h"
#include "tools/devtests/screen.h"

#include "behaviour/effects/effectspawner.h"
#include "commands/input/selectioncalls.h"
#include "gfx/engine/gfxengine.h"
#include "objects/placed/opsobjects.h"
#include "objects/queries/lineoffire.h"
#include "objects/records/object.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/geometry/direction32.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace zq::devtests {

namespace {

// The sample level, the opsid of the unit selected in it (a harvester of party 1) and the tick of
// the aim.
constexpr const char* kLevel = "skirmish1";
constexpr int32_t kSelectedOpsId = 4;
constexpr int32_t kAimTick = 10;
// The target's offset on the screen from the unit.
constexpr float kTargetScreenX = 192.0f;
constexpr float kTargetScreenY = 96.0f;
constexpr int16_t kBlendAuto = 110;

struct Aim {
    bool done = false;
    std::string problem;
    float fromX = 0.0f;
    float fromY = 0.0f;
    float toX = 0.0f;
    float toY = 0.0f;
    float unitX = 0.0f;
    float unitY = 0.0f;
    bool lineClear = false;
    bool effectMade = false;
    int32_t testObject = -1;
    int32_t testDirection = -1;
};

void aim(Context& context, Aim& a)
{
    a.done = true;
    _OBJECT* unit = cui_liveObject(findObjectByOpsId(kSelectedOpsId));
    if (!unit) {
        a.problem = "the level has no live object of opsid " + std::to_string(kSelectedOpsId);
        return;
    }
    cui_selectObject(unit);
    _OBJECT* selected = getFirstSelectedObject();
    if (!selected) {
        a.problem = "nothing is selected";
        return;
    }
    a.fromX = objectMapX(*selected);
    a.fromY = objectMapY(*selected);
    // The screen shows the map's y halved: a point that far on the screen lies twice as far down
    // the map.
    a.toX = a.fromX + kTargetScreenX;
    a.toY = a.fromY + 2.0f * kTargetScreenY;
    const float dx = a.toX - a.fromX;
    const float dy = (a.toY - a.fromY) * 0.5f;
    const float length = std::sqrt(dx * dx + dy * dy);
    a.unitX = dx / length;
    a.unitY = dy / length;
    LineOfFireResult result;
    a.lineClear = traceLineOfFire(int32_t(a.fromX) / kLineOfFireCell, int32_t(a.fromY) / kLineOfFireCell, 0,
                                  int32_t(a.toX) / kLineOfFireCell, int32_t(a.toY) / kLineOfFireCell, 0, result,
                                  true, false);
    a.effectMade = addOtao(int16_t(a.toX), int16_t(a.toY), kOtaoDebugCross);
    // The test object: one of the selected unit's type beside it, turned along the line.
    _OBJECT* test = createMainObject(objectWorld(), selected->sParty, selected->sGroup, int16_t(a.fromX),
                                     int16_t(a.fromY + 64.0f));
    if (test) {
        test->sDriveDirection = test->sAimDirection = int16_t(CDirection32::vectorToDir32(a.unitX, a.unitY));
        a.testObject = test->sObjNr;
        a.testDirection = test->sAimDirection;
    }
    char line[256];
    std::snprintf(line, sizeof line,
                  "aimshot: object %d (type %d, party %d) selected at (%.0f, %.0f), target (%.0f, %.0f), "
                  "unit direction (%.3f, %.3f)\n",
                  int(selected->sObjNr), int(selected->sGroup), int(selected->sParty), double(a.fromX),
                  double(a.fromY), double(a.toX), double(a.toY), double(a.unitX), double(a.unitY));
    context.out << line;
    context.out << "aimshot: the line of fire is " << (a.lineClear ? "clear" : "blocked") << "\n";
    context.out << "aimshot: effect at the target "
                << (a.effectMade ? "made" : "not made (a level run without a display makes no effects)") << "\n";
    if (a.testObject >= 0)
        context.out << "aimshot: test object " << a.testObject << " turned to direction " << a.testDirection << "\n";
    else
        context.out << "aimshot: no test object: the pool is full\n";
}

}  // namespace

int32_t runAimShot(Context& context)
{
    if (!context.runLevel) {
        context.out << "aimshot: this program cannot run a level\n";
        return 1;
    }
    Aim a;
    const int32_t ran = context.runLevel(kLevel, kAimTick + 2, context.seed, [&](int32_t tick) {
        if (tick == kAimTick && !a.done)
            aim(context, a);
    });
    if (ran != 0 || !a.done || !a.problem.empty() || a.testObject < 0) {
        context.out << "aimshot: " << (a.problem.empty() ? "the level " + std::string(kLevel) + " did not run to the aim"
                                                         : a.problem)
                    << "\n";
        return 1;
    }
    // The picture: the unit, the line to the target and a cross there, in screen units around the
    // middle of the screen.
    Screen screen(context, "aimshot");
    if (!screen.ok())
        return 1;
    const int32_t x0 = kScreenWidth / 2 - int32_t(kTargetScreenX) / 2;
    const int32_t y0 = kScreenHeight / 2 - int32_t(kTargetScreenY) / 2;
    const int32_t x1 = x0 + int32_t(kTargetScreenX);
    const int32_t y1 = y0 + int32_t(kTargetScreenY);
    screen.frame([&](CGfxEngine& e) {
        e.setBlendFx(kBlendAuto);
        e.setColor(0xFF60A0FF);
        e.drawCircleFilled(x0, y0, 12, 16, 1.0f);
        e.setLineWidth(2);
        e.setColor(a.lineClear ? 0xFF40E040 : 0xFFE04040);
        e.drawLine(x0, y0, x1, y1, 0);
        e.setColor(0xFFFFFF40);
        e.drawLine(x1 - 12, y1 - 12, x1 + 12, y1 + 12, 0);
        e.drawLine(x1 - 12, y1 + 12, x1 + 12, y1 - 12, 0);
        // The test object's heading from the unit, 40 pixels long.
        e.setColor(0xFFFFFFFF);
        e.drawLine(x0, y0 + 32, x0 + int32_t(40.0f * a.unitX), y0 + 32 + int32_t(40.0f * a.unitY), 0);
        e.setLineWidth(1);
    });
    return screen.finish();
}

}  // namespace zq::devtests
