#pragma once
// The patterns the native handlers of the object types share: the locked search list, the
// explosion on death, the self-destruct, the shield line test against a shot and the phased start
// timers of types whose many objects must not fire together.

#include "objects/records/object.h"
#include "objects/world/objectptrs.h"

#include <cstdint>
#include <source_location>

namespace zq {

// The type's handler parameters (values 0..) and a second parameter list.
inline constexpr int16_t kColHandlerParams = 346;
inline constexpr int16_t kColHandlerParams2 = 348;
inline constexpr int16_t kEventKilled = 295;
inline constexpr int16_t kEventInactivePart = 359;
inline constexpr int16_t kSelfDestructDamage = 20000;
// The source name a handler's search list is reserved under.
inline constexpr const char* kSearchSource = "op_newUnits";
inline constexpr int32_t kTimerPhaseStep = 100;
inline constexpr int32_t kTimerPhaseCycle = 1000;

// A free object-pointer list locked for one search of a handler, its reservation tagged with
// "op_newUnits" and the handler's source line; released (its in-use bit cleared) when the search
// goes out of scope, so a handler cannot return with it held.
class CHandlerSearch {
public:
    explicit CHandlerSearch(std::source_location where = std::source_location::current());
    ~CHandlerSearch();
    CHandlerSearch(const CHandlerSearch&) = delete;
    CHandlerSearch& operator=(const CHandlerSearch&) = delete;

    _OBJECTPTRS* list() const { return m_list; }
    // Adds the objects within the radius of the object's position.
    void collectAround(const _OBJECT& object, int32_t radius);
    // Adds the objects hostile to the party within the radius of the object's position.
    void collectHostileAround(const _OBJECT& object, int32_t radius, int32_t party, bool visibleOnly = false);

private:
    _OBJECTPTRS* m_list = nullptr;
};

// The nearest other object of the object's party within the reach of its position that is built
// (no not-built bit) and selectable; null when none is.
_OBJECT* nearestOwnReadyObject(const _OBJECT& object, int32_t reach);

// Enables or disables the weapon (lObjAttribs4 bit 27); on a change the host tells the clients.
void setWeaponEnabled(_OBJECT* object, bool enabled);

// Stops firing: event 382 when it fired, the firing bits cleared and the attack target dropped.
void stopFiring(_OBJECT* object);

// lObjAttribs3 bit 6 follows whether the operating mode is other than 0.
void setModeNotZeroBit(_OBJECT* object);

// Built, and below its maximum energy.
bool repairableNow(const _OBJECT& object);

// Explosion on death (event 295): every object hostile to the object's party within radius value
// 0 of column 346 takes a line-of-fire test from the object's position with damage value 1; then
// event 359 fires on the object.
void explodeOnDeath(_OBJECT* object);

// Self-destruct: the object hits itself with 20000 at factor 1.0, then its destruction check.
void selfDestruct(_OBJECT* object);

// Shield line test (request 60): whether the shot's path of this tick (its movement line, from the
// previous to the current position) crosses the shield line centred on the object's position
// along the direction (0..31) with the half-length; the direction's y component is halved (the
// map's diamond projection).
bool shieldLineStopsShot(const _OBJECT* object, const _OBJECT* shot, int32_t direction, float halfLength);

// Phased start timers: the object's timer 0 counter := phase and timer 1's := phase / 2; the
// phase then advances by 100 modulo 1000. The caller keeps one phase per type.
void applyTimerPhase(_OBJECT* object, int32_t& phase);

}  // namespace zq
