// The native handlers of the object types named by the item database.
#include "behaviour/handlers/handlers.h"

#include "behaviour/drawing/objectdrawsteps.h"
#include "behaviour/drawing/screengeometry.h"
#include "behaviour/handlers/defaulthandlers.h"
#include "behaviour/weapons/shotupdate.h"
#include "commands/gameshell.h"

namespace zq {

bool evtAIGateship(_OBJECT*, int32_t)
{
    return false;
}

bool evtAIHaymakerToxicShot(_OBJECT*, int32_t)
{
    return false;
}

bool evtAIReaper(_OBJECT*, int32_t)
{
    return false;
}

bool evtAIStalkerDrone(_OBJECT*, int32_t)
{
    return false;
}

bool evtAiDominator(_OBJECT*, int32_t)
{
    return false;
}

bool evtAiDroneship(_OBJECT*, int32_t)
{
    return false;
}

bool evtAiEnhancer(_OBJECT*, int32_t)
{
    return false;
}

bool evtAiHeavy(_OBJECT*, int32_t)
{
    return false;
}

bool evtAiLab(_OBJECT*, int32_t)
{
    return false;
}

bool evtAiModule(_OBJECT*, int32_t)
{
    return false;
}

bool evtAiPlate(_OBJECT*, int32_t)
{
    return false;
}

bool evtAiRadar(_OBJECT*, int32_t)
{
    return false;
}

bool evtAiSkimmer(_OBJECT*, int32_t)
{
    return false;
}

bool evtAiSkimmerW2(_OBJECT*, int32_t)
{
    return false;
}

bool evtAiSpike(_OBJECT*, int32_t)
{
    return false;
}

bool evtAiTeleporter(_OBJECT*, int32_t)
{
    return false;
}

bool evtAiTrooper(_OBJECT*, int32_t)
{
    return false;
}

bool evtAiWorker(_OBJECT*, int32_t)
{
    return false;
}

bool evtCBResource(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuAirmine(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuAirmineW1(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuCabal(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuConvertor(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuCultist(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuCyborg(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuDoomwagon(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuForge(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuFreaklab(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuGolgotha(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuHook(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuHub(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuIncinerator(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuModule(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuMutant(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuReactor(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuReserve(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuScout(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuScoutW2(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuSiegemachine(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuSlave(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuSlavemaster(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuSlavepen(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuSpawn(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuSpawnfreak(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuTome(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuTransporter(_OBJECT*, int32_t)
{
    return false;
}

bool evtCuWallmine(_OBJECT*, int32_t)
{
    return false;
}

bool evtEBResource(_OBJECT*, int32_t)
{
    return false;
}

bool evtGhostBuilding(_OBJECT*, int32_t)
{
    return false;
}

bool evtHuAntiAir(_OBJECT*, int32_t)
{
    return false;
}

bool evtHuArtillery(_OBJECT*, int32_t)
{
    return false;
}

bool evtHuBomber(_OBJECT*, int32_t)
{
    return false;
}

bool evtHuBomberBomb2(_OBJECT*, int32_t)
{
    return false;
}

bool evtHuBomberBomb2Damager(_OBJECT*, int32_t)
{
    return false;
}

bool evtHuBuildBot(_OBJECT*, int32_t)
{
    return false;
}

bool evtHuExtractorStation(_OBJECT*, int32_t)
{
    return false;
}

bool evtHuGunship(_OBJECT*, int32_t)
{
    return false;
}

bool evtHuHTank(_OBJECT*, int32_t)
{
    return false;
}

bool evtHuHar(_OBJECT*, int32_t)
{
    return false;
}

bool evtHuPylon(_OBJECT*, int32_t)
{
    return false;
}

bool evtHuScout(_OBJECT*, int32_t)
{
    return false;
}

bool evtHuSupply(_OBJECT*, int32_t)
{
    return false;
}

bool evtHuTransmitter(_OBJECT*, int32_t)
{
    return false;
}

bool evtHuTransporter(_OBJECT*, int32_t)
{
    return false;
}

bool evtHuWall(_OBJECT*, int32_t)
{
    return false;
}

bool evtInterfaceElement(_OBJECT*, int32_t)
{
    return false;
}

bool evtPlasmaEffect(_OBJECT*, int32_t)
{
    return false;
}

bool evtPropPod(_OBJECT*, int32_t)
{
    return false;
}

bool evtPropSnare(_OBJECT*, int32_t)
{
    return false;
}

bool evtPropSnareDestructible(_OBJECT*, int32_t)
{
    return false;
}

bool evtShotblocker(_OBJECT*, int32_t)
{
    return false;
}

bool evtTestUnit(_OBJECT*, int32_t)
{
    return true;
}

bool evtToxicArea(_OBJECT*, int32_t)
{
    return false;
}

bool evtYBResource(_OBJECT*, int32_t)
{
    return false;
}

RequestAnswer reqAIGateship(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqAiEnhancer(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqAiModule(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqAiPlate(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqAiRadar(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqAiSkimmer(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqAiSkimmerW2(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqAiStation(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqAiTeleporter(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqAiTrooper(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqAiWorker(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqCBResource(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqCuAirmine(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqCuConvertor(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqCuCultist(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqCuCultistW2(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqCuCyborg(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqCuDoomwagon(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqCuGolgotha(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqCuHook(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqCuHub(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqCuIncinerator(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqCuModule(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqCuMutant(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqCuReactor(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqCuReserve(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqCuScout(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqCuSiegemachine(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqCuSlave(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqCuSlavemaster(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqCuSlavepen(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqCuSpawn(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqCuSpawnfreak(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqCuTransporter(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqCuWallmine(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqEBResource(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqEmpWeapon(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqGeneralBuilding(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqHuAntiAir(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqHuArtillery(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqHuBuildBot(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqHuExtractor(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqHuExtractorStation(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqHuHTrooper(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqHuHTrooperW1(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqHuHTrooperW2(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqHuTransmitter(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqHuTransporter(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqHuTrooper(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqHuTrooperW1(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqHuTrooperW2(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqHuWall(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqInterfaceElement(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqShotblocker(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqToxicArea(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

RequestAnswer reqYBResource(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return RequestAnswer::none();
}

void ProcessLittleMissile(_OBJECT* object)
{
    do_shot_tickNamed(object, true);
}

void ProcessMGShot(_OBJECT* object)
{
    do_shot_tickNamed(object, false);
}

void ProcessNavigationPoint(_OBJECT*)
{
}

void ProcessSoundEmitter(_OBJECT*)
{
}

void ProcessStandardEmitter(_OBJECT*)
{
}

void ProcessTestShot(_OBJECT* object)
{
    do_shot_tickNamed(object, false);
}

void ProcessTestUnit(_OBJECT* object)
{
    ProcessDefaultClass3(object);
}

void DrawDestination(_OBJECT*)
{
}

void DrawFowOpener(_OBJECT*)
{
}

void DrawGhostBuilding(_OBJECT*)
{
}

void DrawMap(_OBJECT*)
{
}

void DrawShotBlocker(_OBJECT*)
{
}

void DrawSoundEmitter(_OBJECT*)
{
}

void DrawStandardEmitter(_OBJECT*)
{
}

void DrawTestUnit(_OBJECT* object)
{
    if (!object || gameShell().isDedicatedServer() || !do_obj_isOnScreen(object, kOnScreenMargin))
        return;
    objectDrawSteps().effects(object, object->sDriveDirection);
    objectDrawSteps().layer(object);
    do_obj_draw(object);
}

}  // namespace zq
