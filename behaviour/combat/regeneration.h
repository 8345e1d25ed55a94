#pragma once
// Small per-tick and per-frame services of units and buildings: energy regeneration of resting
// units, the state-41 step with its events, the construction ratio of a building, the two progress
// ratios of a squad's timed effects, and the link lines a building draws to its network neighbours.

#include "objects/records/object.h"

#include <cstddef>
#include <cstdint>

namespace zq {

inline constexpr int16_t kColRegeneration = 28;     // energy regained per second of rest
inline constexpr int16_t kColLinkPoint = 46;        // values 0 and 1: where link lines attach
inline constexpr int16_t kColLinkStyle = 355;       // value 0: the link line's style
inline constexpr int32_t kEventEnteredState41 = 320;
inline constexpr int32_t kEventLeftState41 = 321;
inline constexpr int32_t kState41Period = 500;
// Timed-effect keys of the squad table: conversion (bits 0..23 the gathered amount) and a
// progress value in ten-thousandths.
inline constexpr uint8_t kGpeKeyConversion = 128;
inline constexpr uint8_t kGpeKeyProgress = 129;

// Words of the record kept in its spare ranges: the regeneration accumulator (i32 ms), the
// state-41 ticker (a _ticker) and the state-41 word (i16: 1 while in state 41; also the offset of
// the link line's end at the object).
inline constexpr size_t kRegenAccumulatorAt = 1304;
inline constexpr size_t kState41TickerAt = 1308;
inline constexpr size_t kState41WordAt = 1674;
int32_t do_obj_getRegenAccumulator(const _OBJECT* object);
int16_t do_obj_getState41Word(const _OBJECT* object);

// A resting unit below its maximum regains column 28 once per whole second of rest (whole seconds
// beyond the first of a long tick are dropped); nothing while it moves, fights or is attacked,
// nor for armour classes (column 468) other than 0 and 2.
void do_obj_regenerate(_OBJECT* object);
// Each tick: event 320 on entering state 41, 321 on leaving it; while in it a 500-ms ticker runs
// and every period that passes draws two numbers from the game's generator.
void do_obj_stepState41(_OBJECT* object);
// How far the building is built, 0 to 1: 1 unless lObjAttribs3 bit 22 is set; then the progress of
// the object it is built from (guard reference) when that resolves, else its received build points
// over its scaled build time (1 for a build time of 0 or less).
float do_obj_getBuildRatio(const _OBJECT* object);
// 1 with lObjAttribs4 bit 28; else the squad's key-129 value / 10000, at most 1 (0 without one).
float do_obj_getExtRatioA(const _OBJECT* object);
// The gathered amount of the squad's conversion (key 128) over its supply x 100, at most 1.
float do_obj_getExtRatioB(const _OBJECT* object);
// The same ratio capped at 2, minus 1; 0 when not above.
float do_obj_getExtOverflow(const _OBJECT* object);
// The member of the object's squad (the object alone without one) whose lifted map point is
// nearest to (x, y); the later of equally near members.
_OBJECT* do_squad_nearestMember(_OBJECT* object, float x, float y);
// The drawing order of link pairs: type 1 first, then by map y, then by object number.
bool do_link_compare(const _OBJECT* a, const _OBJECT* b);
// Draws the object's link lines to the members of its link set (each pair from one side only).
void do_obj_drawLinkLines(_OBJECT* object);

}  // namespace zq
