#pragma once
// Interface commands: what a click of the local player means for the selection and the object under
// the cursor. Asked with the query flag a command answers its cursor; told to execute it acts: on a
// client it writes its request for the host into the immediate package, on the host and in single
// play it runs its group-command builder at once. The interface state they share lives here.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

using InterfaceCommand = int16_t(_OBJECT* object, int32_t x, int32_t y, int32_t flags);

// Flags of an interface command: asked for its cursor, told to act, the object under the cursor
// itself was clicked, no destination marker.
inline constexpr int32_t kItifQuery = 1;
inline constexpr int32_t kItifExecute = 2;
inline constexpr int32_t kItifClicked = 0x10;
inline constexpr int32_t kItifNoMarker = 0x20;

// Cursor numbers the commands answer.
inline constexpr int16_t kCursorSelect = 1;
inline constexpr int16_t kCursorMove = 2;
inline constexpr int16_t kCursorAttack = 3;
inline constexpr int16_t kCursorNotAllowed = 4;
inline constexpr int16_t kCursorBuild = 5;
inline constexpr int16_t kCursorRepair = 6;
inline constexpr int16_t kCursorToStation = 9;
inline constexpr int16_t kCursorHarvest = 10;
inline constexpr int16_t kCursorCentreView = 13;
inline constexpr int16_t kCursorEnter = 14;
inline constexpr int16_t kCursorJoin = 15;
inline constexpr int16_t kCursorWait = 20;
inline constexpr int16_t kCursorDeconstruct = 21;
inline constexpr int16_t kCursorDelivery = 26;
inline constexpr int16_t kCursorUnload = 27;
inline constexpr int16_t kCursorEnterLower = 28;
inline constexpr int16_t kCursorRepairUpper = 29;
inline constexpr int16_t kCursorToStationLower = 30;
inline constexpr int16_t kCursorRepairUpperStation = 31;
inline constexpr int16_t kCursorSplitJoin = 32;
inline constexpr int16_t kCursorNoJoin = 33;
inline constexpr int16_t kCursorMapMove = 34;
inline constexpr int16_t kCursorMapDelivery = 35;
inline constexpr int16_t kCursorScriptLocked = 36;
inline constexpr int16_t kCursorCommanderJoin = 37;
inline constexpr int16_t kCursorOtherSquad = 143;
inline constexpr int16_t kCursorInputOff = 260;
inline constexpr int16_t kCursorTakenByOther = 275;
inline constexpr int16_t kCursorCannotMove = 386;
inline constexpr int16_t kCursorCannotRepair = 390;

// Pending mouse commands: none, a line drag, waiting for the next click.
inline constexpr int16_t kMouseCmdNone = 0;
inline constexpr int16_t kMouseCmdLineDrag = 1;
inline constexpr int16_t kMouseCmdWaitClick = 3;

// A second click within this distance of the last destination gives no new order.
inline constexpr int32_t kRepeatClickDistance = 32;
// Several objects sent to one point spread over a square of this side.
inline constexpr int32_t kDestinationSpread = 128;
// The object timer that runs while a formation unit takes a destination given to several objects.
inline constexpr int32_t kGroupMoveTimer = 11;
inline constexpr int32_t kGroupMovePeriod = 1000;
// The key binding that keeps units selected when a building is clicked.
inline constexpr int32_t kKeepUnitsBinding = 661;

// The interface state the commands share.
struct InterfaceState {
    // The last destination and the opsid of the object it was given to (-1: several or none);
    // unset until a carried-out move gives one (a level start and a load unset it again).
    bool lastDestSet = false;
    int16_t lastDestX = 0;
    int16_t lastDestY = 0;
    int32_t lastDestKey = -1;
    int16_t pendingMouseCommand = kMouseCmdNone;
    // The building type whose placement is in progress (0 none).
    int16_t pendingBuildingType = 0;
    bool pointOrder = false;
    int32_t buildingsOrdered = 0;
    // The line drag a formation squad's move armed; the wait for the next click.
    bool lineDrag = false;
    bool clickWait = false;
    // The game tick of the last selection by click.
    int32_t lastSelectionTick = 0;
    // The point order placed last: the order point (a cell corner) and where the object stood.
    _REFOBJ pointOrderObject{-1, -1};
    int16_t pointOrderX = 0;
    int16_t pointOrderY = 0;
    int16_t pointOrderStartX = 0;
    int16_t pointOrderStartY = 0;
};
InterfaceState& interfaceState();
// Back to the state of a new level.
void resetInterfaceState();

InterfaceCommand ITIF_NewDestination;
InterfaceCommand ITIF_NewDestinationMulti;
// Scatters the selection round the last destination: each selected object gets its own move to
// that point moved by a random amount from -64 to 63 on each axis (the first one's squad
// acknowledges, unless the order is appended). A client asks the host to send its selection to
// the point, which the host spreads over the same square when it moves several groups. Nothing
// while the last destination is unset or nothing is selected; the last destination stays.
void cui_scatterToLastDestination();
// Run when a line drag ends, with the press position (x, y); the mouse gives the other end.
InterfaceCommand ITIF_NewDestinationLine;
InterfaceCommand ITIF_NewDestinationSelection;
InterfaceCommand ITIF_NewFactoryObjectsDestination;
InterfaceCommand ITIF_BuildBuilding;
InterfaceCommand ITIF_ContinueBuilding;
InterfaceCommand ITIF_RepairUnit;
InterfaceCommand ITIF_DeconstructBuilding;
InterfaceCommand ITIF_NewFountainToOccupy;
InterfaceCommand ITIF_ExtractorToStation;
InterfaceCommand ITIF_EnterTransporter;
InterfaceCommand ITIF_EnterHub;
InterfaceCommand ITIF_TransporterToUnits;
InterfaceCommand ITIF_TransporterUnloading;
InterfaceCommand ITIF_WaitForOthers;
InterfaceCommand ITIF_RepairOrEnterTransporter;
InterfaceCommand ITIF_RepairOrExtractorToStation;
InterfaceCommand ITIF_RepairOrEnterHub;
InterfaceCommand ITIF_ActOnObject;
InterfaceCommand ITIF_SelectObject;
InterfaceCommand ITIF_MapObject;
InterfaceCommand ITIF_TypeCommand;
InterfaceCommand ITIF_SetMoveTarget;
InterfaceCommand ITIF_None;
InterfaceCommand ITIF_BeginPointOrder;
InterfaceCommand ITIF_PlacePointOrder;
InterfaceCommand ITIF_Nothing;

// Re-forms the squad of the first selected object in another formation kind; acts only when flags
// is exactly execute: the pending mouse command is cleared and, unless this machine is a client,
// the squad gets the kind. Answers 0.
int16_t ITIF_SetFormationKind(_OBJECT* object, int32_t kind, int32_t flags);

// The interface command a handler handle of the item database names; null for 0, an unknown
// handle or a handler of another kind.
InterfaceCommand* interfaceCommandOfHandle(int32_t handle);

}  // namespace zq
