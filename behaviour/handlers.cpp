/*
 * Supplies default bodies for four families of per-type functions: evt, req, Process and Draw.
 * Each evt function answers false, each req function answers a null pointer, and the Process and
 * Draw functions return without doing anything. No body reads its arguments, keeps state or calls
 * another function, so they may be called in any order and with null objects. Within a family the
 * signature is the same, which lets one function pointer type hold any member of it. The names
 * have external linkage in namespace zq, so a changed name or parameter list must be changed for
 * its callers as well.
 */
#include "behaviour/handlers.h"

namespace zq {

// Like the other evt functions here, it takes an object and an event number and answers false
// whatever the number is. The parameters are unnamed because nothing reads them; a body that
// starts to use the object has to settle what a null object means first.
bool evtAIGateship(_OBJECT*, int32_t)
{
    return false;
}

// The spelling of the prefix varies: four evt names and one req name here have a capital AI, the
// others Ai. C++ names are case-sensitive, so evtAIReaper and evtAiReaper would be two different
// functions.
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

// The W2 name is a separate function and does not forward to evtAiSkimmer, so behaviour added to
// one does not reach the other. The same holds for the other names here that end in W1 or W2.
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

// The CB, EB and YB resource functions are three independent bodies with no common helper; a rule
// meant for all three has to be put into each of them or into a function they all call.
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

// This name has an evt and a Draw function here but no req or Process function. The families are
// not complete sets, so a name found in one of them need not exist in the others.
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

// The bomb and its damager have functions of their own beside evtHuBomber, and none of the three
// calls another.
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

bool evtHuExtractor(_OBJECT*, int32_t)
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

bool evtHuSilo(_OBJECT*, int32_t)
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

// Spelled with a small b, as in reqShotblocker, while the draw function is DrawShotBlocker with a
// capital B. A search for one spelling misses the other.
bool evtShotblocker(_OBJECT*, int32_t)
{
    return false;
}

// The test unit has evt, Process and Draw functions here, but no req function.
bool evtTestUnit(_OBJECT*, int32_t)
{
    return false;
}

bool evtToxicArea(_OBJECT*, int32_t)
{
    return false;
}

bool evtYBResource(_OBJECT*, int32_t)
{
    return false;
}

// The req functions take two objects and two integers and answer an untyped pointer. Null is the
// answer for every request, so a caller has to test the result before it casts or reads it. Since
// void* carries no type, a body that returns something must agree with its callers on what the
// pointer refers to for each request number and on who owns it.
void* reqAIGateship(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqAiEnhancer(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqAiModule(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqAiPlate(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqAiRadar(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqAiSkimmer(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqAiSkimmerW2(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

// There is no evt function of this name here; the same is true of reqCuCultistW2, reqEmpWeapon,
// reqGeneralBuilding and the six trooper functions further down.
void* reqAiStation(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqAiTeleporter(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqAiTrooper(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqAiWorker(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqCBResource(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqCuAirmine(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqCuConvertor(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqCuCultist(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqCuCultistW2(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqCuCyborg(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqCuDoomwagon(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqCuGolgotha(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqCuHook(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqCuHub(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqCuIncinerator(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqCuModule(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqCuMutant(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqCuReactor(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqCuReserve(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqCuScout(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqCuSiegemachine(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqCuSlave(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqCuSlavemaster(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqCuSlavepen(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqCuSpawn(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqCuSpawnfreak(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqCuTransporter(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqCuWallmine(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqEBResource(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqEmpWeapon(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqGeneralBuilding(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqHuAntiAir(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqHuArtillery(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqHuBuildBot(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqHuExtractor(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqHuExtractorStation(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

// The plain, W1 and W2 forms of both trooper names are six separate bodies, so an answer given by
// one is not inherited by the others.
void* reqHuHTrooper(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqHuHTrooperW1(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqHuHTrooperW2(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqHuSilo(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqHuTransmitter(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqHuTransporter(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqHuTrooper(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqHuTrooperW1(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqHuTrooperW2(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqHuWall(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqInterfaceElement(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqShotblocker(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqToxicArea(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

void* reqYBResource(_OBJECT*, _OBJECT*, int32_t, int32_t)
{
    return nullptr;
}

// The Process functions have no result, so a caller cannot tell from the call whether anything was
// done. The object is left exactly as it was.
void Process3DShape(_OBJECT*)
{
}

void ProcessLittleMissile(_OBJECT*)
{
}

void ProcessMGShot(_OBJECT*)
{
}

// This is the one Process name without a Draw function of the same name.
void ProcessNavigationPoint(_OBJECT*)
{
}

void ProcessSoundEmitter(_OBJECT*)
{
}

void ProcessStandardEmitter(_OBJECT*)
{
}

void ProcessTestShot(_OBJECT*)
{
}

void ProcessTestUnit(_OBJECT*)
{
}

// The Draw functions have the same signature as the Process functions, so the compiler will not
// notice when one is stored where the other belongs.
void Draw3DShape(_OBJECT*)
{
}

// Has no Process counterpart here, and neither do the map, fog opener, ghost building and shot
// blocker draw functions.
void DrawDestination(_OBJECT*)
{
}

void DrawFowOpener(_OBJECT*)
{
}

void DrawGhostBuilding(_OBJECT*)
{
}

void DrawLittleMissile(_OBJECT*)
{
}

void DrawMGShot(_OBJECT*)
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

void DrawTestShot(_OBJECT*)
{
}

void DrawTestUnit(_OBJECT*)
{
}

}  // namespace zq
