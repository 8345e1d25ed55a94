#pragma once
// The operating-mode switch of units with two forms (0 ordinary, 1 for instance deployed): a
// request bit starts it, then one step a tick stops and turns the unit, plays the transformation,
// flips the mode, swaps the mode's type properties and keeps the members of a squad in step.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// lObjAttribs3: the two request bits, the switch step (bits 2..4) and the locks of a switch.
inline constexpr uint32_t kAttr3SwitchRequest = 1u << 8;         // switch without stopping
inline constexpr uint32_t kAttr3SwitchRequestStop = 1u << 9;     // switch with stopping
inline constexpr uint32_t kAttr3SwitchStepBits = 7u << 2;
inline constexpr uint32_t kAttr3ModeFlag7 = 1u << 10;
inline constexpr uint32_t kAttr3ModeLock28 = 1u << 28;
inline constexpr uint32_t kAttr3ModeLock29 = 1u << 29;
inline constexpr uint32_t kAttr3ModeLock30 = 1u << 30;
inline constexpr uint32_t kAttr3ModeLock31 = 1u << 31;
inline constexpr uint32_t kAttr3ModeLocks = kAttr3ModeLock28 | kAttr3ModeLock29 | kAttr3ModeLock30 | kAttr3ModeLock31;

// The switch timer: timer slot 7 of the record (offset 824).
inline constexpr int32_t kModeSwitchTimer = 7;

// Item-database columns of the switch.
inline constexpr int16_t kColNoModeSwitch = 102;
inline constexpr int16_t kColModeSight = 150;
inline constexpr int16_t kColDelayLeavingMode1 = 151;
inline constexpr int16_t kColDelayLeavingMode0 = 152;
inline constexpr int16_t kColModeWeapon = 153;
inline constexpr int16_t kColModeFlags = 154;
inline constexpr int16_t kColModeAnimation = 155;
inline constexpr int16_t kColModeMaxSpeed = 156;
inline constexpr int16_t kColModeDriveTurn = 157;
inline constexpr int16_t kColModeAimTurn = 158;

// Mode flags (column 154).
inline constexpr int32_t kModeFlagStop = 1 << 0;
inline constexpr int32_t kModeFlagLock31 = 1 << 1;
inline constexpr int32_t kModeFlagLock30 = 1 << 2;
inline constexpr int32_t kModeFlagStopSquad = 1 << 4;
inline constexpr int32_t kModeFlagTurnDiagonal = 1 << 5;
inline constexpr int32_t kModeFlagLock29 = 1 << 6;
inline constexpr int32_t kModeFlagBit10 = 1 << 7;
inline constexpr int32_t kModeFlagStaysInMode1 = 1 << 8;
inline constexpr int32_t kModeFlagTurnTo4 = 1 << 10;
inline constexpr int32_t kModeFlagBits = 0x7FF;

inline constexpr int32_t kEventModeWeaponIdle = 292;
inline constexpr int32_t kEventModeTransform = 304;
inline constexpr int32_t kEventModeSwitched = 308;
inline constexpr int32_t kModeSwitchReadyCounter = 5000;

// The switch step of the object (0 idle, 1..6 running).
int32_t modeSwitchStep(const _OBJECT& object);
void setModeSwitchStep(_OBJECT& object, int32_t step);

// Asks for a switch: request bit 9 with stop, else bit 8; nothing for a type with column 102.
// Answers 0 (a squad callback's result).
int32_t requestModeSwitch(_OBJECT* object, int32_t stop);
// Starts a requested switch at step 1 with the delay of the current mode.
void startModeSwitch(_OBJECT* object, int32_t stop);
// Advances a running switch by one step of this tick; false when none runs.
bool stepModeSwitch(_OBJECT* object);

}  // namespace zq
