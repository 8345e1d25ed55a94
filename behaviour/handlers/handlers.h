/*
 * Gives object types their behaviour through free functions of four fixed signatures, so that a
 * type can be bound to any function of the right kind. An event handler reports whether it took
 * the event, and a request handler returns an answer worked out from the object, a second object,
 * a request number and a value. Processing and drawing handlers return nothing, so what they
 * decide travels in the object's own fields: a processing handler may mark its object deleted or
 * move it to another state, and a drawing handler may read or advance the counters kept there.
 */
#pragma once
// The native handlers of the object types, named by the item database ("fn:" cells): event
// handlers (evt), request handlers (req), processing handlers (Process) and drawing handlers
// (Draw). Each type's handlers live in this folder by race and kind; an event a handler does not
// handle is not taken (false), a request it does not answer answers none.

#include "behaviour/handlers/requestanswer.h"
#include "objects/records/object.h"

#include <cstdint>

namespace zq {

using EventHandler = bool(_OBJECT* object, int32_t event);
using RequestHandler = RequestAnswer(_OBJECT* object, _OBJECT* other, int32_t request, int32_t value);
using ProcessHandler = void(_OBJECT* object);
using DrawHandler = void(_OBJECT* object);

// Event handlers
EventHandler evtAIGateship;
// The alias names a function type, so each of these lines declares a function, not a variable. A
// definition has to write out the parameters itself; if they differ from the alias, it becomes a
// separate overload and the function declared here stays undefined.
EventHandler evtAIHaymakerToxicShot;
EventHandler evtAIReaper;
EventHandler evtAIStalkerDrone;
EventHandler evtAiDominator;
EventHandler evtAiDroneship;
EventHandler evtAiEnhancer;
EventHandler evtAiHeavy;
EventHandler evtAiLab;
EventHandler evtAiModule;
EventHandler evtAiPlate;
EventHandler evtAiRadar;
EventHandler evtAiSkimmer;
EventHandler evtAiSkimmerW2;
EventHandler evtAiSpike;
EventHandler evtAiTeleporter;
EventHandler evtAiTrooper;
EventHandler evtAiWorker;
EventHandler evtCBResource;
EventHandler evtCuAirmine;
EventHandler evtCuAirmineW1;
EventHandler evtCuCabal;
EventHandler evtCuConvertor;
EventHandler evtCuCultist;
EventHandler evtCuCyborg;
EventHandler evtCuDoomwagon;
EventHandler evtCuForge;
EventHandler evtCuFreaklab;
EventHandler evtCuGolgotha;
EventHandler evtCuHook;
EventHandler evtCuHub;
EventHandler evtCuIncinerator;
EventHandler evtCuModule;
EventHandler evtCuMutant;
EventHandler evtCuReactor;
EventHandler evtCuReserve;
EventHandler evtCuScout;
EventHandler evtCuScoutW2;
EventHandler evtCuSiegemachine;
EventHandler evtCuSlave;
EventHandler evtCuSlavemaster;
EventHandler evtCuSlavepen;
EventHandler evtCuSpawn;
EventHandler evtCuSpawnfreak;
EventHandler evtCuTome;
EventHandler evtCuTransporter;
EventHandler evtCuWallmine;
EventHandler evtEBResource;
EventHandler evtGhostBuilding;
EventHandler evtHuAntiAir;
EventHandler evtHuArtillery;
EventHandler evtHuBomber;
EventHandler evtHuBomberBomb2;
EventHandler evtHuBomberBomb2Damager;
EventHandler evtHuBuildBot;
EventHandler evtHuExtractor;
EventHandler evtHuExtractorStation;
EventHandler evtHuGunship;
EventHandler evtHuHTank;
EventHandler evtHuHar;
EventHandler evtHuPylon;
EventHandler evtHuScout;
EventHandler evtHuSilo;
EventHandler evtHuSupply;
EventHandler evtHuTransmitter;
EventHandler evtHuTransporter;
EventHandler evtHuWall;
EventHandler evtInterfaceElement;
EventHandler evtPlasmaEffect;
EventHandler evtPropPod;
EventHandler evtPropSnare;
EventHandler evtPropSnareDestructible;
EventHandler evtShotblocker;
// Takes every event, so it suits only a type that needs no event left to other handling.
EventHandler evtTestUnit;
EventHandler evtToxicArea;
EventHandler evtYBResource;

// Request handlers
RequestHandler reqAIGateship;
// The answer is returned by value, so a handler that does not know the request must still return
// an object that says so.
RequestHandler reqAiEnhancer;
RequestHandler reqAiModule;
RequestHandler reqAiPlate;
RequestHandler reqAiRadar;
RequestHandler reqAiSkimmer;
RequestHandler reqAiSkimmerW2;
RequestHandler reqAiStation;
RequestHandler reqAiTeleporter;
RequestHandler reqAiTrooper;
RequestHandler reqAiWorker;
RequestHandler reqCBResource;
RequestHandler reqCuAirmine;
RequestHandler reqCuConvertor;
RequestHandler reqCuCultist;
RequestHandler reqCuCultistW2;
RequestHandler reqCuCyborg;
RequestHandler reqCuDoomwagon;
RequestHandler reqCuGolgotha;
RequestHandler reqCuHook;
RequestHandler reqCuHub;
RequestHandler reqCuIncinerator;
RequestHandler reqCuModule;
RequestHandler reqCuMutant;
RequestHandler reqCuReactor;
RequestHandler reqCuReserve;
RequestHandler reqCuScout;
RequestHandler reqCuSiegemachine;
RequestHandler reqCuSlave;
RequestHandler reqCuSlavemaster;
RequestHandler reqCuSlavepen;
RequestHandler reqCuSpawn;
RequestHandler reqCuSpawnfreak;
RequestHandler reqCuTransporter;
RequestHandler reqCuWallmine;
RequestHandler reqEBResource;
RequestHandler reqEmpWeapon;
RequestHandler reqGeneralBuilding;
RequestHandler reqHuAntiAir;
RequestHandler reqHuArtillery;
RequestHandler reqHuBuildBot;
RequestHandler reqHuExtractor;
RequestHandler reqHuExtractorStation;
RequestHandler reqHuHTrooper;
RequestHandler reqHuHTrooperW1;
RequestHandler reqHuHTrooperW2;
RequestHandler reqHuSilo;
RequestHandler reqHuTransmitter;
RequestHandler reqHuTransporter;
RequestHandler reqHuTrooper;
RequestHandler reqHuTrooperW1;
RequestHandler reqHuTrooperW2;
RequestHandler reqHuWall;
RequestHandler reqInterfaceElement;
RequestHandler reqShotblocker;
RequestHandler reqToxicArea;
RequestHandler reqYBResource;

// Processing handlers
ProcessHandler Process3DShape;
// Shares its update with ProcessMGShot and ProcessTestShot; the flag it passes, true instead of
// false, is the only difference.
ProcessHandler ProcessLittleMissile;
ProcessHandler ProcessMGShot;
// Marks its object deleted on each call, so it must not be bound to a type that should last.
ProcessHandler ProcessNavigationPoint;
ProcessHandler ProcessSoundEmitter;
ProcessHandler ProcessStandardEmitter;
ProcessHandler ProcessTestShot;
ProcessHandler ProcessTestUnit;

// Drawing handlers
DrawHandler Draw3DShape;
// Also advances the marker's age and deletes it at the end, so the marker's life depends on this
// being called.
DrawHandler DrawDestination;
DrawHandler DrawFowOpener;
DrawHandler DrawGhostBuilding;
DrawHandler DrawLittleMissile;
DrawHandler DrawMGShot;
DrawHandler DrawMap;
// Draws nothing, like DrawFowOpener and DrawSoundEmitter; all three only resolve the cursor lists.
DrawHandler DrawShotBlocker;
DrawHandler DrawSoundEmitter;
DrawHandler DrawStandardEmitter;
DrawHandler DrawTestShot;
DrawHandler DrawTestUnit;

}  // namespace zq
