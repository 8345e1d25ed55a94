// Sprite effects of the game's engine on the null device and a fake clock: the counters of an
// object's effects, the tints and copies the effect callback draws, outlines and the glow.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gfx/engine/gfxcache.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/gameengine/objectgfxeffect.h"
#include "gfx/tests/brimeltest.h"
#include "platform/threads/clock.h"

namespace zq {
namespace {

// The time in nanoseconds that the platform's clock sees. It is global because fakeCounter is
// handed over as a plain function and has no object to keep it in.
int64_t g_fakeNs = 0;
int64_t fakeCounter() { return g_fakeNs; }

TEST(ObjectGfxEffectCounters, DamageFadesFromRedToWhiteInAboutOnePointEightSeconds)
{
    ObjectGfxEffect effect;
    resetObjectGfxEffect(effect, OGFX_DAMAGE);
    uint32_t elapsed = 0;
    // The limit of 5000 ends the loop if the flag should never clear.
    while ((effect.flags & OGFX_DAMAGE) && elapsed < 5000) {
        updateObjectGfxEffect(effect, 16);
        elapsed += 16;
        // 896 is 56 steps of 16, so the loop meets it exactly. The expected 128 is 896 / 7;
        // dropping the remainder in every step would add just 2 each time and reach 112, so the
        // left-over time has to be carried.
        if (elapsed == 896) {
            EXPECT_EQ(effect.words[6] & 0xFF, 128u);
        }
    }
    // At one level per 7 ms, 255 is reached after 1785 ms; in steps of 16 that is first passed at
    // 1792.
    EXPECT_GE(elapsed, 1780u);
    EXPECT_LE(elapsed, 1810u);
    EXPECT_GE(effect.words[6] & 0xFF, 250u);  // nearly white when it stops
}

TEST(ObjectGfxEffectCounters, TheHighlightLastsOneHundredMillisecondsAndFadesStopAtTheirEnds)
{
    ObjectGfxEffect effect;
    resetObjectGfxEffect(effect, OGFX_HIGHLIGHT | OGFX_FADEIN);
    // Four steps make 80 ms, so the highlight is still on; the fifth reaches 100 and ends it.
    for (int i = 0; i < 4; ++i)
        updateObjectGfxEffect(effect, 20);
    EXPECT_TRUE(effect.flags & OGFX_HIGHLIGHT);
    updateObjectGfxEffect(effect, 20);
    EXPECT_FALSE(effect.flags & OGFX_HIGHLIGHT);
    // Five steps of 20 ms give 100 / 7 = 14. Rounding down in each step would give 5 x 2 = 10.
    EXPECT_EQ(effect.words[2], 100u / 7);
    updateObjectGfxEffect(effect, 5000);
    EXPECT_EQ(effect.words[2], 255u);

    resetObjectGfxEffect(effect, OGFX_FADEOUT);
    // Ends the fade-in from above, so that only the fade-out moves the level: 255 - 70 / 7 = 245.
    clearObjectGfxEffect(effect, OGFX_FADEIN);
    updateObjectGfxEffect(effect, 70);
    EXPECT_EQ(effect.words[2], 245u);
    updateObjectGfxEffect(effect, 5000);
    // Far more time than the fade needs stops it at 0 instead of wrapping below.
    EXPECT_EQ(effect.words[2], 0u);

    // Has to be set before the reset, which derives the start from it: 1234.5 x 3, cut to 3703,
    // leaves 703 after the modulo.
    effect.phase = 1234.5f;
    resetObjectGfxEffect(effect, OGFX_HITFLASH);
    EXPECT_EQ(effect.words[1], 3703u % 3000);
    EXPECT_EQ(effect.words[0], 0u);
}

class SpriteEffects : public test::BrimelNullTest {
protected:
    void SetUp() override
    {
        // The fake clock is installed and set to 0 before the engine starts, so no real time gets
        // into the effects.
        platform::setCounterSource(&fakeCounter);
        g_fakeNs = 0;
        BrimelNullTest::SetUp();
        // The effects under test are drawn by this callback, so it must be in place before
        // anything is replayed.
        engine->setEffectCallback(&CGfxEngineBrimel::drawPureGfxEffect);
        sprite.reset(pureGfx_new(2, 8, 8));
        for (int32_t i = 0; i < 64; ++i)
            reinterpret_cast<uint16_t*>(sprite->pData)[i] = 0x7FFF;
        pureGfx_compress(sprite.get());
    }
    void TearDown() override
    {
        // The caches are emptied while the engine still exists, and the real clock returns only
        // after the base class has shut down.
        engine->gfxCachesClear();
        BrimelNullTest::TearDown();
        platform::setCounterSource(nullptr);
    }

    // Records the sprite at (100, 100) under the effect, replays it and gives each draw as its
    // colour and position.
    template <class Set>
    std::vector<std::string> draws(Set set)
    {
        // The effect is set inside the recording and switched off after the sprite, so it belongs
        // to this one draw and does not carry over into the next call of draws.
        engine->beginPipe();
        set();
        engine->drawPureGfx(sprite.get(), 100, 100, 0);
        engine->setPureGfxEffect(0, 0);
        replay();
        std::vector<std::string> out;
        std::string colour;
        for (const std::string& call : null->calls()) {
            // The prefix has 14 characters; taking 15 off the length also drops the closing
            // bracket.
            if (call.rfind("pipe_setColor(", 0) == 0)
                colour = call.substr(14, call.size() - 15);
            if (call.rfind("pipe_setWorldMatrix(", 0) == 0) {
                size_t start = call.size() - 1;
                // Walks back from the closing bracket over four commas, to the one before the
                // matrix's last row. That row starts with the x and y of the translation, which
                // are cut out as the position.
                for (int commas = 0; commas < 4;)
                    commas += call[--start] == ',';
                out.push_back(colour + "@" + call.substr(start + 1, call.find(',', start + 1) - start - 1) + "," +
                              call.substr(call.find(',', start + 1) + 1, call.find(',', call.find(',', start + 1) + 1) -
                                                                              call.find(',', start + 1) - 1));
            }
        }
        return out;
    }

    PureGfxPtr sprite;
};

TEST_F(SpriteEffects, DamageDrawsRedFirstAndPaler)
{
    ObjectGfxEffect effect;
    resetObjectGfxEffect(effect, OGFX_DAMAGE);
    EXPECT_EQ(draws([&] { engine->applyObjectGfxEffect(&effect); }), std::vector<std::string>{"0xFFFF0000@100,100"});
    EXPECT_EQ(engine->effectObject(), &effect);
    // 896 / 7 = 128 is 0x80, so green and blue have risen half way while red stays full.
    updateObjectGfxEffect(effect, 896);
    EXPECT_EQ(draws([&] { engine->applyObjectGfxEffect(&effect); }), std::vector<std::string>{"0xFFFF8080@100,100"});
    engine->applyObjectGfxEffect(nullptr);
    EXPECT_EQ(engine->effectMode(), 0u);
}

TEST_F(SpriteEffects, TheWordsAreCopiedWhenRecorded)
{
    ObjectGfxEffect effect;
    resetObjectGfxEffect(effect, OGFX_HIGHLIGHT | OGFX_DARKCOPY);
    const std::vector<std::string> seen = draws([&] {
        engine->applyObjectGfxEffect(&effect);
        // The sprite is recorded and replayed after this line, yet both the highlight and the dark
        // copy still appear.
        effect.flags = 0;  // later changes do not reach the recorded frame's words
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"0xFFBFFFBF@100,100", "0xFF303030@100,100"}));
}

TEST_F(SpriteEffects, OutlinesAndTheGlowDrawCopiesAroundTheSprite)
{
    EXPECT_EQ(draws([&] { engine->setPureGfxEffect(0x7000000, 2); }).size(), 8u);
    // 250 ms is 50 ms into the second pulse. The four draws are copies to the right, above, left
    // and below; the sprite itself is not among them.
    g_fakeNs = int64_t(250) * 1000000;  // a quarter of the 200-ms pulse: 5 pixels out
    EXPECT_EQ(draws([&] { engine->setPureGfxEffect(0xFF, 0); }),
              (std::vector<std::string>{"0xFF404040@105,100", "0xFF404040@100,95", "0xFF404040@95,100",
                                        "0xFF404040@100,105"}));
    g_fakeNs = int64_t(150) * 1000000;  // three quarters: 1 pixel out
    EXPECT_EQ(draws([&] { engine->setPureGfxEffect(0xFF, 0); }).front(), "0xFF404040@101,100");
    EXPECT_EQ(draws([&] { engine->setPureGfxEffect(0x2000000, 0); }), std::vector<std::string>{"0xFF00FF00@100,100"});
    // This mode draws nothing at all, not even the plain sprite.
    EXPECT_TRUE(draws([&] { engine->setPureGfxEffect(0x8000000, 0); }).empty());
}

}  // namespace
}  // namespace zq
