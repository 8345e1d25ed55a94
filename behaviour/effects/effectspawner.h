#pragma once
// The effect layer's entry point: a short-lived effect object for an effect code at a map point.
// Each call is written to the debug log as "addOtao 0x%04X %d %d %d\n" (code, x, y,
// parameter). The built-in codes 0x8001-0x8007, 0x8009-0x800D and 0x810F fill the words their
// draw routines read (objects/effects/effecthandlers.h); every other code is the item-database row
// of a configurable effect whose values come from the cell (parameter row, param >> 16). With the
// mirroring switch on, the host writes each call (and each parent) to its peers first. None is
// made on a dedicated server, outside the view when culling is on, or with more than 7,168
// objects in the main pool. Effects draw from the presentation generator, never the game's.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr int32_t kOtaoNoParam = -1;
// Above this many objects in the main pool no effect is made.
inline constexpr int32_t kEffectPoolLimit = 7168;

// Debug marker codes.
inline constexpr uint16_t kOtaoDebugCross = 0x8002;
inline constexpr uint16_t kOtaoDebugMark = 0x8004;

// True when the effect was made (or no record was free); false when it was suppressed.
bool addOtao(int16_t x, int16_t y, uint16_t code, int32_t param = kOtaoNoParam);
// A floating text (code 0x8005) at the map point, logged as "addOtao 0x8005 x y text". The
// text waits in the spawner's text table under the index the effect gets as its parameter; the
// effect takes it over (and frees it when it ends). A text effect is never mirrored.
bool addOtaoText(int16_t x, int16_t y, const char* text);
// Texts waiting in the text table (0 once every text effect was made or refused).
int32_t pendingOtaoTexts();
// The owner's live effects of the tag (0: of every tag): its effect list.
int32_t countOwnedEffects(const _OBJECT& owner, uint32_t tag);
// The object the next effects belong to (null: none). On the host with mirroring on, the parent's
// number goes to the peers (952).
void setOtaoParent(_OBJECT* parent);
_OBJECT* otaoParent();
// The tag of the next effects (the starting column in the high 16 bits, the entry's index in the
// low 16 bits; 0: none), which puts them in their owner's effect list.
void setOtaoTag(uint32_t tag);
uint32_t otaoTag();
// Whether the next calls may be mirrored (on by default; callers that run alike on every peer
// clear it first and set it again afterwards).
void setOtaoBroadcast(bool on);
bool otaoBroadcast();
// The effect-mirroring switch (off at start): on the host, calls are written to the peers only
// while it is on.
void setOtaoMirroring(bool on);
bool otaoMirroring();
// Within its scope the effect calls are this machine's own (broadcast off): for callers that run
// alike on every peer (impacts, damage smoke, emitters).
class LocalOtaoScope {
public:
    LocalOtaoScope() : m_broadcast(otaoBroadcast()) { setOtaoBroadcast(false); }
    ~LocalOtaoScope() { setOtaoBroadcast(m_broadcast); }
    LocalOtaoScope(const LocalOtaoScope&) = delete;
    LocalOtaoScope& operator=(const LocalOtaoScope&) = delete;

private:
    bool m_broadcast;
};
// The context of configurable effects: the row whose cells hold their values, an angle offset,
// a position offset (x, y, height) and culling to the view (256 map units around it).
void setOtaoParamRow(int16_t row);
int16_t otaoParamRow();
void setOtaoAngleOffset(int16_t degrees);
void setOtaoPosOffset(float x, float y, float z);
void clearOtaoPosOffset();
void setOtaoCullToView(bool on);
// The attachment step of configurable effects (on by default): cleared, the next effects neither
// take their parent's point nor follow it.
void setOtaoAttach(bool on);
bool otaoAttach();
// The next effects wait that many milliseconds before they show (0: none; mesh particles,
// textured squares and configurable effects).
void setOtaoStartDelay(int32_t ms);
int32_t otaoStartDelay();
// Whether the code is a configurable effect (an item-database row) rather than a built-in one.
bool isConfigurableOtaoCode(uint16_t code);
// Back to the start context: no parent, tag, row, offsets, culling or start delay; broadcast and
// attachment on, mirroring off.
void resetOtaoContext();

// The 24-colour palette of the debug effects; indices without a colour (6, 14, 22, above 23 and
// below 0) give white.
uint32_t fxPaletteColor(int32_t index);

// The laser-impact visual: a spark on the object at its map point, lifted by the jitter.
void do_obj_showLaserImpact(int32_t value, _OBJECT* object, int32_t jitter);

}  // namespace zq
