// ObjectGfxEffect: resetting and stepping the sprite-effect counters of an object.
#include "gfx/gameengine/objectgfxeffect.h"

namespace zq {

namespace {

constexpr uint32_t kFlashStep = 11;
constexpr uint32_t kFadeStep = 7;
constexpr uint32_t kHighlightMs = 100;

// Adds frameMs to a timer and gives the whole steps it holds; the timer keeps the remainder.
uint32_t steps(uint32_t& timer, uint32_t frameMs, uint32_t step)
{
    // Example: a timer at 5 with a 16 ms frame reaches 21, which at a step of 7 gives 3 steps and
    // leaves 0.
    timer += frameMs;
    const uint32_t n = timer / step;
    timer %= step;
    return n;
}

// Advances a counter's low byte; true when it would pass 255.
bool advanceCounter(uint32_t& counter, uint32_t n)
{
    // On overflow the counter keeps its old value: 250 + 7 = 257 returns true with 250 still
    // stored, and the caller then clears the flag. Otherwise only the low byte changes.
    const uint32_t next = (counter & 0xFF) + n;
    if (next > 255)
        return true;
    counter = (counter & ~0xFFu) | next;
    return false;
}

}  // namespace

void resetObjectGfxEffect(ObjectGfxEffect& effect, uint32_t bits)
{
    uint32_t* w = effect.words;
    if (bits & OGFX_HIGHLIGHT)
        w[4] = w[5] = 0;
    if (bits & OGFX_DAMAGE)
        w[6] = w[7] = 0;
    if (bits & OGFX_HITFLASH) {
        w[0] = 0;
        // The phase goes into the timer, so the first update turns it into a head start: phase
        // 500.5 gives 1501, and a 16 ms frame makes that 137 steps with 10 ms left.
        w[1] = uint32_t(int32_t(effect.phase * 3) % 3000);
    }
    if (bits & OGFX_FADEIN)
        w[2] = w[3] = 0;
    if (bits & OGFX_FADEOUT) {
        w[2] = 255;
        w[3] = 0;
    }
    if (bits & OGFX_SHIELD)
        w[8] = w[9] = 0;
    if (bits & OGFX_PARTYFADE)
        w[0] = w[1] = 0;
    if (bits & OGFX_PARTYSTRONG)
        w[2] = 255;
    // Effects share words: hit flash and party fade use words 0 and 1, while both fades, the
    // strong copy and the dark copy use word 2. When bits are combined, the later branch wins.
    effect.flags |= bits;
    if (bits & OGFX_DARKCOPY)
        w[2] = 255;
}

void clearObjectGfxEffect(ObjectGfxEffect& effect, uint32_t bits)
{
    effect.flags &= ~bits;
}

void updateObjectGfxEffect(ObjectGfxEffect& effect, uint32_t frameMs)
{
    uint32_t* w = effect.words;
    const uint32_t flags = effect.flags;
    if (flags & OGFX_HITFLASH) {
        w[1] += frameMs;
        if (w[1] > 10) {
            // The low byte wraps here instead of ending the effect: 250 plus 10 steps gives 4.
            w[0] = (w[0] & ~0xFFu) | ((w[0] + w[1] / kFlashStep) & 0xFF);
            w[1] %= kFlashStep;
        }
    }
    if (flags & OGFX_HIGHLIGHT) {
        w[5] += frameMs;
        if (w[5] >= kHighlightMs) {
            w[5] %= kHighlightMs;
            effect.flags &= ~OGFX_HIGHLIGHT;
        }
    }
    if ((flags & OGFX_DAMAGE) && advanceCounter(w[6], steps(w[7], frameMs, kFadeStep)))
        effect.flags &= ~OGFX_DAMAGE;
    if (flags & (OGFX_FADEIN | OGFX_FADEOUT)) {
        const uint32_t n = steps(w[3], frameMs, kFadeStep);
        const int32_t level = int32_t(w[2]) + ((flags & OGFX_FADEIN) ? int32_t(n) : -int32_t(n));
        // The level stops at 0 or 255 and the flag stays set. Fade-in wins if both fade bits are
        // set.
        w[2] = uint32_t(level < 0 ? 0 : level > 255 ? 255 : level);
    }
    if ((flags & OGFX_PARTYFADE) && advanceCounter(w[0], steps(w[1], frameMs, kFadeStep)))
        effect.flags &= ~OGFX_PARTYFADE;
}

}  // namespace zq
